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

void OutputLines::addLine(const QString& shared, qsizetype offset, qsizetype length) {
    lines_.push_back({shared, offset, length});
    ++added_;
}

void OutputLines::appendToLast(QStringView text) {
    if (lines_.empty()) {
        addLine(text.toString(), 0, text.size());
        return;
    }
    firstChanged_ = std::min(firstChanged_, count() - 1);
    StoredLine& last = lines_.back();
    if (text.isEmpty())
        return;
    if (!last.owned) {
        // The first append copies the line out of its read; later ones grow
        // the copy in place, its room doubling as it fills.
        QString own;
        own.reserve(last.length + text.size());
        own.append(last.view());
        last = {std::move(own), 0, last.length, true};
    }
    last.text.append(text);
    last.length = last.text.size();
}

void OutputLines::store(const QString& shared, qsizetype offset, qsizetype length,
                        bool startNewLine) {
    if (count() > kCap) {
        qsizetype surplus = count() - kCap;
        lines_.erase(lines_.begin(), lines_.begin() + surplus);
        trimmed_ += surplus;
        firstChanged_ = std::max<qsizetype>(0, firstChanged_ - surplus);
    }
    if (startNewLine)
        addLine(shared, offset, length);
    else
        appendToLast(QStringView(shared).mid(offset, length));
}

bool OutputLines::joinsEcho(QStringView line) {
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
                addLine(part, 0, part.size());
            first = false;
        }
    }
}

void OutputLines::clear() {
    trimmed_ += count();
    lines_.clear();
    firstChanged_ = 0;
}

void OutputLines::markSynced() {
    trimmed_ = 0;
    firstChanged_ = count();
}

} // namespace sorvide::link
