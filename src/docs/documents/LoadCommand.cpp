/*
 * Builds the command that has the interpreter load a file.
 */
#include "LoadCommand.h"

#include "AppError.h"

QString LoadCommandText(const QString& path) {
    if (path.contains(u'\r') || path.contains(u'\n'))
        throw EAppError(
            QStringLiteral("Cannot load %1: the path holds a line break").arg(path.simplified()));
    QString quoted = path;
    // Backslashes go first; otherwise those added before quotes would be doubled too.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("(load \"") + quoted + QStringLiteral("\")");
}
