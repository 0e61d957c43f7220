/*
 * Builds the load and setdir commands around a quoted path, trims text, and keeps the sent entries
 * with the position from which older and newer ones are recalled.
 */
#include "CommandText.h"

namespace CommandText {

// The path C:\a becomes C:\\a. The reserve leaves room for eight added characters before the text
// has to grow.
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
    return QStringLiteral("(load \"") + EscapePath(path) + QStringLiteral("\")");
}

QString SetdirCommandText(const QString& dir) {
    return QStringLiteral("(setdir \"") + EscapePath(dir) + QStringLiteral("\")");
}

QString TrimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= u' ')
        ++start;
    while (end > start && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(start, end - start);
}

} // namespace CommandText

// The index goes one past the newest entry: with three entries it is 3, Up moves it to 2 and
// returns the newest, while Down leaves it at 3 and returns nothing.
void CommandHistory::Add(const QString& entry) {
    entries_.append(entry);
    index_ = entries_.size();
}

const QString* CommandHistory::Current() const {
    return index_ < entries_.size() ? &entries_[index_] : nullptr;
}

const QString* CommandHistory::Up() {
    if (index_ > 0)
        --index_;
    return Current();
}

const QString* CommandHistory::Down() {
    // The size is signed, so an empty history compares 0 with -1 and the index stays put.
    if (index_ < entries_.size() - 1)
        ++index_;
    return Current();
}
