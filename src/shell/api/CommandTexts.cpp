/*
 * Composes interpreter commands around a path. Both go through escapePath, whose single pass never
 * escapes a backslash it has just added.
 */
#include "CommandTexts.h"

#include "AppError.h"

namespace sorvide::shell {

namespace CommandText {

QString escapePath(const QString& path) {
    QString out;
    // Each escape adds one character, so eight fit before the text must grow.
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

QString loadCommandText(const QString& path) {
    // Checked on the raw path, before escaping hides the break; simplified() turns it into a space
    // for the message.
    if (path.contains(u'\r') || path.contains(u'\n'))
        throw AppError(
            QStringLiteral("Cannot load %1: the path holds a line break").arg(path.simplified()));
    return QStringLiteral("(load \"") + escapePath(path) + QStringLiteral("\")");
}

QString setdirCommandText(const QString& dir) {
    return QStringLiteral("(setdir \"") + escapePath(dir) + QStringLiteral("\")");
}

} // namespace CommandText

} // namespace sorvide::shell
