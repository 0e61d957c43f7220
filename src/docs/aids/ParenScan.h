#pragma once

#include <QByteArrayView>
#include <functional>
#include <optional>

namespace sorvide::docs {

// The paren scans of the Lisp editing aids, on an editor's lines as bytes.
// Positions are 1-based: line 1 is the first line, column c stands just
// before byte c of its line.

struct TextPos {
    int column = 1;
    int line = 1;
    bool operator==(const TextPos&) const = default;
};

// Read access to a text by lines, without line breaks.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual int lineCount() const = 0;
    // A line outside the text reads as empty.
    virtual QByteArrayView line(int line) const = 0;
};

// Whether the token covering byte (column, line) is a real parenthesis (the
// highlighter's "Symbol" attribute); empty when the lookup fails.
using SymbolTest = std::function<std::optional<bool>(int column, int line)>;

// The "(" matching the ")" just left of `caret`, scanning back to the text's
// start. Only parens that `isSymbolAt` confirms count, the one left of the
// caret included; empty when that one is not confirmed or nothing matches.
std::optional<TextPos> findMatchingOpenParen(const LineSource& text, TextPos caret,
                                             const SymbolTest& isSymbolAt);

// The outcome of a paragraph scan from the caret.
struct ParagraphScan {
    bool atOpenParen = false;   // the byte right of the caret is "("
    std::optional<TextPos> end; // just after the matching ")", when there is one
};

// Scans forward from a "(" right of `caret`, counting every paren, also those
// in strings and comments.
ParagraphScan scanParagraph(const LineSource& text, TextPos caret);

// The caret column a click or focus change leaves on a line of `lineLength`
// bytes: at most one place past the last byte.
int clampedCaretColumn(int column, int lineLength);

} // namespace sorvide::docs
