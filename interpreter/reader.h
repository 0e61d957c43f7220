// The reader: turns program text into values.
#pragma once

#include "value.h"

#include <string>

namespace sorvane {

// A source of bytes with one byte of lookahead. get() and peek() return -1 at
// the end of the input. Line ends arrive as a single '\n': CR LF is folded.
class CharSource {
public:
    virtual ~CharSource() = default;
    virtual int get() = 0;
    virtual int peek() = 0;
    virtual int line() const { return 0; } // of the next byte, from 1; 0 when not counted
};

// Program text held in memory, e.g. a loaded file.
class StringSource : public CharSource {
public:
    explicit StringSource(std::string text) : text_(std::move(text)) {}
    int get() override;
    int peek() override;
    int line() const override { return line_; }

private:
    std::string text_;
    size_t pos_ = 0;
    int line_ = 1;
};

class Reader {
public:
    static constexpr int maxDepth = 10000;
    explicit Reader(CharSource& src) : src_(src) {}
    // Reads the next form into out. Returns false when the input ends before
    // a form begins. Syntax errors raise LispError.
    bool read(Value& out);
    int formLine() const { return formLine_; } // where the form read last began
    // Skips the rest of a "#|" comment whose opening has been consumed.
    void skipBlockComment();

private:
    Value readForm(int depth);
    Value readAfter(int c, int depth); // c: the byte skipSpace() returned
    Value readList(int depth, int close);
    Value readString();
    Value readDispatch(int depth);
    std::string readToken(int first);
    int skipSpace(); // returns the next byte without consuming it

    CharSource& src_;
    int formLine_ = 0;
};

bool isDelimiter(int c);
// A token as a number or a symbol.
Value parseAtom(const std::string& token);

} // namespace sorvane
