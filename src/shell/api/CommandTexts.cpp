#include "CommandTexts.h"

#include "AppError.h"

namespace CommandText {

QString EscapePath(const QString& path) {
    QString out;
    out.reserve(path.size() + 8);
    for (QChar c : path) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString LoadCommandText(const QString& path) {
    if (path.contains(u'\r') || path.contains(u'\n'))
        throw EAppError(
            QStringLiteral("Cannot load %1: the path holds a line break").arg(path.simplified()));
    return QStringLiteral("(load \"") + EscapePath(path) + QStringLiteral("\")");
}

QString SetdirCommandText(const QString& dir) {
    return QStringLiteral("(setdir \"") + EscapePath(dir) + QStringLiteral("\")");
}

} // namespace CommandText
