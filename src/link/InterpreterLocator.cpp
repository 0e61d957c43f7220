/*
 * Builds an ordered list of candidate paths for the interpreter and picks the first that is an
 * executable regular file. Nothing is cached, so each find checks the file system anew, and its
 * error lists the same paths it tried.
 */
#include "InterpreterLocator.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace sorvide::link {

namespace {

const QString kProgram = QStringLiteral("sorvane");
const char kVariable[] = "SORVIDE_INTERPRETER";

bool IsExecutableFile(const QString& path) {
    const QFileInfo info(path);
    // A folder can pass X_OK too, so isFile has to rule it out.
    return info.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

} // namespace

InterpreterSearch InterpreterSearch::ofThisProcess(const QString& startDir) {
    return {startDir, QCoreApplication::applicationDirPath(), qEnvironmentVariable(kVariable)};
}

QStringList InterpreterSearch::places() const {
    QStringList list;
    auto add = [&list](const QString& path) {
        if (!path.isEmpty() && !list.contains(path))
            list.append(path);
    };
    add(QDir::cleanPath(startDir + u'/' + kProgram));
    if (!programDir.isEmpty()) {
        add(QDir::cleanPath(programDir + u'/' + kProgram));
        // A programDir of /opt/bin gives /opt/libexec/sorvide/sorvane.
        add(QDir::cleanPath(programDir + QStringLiteral("/../libexec/sorvide/") + kProgram));
    }
    if (!variable.isEmpty()) {
        const QString found =
            variable.contains(u'/') ? variable : QStandardPaths::findExecutable(variable);
        // A relative path with a slash is taken from startDir. A bare name not found on PATH is
        // listed unchanged, so that the error can show it; absoluteFilePath would turn the empty
        // result into startDir itself.
        add(found.isEmpty() ? variable : QDir::cleanPath(QDir(startDir).absoluteFilePath(found)));
    }
    return list;
}

QString InterpreterSearch::find() const {
    const QStringList tried = places();
    for (const QString& path : tried)
        if (IsExecutableFile(path))
            return path;
    QString where = tried.join(QStringLiteral(", "));
    if (variable.isEmpty())
        where += QCoreApplication::translate("InterpreterSearch", "; %1 is not set")
                     .arg(QLatin1String(kVariable));
    throw shell::InOutError(
        QCoreApplication::translate("InterpreterSearch", "Could not find file %1").arg(where));
}

} // namespace sorvide::link
