#include "OutputLines.h"

#include "StringList.h"

#include <algorithm>

QStringView OutputLines::LastLine() const {
    return lines_.empty() ? QStringView() : lines_.back().View();
}

QStringList OutputLines::ToList() const {
    QStringList list;
    list.reserve(Count());
    for (const StoredLine& line : lines_)
        list.append(line.View().toString());
    return list;
}

void OutputLines::AddLine(const QString& shared, qsizetype offset, qsizetype length) {
    lines_.push_back({shared, offset, length});
}

void OutputLines::AppendToLast(QStringView text) {
    if (lines_.empty()) {
        lines_.push_back({text.toString(), 0, text.size()});
        return;
    }
    firstChanged_ = std::min(firstChanged_, Count() - 1);
    StoredLine& last = lines_.back();
    if (text.isEmpty())
        return;
    QString joined;
    joined.reserve(last.length + text.size());
    joined.append(last.View());
    joined.append(text);
    last = {joined, 0, joined.size()};
}

void OutputLines::Store(const QString& shared, qsizetype offset, qsizetype length,
                        bool startNewLine) {
    if (Count() > kCap) {
        qsizetype surplus = Count() - kCap;
        lines_.erase(lines_.begin(), lines_.begin() + surplus);
        trimmed_ += surplus;
        firstChanged_ = std::max<qsizetype>(0, firstChanged_ - surplus);
    }
    if (startNewLine)
        AddLine(shared, offset, length);
    else
        AppendToLast(QStringView(shared).mid(offset, length));
}

bool OutputLines::JoinsEcho(QStringView line) {
    qsizetype at = line.indexOf(QStringLiteral("> "));
    return at >= 0 && at == line.size() - 2;
}

void OutputLines::Echo(const QStringList& pendingEcho) {
    bool first = true;
    for (const QString& item : pendingEcho) {
        QStringList parts = StringList::Split(item);
        if (parts.isEmpty())
            parts.append(QString());
        for (const QString& part : parts) {
            if (first && !lines_.empty() && JoinsEcho(lines_.back().View()))
                AppendToLast(part);
            else
                AddLine(part, 0, part.size());
            first = false;
        }
    }
}

void OutputLines::MarkSynced() {
    trimmed_ = 0;
    firstChanged_ = Count();
}

void InterpreterOutput::FlushOutputLine(const QString& shared, qsizetype offset, qsizetype length) {
    lines.Store(shared, offset, length, startNewLine);
    if (lineStored)
        lineStored(lines.LastLine().toString());
    startNewLine = false;
}

void InterpreterOutput::Apply(const OutputBatch& batch) {
    for (const OutputUnit& unit : batch.units) {
        switch (unit.kind) {
        case OutputUnit::Kind::LineFeed:
            startNewLine = true;
            break;
        case OutputUnit::Kind::Store:
            FlushOutputLine(batch.text, unit.offset, unit.length);
            break;
        case OutputUnit::Kind::Prompt:
            interpreterReady = true;
            FlushOutputLine(batch.text, unit.offset, unit.length);
            if (showOutput)
                showOutput();
            if (pieceEnded)
                pieceEnded();
            break;
        case OutputUnit::Kind::NoPrompt:
            interpreterReady = false;
            if (pieceEnded)
                pieceEnded();
            break;
        }
    }
}
