#pragma once

#include "LineAssembler.h"
#include "OutputLines.h"

#include <QString>
#include <QStringView>
#include <functional>

namespace sorvide::link {

// The user-interface side of the reader: runs the units of each piece on the
// pane's lines and the shared flags, in order.
class InterpreterOutput {
public:
    OutputLines lines;
    bool startNewLine = false;
    bool interpreterReady = false;

    // Called after every store with the pane's last line and how much of it an
    // earlier call already saw: 0 for a line new to the hook, else the length
    // it had at the previous call (the text before that is unchanged). The
    // view lasts until the next edit of the pane (plot messages).
    std::function<void(QStringView line, qsizetype seen)> lineStored;
    // showOutput, run after a prompt has been stored.
    std::function<void()> showOutput;
    // updateLoadCommand, run at the end of every piece.
    std::function<void()> pieceEnded;

    void apply(const OutputBatch& batch);
    // Stores text; when it is in a text block, the pane's line keeps it there.
    void flushOutputLine(QStringView text, const TextBlock* block = nullptr);

private:
    // The line the hook saw last, and its length then.
    qsizetype hookLine_ = 0;
    qsizetype hookSeen_ = 0;
};

} // namespace sorvide::link
