#pragma once

#include "LineAssembler.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

// The output pane's lines: the model the pane widget mirrors. Records which
// part changed since the widget last caught up, so that only surviving lines
// ever reach the widget.
class OutputLines {
public:
    // Each store first cuts the pane to this many lines.
    static constexpr qsizetype kCap = 5000;

    qsizetype Count() const { return static_cast<qsizetype>(lines_.size()); }
    const QString& Line(qsizetype index) const { return lines_[static_cast<size_t>(index)]; }
    // The last line, or an empty text for an empty pane.
    const QString& LastLine() const;
    QStringList ToList() const;

    // FlushOutputLine's edit of the pane: trim to the cap, then add the text as
    // a new line or append it to the last one.
    void Store(const QString& text, bool startNewLine);
    // ShowOutput's edit: the first part of the echo joins the last line when
    // that line ends with the prompt, every further part is a line of its own.
    void Echo(const QStringList& pendingEcho);
    // The echo joins a line that holds "> " only as its last two characters.
    static bool JoinsEcho(const QString& line);

    // Change record for the widget: lines cut from the top, and the first line
    // (in current numbering) that is new or changed.
    qsizetype TrimmedSinceSync() const { return trimmed_; }
    qsizetype FirstChanged() const { return firstChanged_; }
    void MarkSynced();

private:
    void AddLine(const QString& text);
    void AppendToLast(const QString& text);

    std::deque<QString> lines_;
    qsizetype trimmed_ = 0;
    qsizetype firstChanged_ = 0;
};

// The user-interface side of the reader: runs the units of each piece on the
// pane's lines and the shared flags, in order.
class InterpreterOutput {
public:
    OutputLines lines;
    bool startNewLine = false;
    bool interpreterReady = false;

    // Called with the pane's last line after every store (plot messages).
    std::function<void(const QString&)> lineStored;
    // ShowOutput, run after a prompt has been stored.
    std::function<void()> showOutput;
    // UpdateLoadCommand, run at the end of every piece.
    std::function<void()> pieceEnded;

    void Apply(const OutputUnits& units);
    void FlushOutputLine(const QString& text);
};
