/*
 * Trims characters up to the space from both ends of a text, and keeps a recall history whose
 * index may stand one past the newest entry, where Current returns null.
 */
#include "CommandText.h"

namespace CommandText {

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
    // Right after a third Add index_ is 3, so Down leaves it there and returns null.
    if (index_ < entries_.size() - 1)
        ++index_;
    return Current();
}
