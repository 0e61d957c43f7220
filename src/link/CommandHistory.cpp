/*
 * Keeps the sent entries and the index that up and down move over them; both return a pointer into
 * the list, to be used before the entries change.
 */
#include "CommandHistory.h"

namespace sorvide::link {

QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= u' ')
        ++start;
    while (end > start && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(start, end - start);
}

void CommandHistory::add(const QString& entry) {
    entries_.append(entry);
    index_ = entries_.size();
}

void CommandHistory::restore(const QStringList& entries) {
    entries_ = entries;
    // As after add, the index is one past the end, so up returns the newest restored entry and
    // down returns nothing.
    index_ = entries_.size();
}

const QString* CommandHistory::current() const {
    return index_ < entries_.size() ? &entries_[index_] : nullptr;
}

const QString* CommandHistory::up() {
    if (index_ > 0)
        --index_;
    return current();
}

const QString* CommandHistory::down() {
    if (index_ < entries_.size() - 1)
        ++index_;
    return current();
}

} // namespace sorvide::link
