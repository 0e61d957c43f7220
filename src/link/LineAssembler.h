#pragma once

#include <QByteArray>
#include <QString>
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
    Kind kind;
    // The text of a Store or Prompt unit, within its batch's text.
    qsizetype offset = 0;
    qsizetype length = 0;
};

// The units of one piece of output. The texts of all its lines share one
// string, which the reader fills again once the piece has been applied, so
// that a read allocates nothing.
struct OutputBatch {
    QString text;
    std::vector<OutputUnit> units;
};

// The reader's line assembly: turns the pieces read from the interpreter's
// output into units. Works on bytes, so a UTF-8 sequence split between two
// reads survives; each stored line is decoded on its own (UTF-8 when valid,
// else Latin-1). One pass over a read finds the line ends and widens the
// bytes into the batch's text sixteen at a time; only a line that turns out
// not to be plain ASCII is decoded again from its bytes.
//
// A carriage return stores the line, and the next text continues the same
// pane line. A line feed right after a carriage return only makes the next
// text start a new line; a lone line feed stores the line as well, since
// interpreters here end their lines with a line feed alone.
class LineAssembler {
public:
    static constexpr qsizetype kLineLimit = 65536;
    static constexpr qsizetype kReadSize = 65537;

    // The reader's start: the first stored text opens a new pane line.
    void begin(OutputBatch& out);
    // One piece of output, ending with a Prompt or NoPrompt unit; its units
    // follow those already in out.
    void feed(const char* data, qsizetype size, OutputBatch& out);
    // The output has ended: store whatever partial line remains.
    void end(OutputBatch& out);

    // Optional decimal digits followed by "> ".
    static bool endsWithPrompt(const char* line, qsizetype length);
    // Appends the text of a stored line: up to a NUL, UTF-8 when valid, else
    // Latin-1.
    static void decodeLine(const char* data, qsizetype size, QString& out);

private:
    // Stores the partial line followed by `size` bytes from `tail` at
    // character `used` of the batch's text, whose room holds them; the
    // characters are there already when `widened`. Returns the new end.
    qsizetype store(OutputBatch& out, qsizetype used, OutputUnit::Kind kind, const char* tail,
                    qsizetype size, bool widened);
    static void mark(OutputBatch& out, OutputUnit::Kind kind);

    QByteArray line_;
    bool afterCarriageReturn_ = false;
};

} // namespace sorvide::link
