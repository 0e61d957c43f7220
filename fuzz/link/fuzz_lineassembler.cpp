// The reader's line assembly on arbitrary output cut into arbitrary pieces:
// however the bytes are split between reads, the pane ends up with the same
// lines as when they arrive in one piece, with the AVX2 pass and without.
#include "InterpreterOutput.h"
#include "LineAssembler.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

using namespace sorvide::link;

namespace {

// Feeds the bytes in pieces of the given sizes (the last piece takes the
// rest) and returns the pane's lines. With join, pieces that do not end with
// a prompt may go into the batch of the next, as the reader joins reads while
// the user interface is behind.
QStringList lines(const char* data, qsizetype size, const std::vector<qsizetype>& pieces,
                  std::minstd_rand* join = nullptr) {
    InterpreterOutput output;
    LineAssembler assembler;
    OutputBatch batch;
    assembler.begin(batch);
    qsizetype at = 0;
    for (qsizetype piece : pieces) {
        qsizetype take = std::min(piece, size - at);
        assembler.feed(data + at, take, batch);
        at += take;
        for (const OutputUnit& unit : batch.units) {
            const auto within = [&](const TextBlock& block) {
                return unit.text >= block.get() &&
                       unit.text + unit.length <= block.get() + LineAssembler::kTextBlock;
            };
            if (unit.length < 0 ||
                (unit.length > 0 && std::none_of(batch.blocks.begin(), batch.blocks.end(), within)))
                std::abort();
        }
        if (join != nullptr && batch.units.back().kind == OutputUnit::Kind::NoPrompt &&
            (*join)() % 3 != 0)
            continue;
        output.apply(batch);
        batch = OutputBatch();
    }
    if (at < size) {
        assembler.feed(data + at, size - at, batch);
        output.apply(batch);
        batch = OutputBatch();
    }
    assembler.end(batch);
    output.apply(batch);
    return output.lines.toList();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the cuts, the rest is the output.
    std::minstd_rand cuts(bytes[0]);
    const char* data = reinterpret_cast<const char*>(bytes + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    const QStringList whole = lines(data, length, {});
    std::vector<qsizetype> random;
    for (qsizetype at = 0; at < length;) {
        random.push_back(1 + static_cast<qsizetype>(cuts() % 16));
        at += random.back();
    }
    if (lines(data, length, random) != whole)
        std::abort();
    // The pass without AVX2 gives the same lines.
    if (LineAssembler::wideChunks()) {
        LineAssembler::setWideChunks(false);
        const QStringList narrow = lines(data, length, random);
        LineAssembler::setWideChunks(true);
        if (narrow != whole)
            std::abort();
    }
    std::minstd_rand join(bytes[0]);
    if (lines(data, length, random, &join) != whole)
        std::abort();
    // Byte by byte, where that stays cheap enough to run often.
    if (length <= 512 &&
        lines(data, length, std::vector<qsizetype>(static_cast<size_t>(length), 1)) != whole)
        std::abort();
    return 0;
}
