#include "InterpreterOutput.h"

namespace sorvide::link {

namespace {
// Units between the one applied and the one whose text is fetched.
constexpr std::size_t kAhead = 8;
} // namespace

void InterpreterOutput::flushOutputLine(QStringView text, const TextBlock* block) {
    lines.store(text, startNewLine, block);
    const QStringView last = lines.lastLine();
    const qsizetype seen = lines.linesAdded() == hookLine_ ? hookSeen_ : 0;
    hookLine_ = lines.linesAdded();
    hookSeen_ = last.size();
    if (lineStored)
        lineStored(last, seen);
    startNewLine = false;
}

void InterpreterOutput::apply(const OutputBatch& batch) {
    // The units' texts are in the batch's blocks, in order.
    auto block = batch.blocks.begin();
    const auto blockOf = [&](const OutputUnit& unit) -> const TextBlock* {
        if (unit.length == 0)
            return nullptr;
        while (unit.text < block->get() || unit.text >= block->get() + LineAssembler::kTextBlock)
            ++block;
        return &*block;
    };
    const std::vector<OutputUnit>& units = batch.units;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The reader wrote the texts on another processor: the start of a
        // line the hook will read soon is fetched ahead.
        if (i + kAhead < units.size())
            __builtin_prefetch(units[i + kAhead].text);
        const OutputUnit& unit = units[i];
        switch (unit.kind) {
        case OutputUnit::Kind::LineFeed:
            startNewLine = true;
            break;
        case OutputUnit::Kind::Store:
            flushOutputLine(unit.view(), blockOf(unit));
            break;
        case OutputUnit::Kind::StoreLine:
            flushOutputLine(unit.view(), blockOf(unit));
            startNewLine = true;
            break;
        case OutputUnit::Kind::Prompt:
            interpreterReady = true;
            flushOutputLine(unit.view(), blockOf(unit));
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
