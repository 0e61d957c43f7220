/*
 * Converts between text and lines. What join writes, split turns back into the same list, as long
 * as no line holds a break or a NUL.
 */
#include "StringList.h"

namespace sorvide::shell {

namespace StringList {

QStringList split(const QString& text) {
    QStringList lines;
    qsizetype end = text.indexOf(QChar(u'\0'));
    if (end < 0)
        end = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            // Skips the LF of a pair, so "a\r\nb" gives two lines and no empty one between.
            if (c == u'\r' && i + 1 < end && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < end)
        lines.append(text.mid(start, end - start));
    return lines;
}

QString join(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace StringList

} // namespace sorvide::shell
