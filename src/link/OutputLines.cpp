/*
 * Stores the pane's lines as views of text that lies in a reader's block, in a block of the model
 * or in a string of the line's own. store cuts the surplus from the top and then adds a line or
 * extends the last one. added_ numbers the lines, and a block remembers the number of its last
 * line, which tells releaseBlocks when it can go. trimmed_ and firstChanged_ gather the changes
 * until markSynced.
 */
#include "OutputLines.h"

#include "StringList.h"

#include <algorithm>

namespace sorvide::link {

QStringView OutputLines::lastLine() const {
    return lines_.empty() ? QStringView() : lines_.back().view();
}

QStringList OutputLines::toList() const {
    QStringList list;
    list.reserve(count());
    for (const StoredLine& line : lines_)
        list.append(line.view().toString());
    return list;
}

OutputLines::Block& OutputLines::roomFor(qsizetype length) {
    if (blocks_.empty() || kBlock - blocks_.back().used < length) {
        Block block;
        block.data =
            spare_ ? std::move(spare_) : std::make_unique_for_overwrite<char16_t[]>(kBlock);
        blocks_.push_back(std::move(block));
    }
    return blocks_.back();
}

void OutputLines::addLine(QStringView text, const TextBlock* block) {
    ++added_;
    if (block != nullptr && !text.isEmpty()) {
        // The line stays in the reader's block.
        if (kept_.empty() || kept_.back().data != *block)
            kept_.push_back({*block, added_});
        // Raised with each further line from the same block, so the block is held until the last
        // of them is cut.
        kept_.back().lastLine = added_;
        lines_.push_back({text.utf16(), text.size(), QString()});
        return;
    }
    if (text.isEmpty()) {
        lines_.push_back({u"", 0, QString()});
        return;
    }
    if (text.size() > kBlock / 4) {
        // A long line would leave much of a block unused behind it.
        QString own = text.toString();
        const auto* data = reinterpret_cast<const char16_t*>(own.constData());
        // Moving a QString hands over its heap buffer, so data stays valid in the stored line.
        // Braces evaluate from left to right, so the size is read before the move.
        lines_.push_back({data, own.size(), std::move(own)});
        return;
    }
    Block& room = roomFor(text.size());
    char16_t* at = room.data.get() + room.used;
    std::copy_n(text.utf16(), text.size(), at);
    room.used += text.size();
    room.lastLine = added_;
    lines_.push_back({at, text.size(), QString()});
}

void OutputLines::appendToLast(QStringView text, const TextBlock* block) {
    if (lines_.empty()) {
        addLine(text, block);
        return;
    }
    firstChanged_ = std::min(firstChanged_, count() - 1);
    StoredLine& last = lines_.back();
    if (text.isEmpty())
        return;
    if (last.own.isNull()) {
        if (!blocks_.empty()) {
            Block& ending = blocks_.back();
            // A match with added_ means that the last line's text ends exactly at used, so growing
            // it there overwrites no other line.
            if (ending.lastLine == added_ && kBlock - ending.used >= text.size()) {
                // The line ends its block: it grows where it is.
                std::copy_n(text.utf16(), text.size(), ending.data.get() + ending.used);
                ending.used += text.size();
                last.length += text.size();
                return;
            }
        }
        // Later appends grow a text of the line's own, its room doubling as
        // it fills.
        last.own.reserve(2 * (last.length + text.size()));
        last.own.append(last.view());
    }
    last.own.append(text);
    // The append may have moved the buffer, so the view is pointed at it anew.
    last.data = reinterpret_cast<const char16_t*>(last.own.constData());
    last.length = last.own.size();
}

void OutputLines::releaseBlocks() {
    // The number of the oldest line left: with 5200 added and 5000 held it is 201, and blocks
    // whose last line is 200 or lower go.
    const qsizetype first = added_ - count() + 1;
    while (!blocks_.empty() && blocks_.front().lastLine < first) {
        spare_ = std::move(blocks_.front().data);
        blocks_.pop_front();
    }
    while (!kept_.empty() && kept_.front().lastLine < first)
        kept_.pop_front();
}

void OutputLines::store(QStringView text, bool startNewLine, const TextBlock* block) {
    // The cut comes before the addition, so the pane can hold kCap + 1 lines after a store; lines
    // from echo stay until the next store.
    if (count() > kCap) {
        const qsizetype surplus = count() - kCap;
        for (qsizetype i = 0; i < surplus; ++i)
            lines_.pop_front();
        trimmed_ += surplus;
        firstChanged_ = std::max<qsizetype>(0, firstChanged_ - surplus);
        releaseBlocks();
    }
    if (startNewLine)
        addLine(text, block);
    else
        appendToLast(text, block);
}

bool OutputLines::joinsEcho(QStringView line) {
    // Finds the first "> ", so "a> b> " does not join: it is found at 1, while size - 2 is 4.
    qsizetype at = line.indexOf(QStringLiteral("> "));
    return at >= 0 && at == line.size() - 2;
}

void OutputLines::echo(const QStringList& pendingEcho) {
    bool first = true;
    for (const QString& item : pendingEcho) {
        QStringList parts = shell::StringList::split(item);
        if (parts.isEmpty())
            parts.append(QString());
        for (const QString& part : parts) {
            if (first && !lines_.empty() && joinsEcho(lines_.back().view()))
                appendToLast(part);
            else
                addLine(part);
            first = false;
        }
    }
}

void OutputLines::clear() {
    trimmed_ += count();
    lines_.clear();
    firstChanged_ = 0;
    releaseBlocks();
}

void OutputLines::markSynced() {
    trimmed_ = 0;
    firstChanged_ = count();
}

} // namespace sorvide::link
