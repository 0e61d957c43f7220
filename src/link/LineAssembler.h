#pragma once

#include "TextBlock.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace sorvide::link {

// One step of the reader that touches state of the user-interface thread. The
// reader produces them in order and the user-interface thread runs them in the
// same order.
struct OutputUnit {
    enum class Kind : std::uint8_t {
        LineFeed,  // set startNewLine
        Store,     // flushOutputLine with text
        StoreLine, // flushOutputLine with text, then set startNewLine
        Prompt,    // set interpreterReady, store text, showOutput, updateLoadCommand
        NoPrompt   // clear interpreterReady, updateLoadCommand
    };
    Kind kind = Kind::LineFeed;
    // The text of a Store or Prompt unit, in one of its batch's blocks.
    const char16_t* text = nullptr;
    qsizetype length = 0;
    QStringView view() const { return {text, length}; }
};

// The units of one piece of output. Their texts are in the blocks the piece
// holds, where the pane's lines can keep them without a copy.
struct OutputBatch {
    std::vector<TextBlock> blocks; // in the order the units use them
    std::vector<OutputUnit> units;
    qsizetype bytes = 0; // read into it
};

// The reader's line assembly: turns the pieces read from the interpreter's
// output into units. Works on bytes, so a UTF-8 sequence split between two
// reads survives; each stored line is decoded on its own (UTF-8 when valid,
// else Latin-1). One pass over a read widens every byte into the current
// text block and finds the line ends and the bytes that are not plain ASCII,
// a chunk at a time; a plain line is then its widened bytes where they stand,
// and only a line that is not is decoded again from its bytes, into the same
// room. The characters of a line begun in an earlier read stay before those
// of the next, so that every line is one stretch of a block.
//
// A carriage return stores the line, and the next text continues the same
// pane line. A line feed right after a carriage return only makes the next
// text start a new line; a lone line feed stores the line as well, since
// interpreters here end their lines with a line feed alone.
class LineAssembler {
public:
    static constexpr qsizetype kLineLimit = 65536;
    static constexpr qsizetype kReadSize = 65537;
    // Characters a text block holds.
    static constexpr qsizetype kTextBlock = qsizetype(1) << 18;

    // The reader's start: the first stored text opens a new pane line.
    void begin(OutputBatch& out);
    // One piece of output, ending with a Prompt or NoPrompt unit; its units
    // follow those already in out.
    void feed(const char* data, qsizetype size, OutputBatch& out);
    // The output has ended: store whatever partial line remains.
    void end(OutputBatch& out);
    // How many bytes the next feed should take at most, so that the block
    // fills to its end: a read of that size continues in it. When the room
    // left is small, a full read, which starts a new block.
    qsizetype readSize() const;

    // Whether the pass takes its chunks with AVX2: by default where the
    // processor has it. Both passes give the same units; the tests compare
    // them by turning it off (before any assembler runs).
    static bool wideChunks();
    static void setWideChunks(bool on);

    // Optional decimal digits followed by "> ".
    static bool endsWithPrompt(const char* line, qsizetype length);
    // Appends the text of a stored line: up to a NUL, UTF-8 when valid, else
    // Latin-1.
    static void decodeLine(const char* data, qsizetype size, QString& out);

private:
    // Stores the partial line followed by `size` bytes from `tail`, whose
    // characters start at `at` in text (the current block) when plain; else
    // they are decoded from the bytes into the same room. Returns the end of
    // the stored text.
    qsizetype store(OutputBatch& out, char16_t* text, qsizetype at, OutputUnit::Kind kind,
                    const char* tail, qsizetype size, bool plain);
    // Stores the stretches of the line up to byte `to` of data that reach
    // kLineLimit, each starting a line of its own, with `plain` turned into
    // whether the rest is; returns where the rest starts. Byte i of data stands
    // at base + i in text.
    qsizetype storeStretches(OutputBatch& out, char16_t* text, qsizetype base, const char* data,
                             qsizetype from, qsizetype to, bool& plain);
    static void mark(OutputBatch& out, OutputUnit::Kind kind);
    // The units of at most kReadSize bytes, without the prompt test; the pass
    // takes its chunks with AVX2 where the processor has it.
    void scan(const char* data, qsizetype size, OutputBatch& out);
    void scanWide(const char* data, qsizetype size, OutputBatch& out);
    template <bool Wide> void scanWith(const char* data, qsizetype size, OutputBatch& out);
    // The batch holds the current block.
    void holdBlock(OutputBatch& out) const;

    // The bytes of the line begun and not yet stored, and whether they are
    // plain ASCII without a NUL.
    QByteArray line_;
    bool linePlain_ = true;
    // The block being filled, and where the partial line's characters start
    // in it; the free room follows them.
    TextBlock block_;
    qsizetype partialAt_ = 0;
    bool afterCarriageReturn_ = false;
};

} // namespace sorvide::link
