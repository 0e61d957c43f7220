#include "InterpreterOutput.h"

namespace sorvide::link {

void InterpreterOutput::flushOutputLine(QStringView text) {
    lines.store(text, startNewLine);
    const QStringView last = lines.lastLine();
    const qsizetype seen = lines.linesAdded() == hookLine_ ? hookSeen_ : 0;
    hookLine_ = lines.linesAdded();
    hookSeen_ = last.size();
    if (lineStored)
        lineStored(last, seen);
    startNewLine = false;
}

void InterpreterOutput::apply(const OutputBatch& batch) {
    for (const OutputUnit& unit : batch.units) {
        switch (unit.kind) {
        case OutputUnit::Kind::LineFeed:
            startNewLine = true;
            break;
        case OutputUnit::Kind::Store:
            flushOutputLine(QStringView(batch.text).sliced(unit.offset, unit.length));
            break;
        case OutputUnit::Kind::StoreLine:
            flushOutputLine(QStringView(batch.text).sliced(unit.offset, unit.length));
            startNewLine = true;
            break;
        case OutputUnit::Kind::Prompt:
            interpreterReady = true;
            flushOutputLine(QStringView(batch.text).sliced(unit.offset, unit.length));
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

} // namespace sorvide::link
