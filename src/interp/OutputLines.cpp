/*
 * Applies the reader's units to the pane's lines and records what a mirroring widget must redraw.
 * A line feed only sets a flag; the next stored text uses it to choose between a new line and
 * appending, then clears it. A prompt is stored before its hooks run, so a pending echo can join
 * the prompt's line.
 */
#include "OutputLines.h"

#include "StringList.h"

#include <algorithm>

const QString& OutputLines::LastLine() const {
    static const QString none;
    return lines_.empty() ? none : lines_.back();
}

QStringList OutputLines::ToList() const {
    QStringList list;
    list.reserve(Count());
    for (const QString& line : lines_)
        list.append(line);
    return list;
}

void OutputLines::AddLine(const QString& text) {
    // The change record needs no update: it is never above the line count, so a line added at the
    // end already falls within it.
    lines_.push_back(text);
}

void OutputLines::AppendToLast(const QString& text) {
    if (lines_.empty()) {
        lines_.push_back(text);
        return;
    }
    firstChanged_ = std::min(firstChanged_, Count() - 1);
    lines_.back() += text;
}

void OutputLines::Store(const QString& text, bool startNewLine) {
    // Trimming comes before the text is added, so the pane can hold one line over the cap
    // afterwards. With 5003 lines and a first change at 5001, three lines go and the change moves
    // to 4998.
    if (Count() > kCap) {
        qsizetype surplus = Count() - kCap;
        lines_.erase(lines_.begin(), lines_.begin() + surplus);
        trimmed_ += surplus;
        firstChanged_ = std::max<qsizetype>(0, firstChanged_ - surplus);
    }
    if (startNewLine)
        AddLine(text);
    else
        AppendToLast(text);
}

bool OutputLines::JoinsEcho(const QString& line) {
    // The first "> " decides: "12> " has it at 2, which is 4 - 2, and joins; "a> b> " has it at 1
    // and does not.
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
            // Only the first part of the whole echo may join; later ones start new lines even
            // after a line that looks like a prompt.
            if (first && !lines_.empty() && JoinsEcho(lines_.back()))
                AppendToLast(part);
            else
                AddLine(part);
            first = false;
        }
    }
}

void OutputLines::MarkSynced() {
    trimmed_ = 0;
    firstChanged_ = Count();
}

void InterpreterOutput::FlushOutputLine(const QString& text) {
    lines.Store(text, startNewLine);
    // The hook gets the whole last line, including text from earlier stores that this one was
    // appended to.
    if (lineStored)
        lineStored(lines.LastLine());
    startNewLine = false;
}

void InterpreterOutput::Apply(const OutputUnits& units) {
    for (const OutputUnit& unit : units) {
        switch (unit.kind) {
        case OutputUnit::Kind::LineFeed:
            startNewLine = true;
            break;
        case OutputUnit::Kind::Store:
            FlushOutputLine(unit.text);
            break;
        case OutputUnit::Kind::Prompt:
            interpreterReady = true;
            FlushOutputLine(unit.text);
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
