#include "TextFile.h"

#include "AppError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace sorvide::docs {

DecodedText readTextFile(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw shell::AppError(QStringLiteral("Cannot open file %1").arg(path));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw shell::AppError(QStringLiteral("Cannot open file %1").arg(path));
    return decodeText(bytes);
}

void writeFileReplacing(const QString& path, QByteArrayView bytes) {
    auto failure = [&](const QString& reason) {
        return shell::AppError(QStringLiteral("Cannot create file %1: %2").arg(path, reason));
    };
    if (QFileInfo(path).isDir())
        throw failure(QStringLiteral("it is a folder"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(file.errorString());
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        QString reason = file.errorString();
        file.cancelWriting();
        throw failure(reason);
    }
    if (!file.commit())
        throw failure(file.errorString());
}

} // namespace sorvide::docs
