/*
 * Scans text for matching parens and clamps caret columns, keeping no state between calls. The
 * backward scan asks the SymbolTest about the parens it meets, while the forward one counts bare
 * bytes; both track nesting in a depth count.
 */
#include "ParenScan.h"

namespace sorvide::docs {

namespace {

bool confirmed(const SymbolTest& isSymbolAt, int column, int line) {
    return isSymbolAt(column, line).value_or(false);
}

} // namespace

std::optional<TextPos> findMatchingOpenParen(const LineSource& text, TextPos caret,
                                             const SymbolTest& isSymbolAt) {
    if (!confirmed(isSymbolAt, caret.column - 1, caret.line))
        return std::nullopt;
    int x = caret.column - 1;
    int y = caret.line;
    int depth = 0;
    QByteArrayView line = text.line(y);
    // In "(a)" with the caret at column 4, x starts on the ")" at 3, steps off it before the first
    // read, and finds the "(" at column 1 with depth 0.
    while (y > 0) {
        --x;
        if (x <= 0) {
            --y;
            if (y <= 0)
                break;
            line = text.line(y);
            x = int(line.size());
            // An empty line leaves x at 0, so the next step moves to the line above.
            if (x == 0)
                continue;
        }
        if (x > line.size())
            continue;
        char c = line[x - 1];
        if (c == ')') {
            if (confirmed(isSymbolAt, x, y))
                ++depth;
        } else if (c == '(' && confirmed(isSymbolAt, x, y)) {
            if (depth == 0)
                return TextPos{x, y};
            --depth;
        }
    }
    return std::nullopt;
}

ParagraphScan scanParagraph(const LineSource& text, TextPos caret) {
    ParagraphScan scan;
    int lines = text.lineCount();
    if (caret.line < 1 || caret.line > lines)
        return scan;
    QByteArrayView line = text.line(caret.line);
    if (caret.column < 1 || caret.column > line.size() || line[caret.column - 1] != '(')
        return scan;
    scan.atOpenParen = true;
    int depth = 1;
    int x = caret.column;
    int y = caret.line;
    while (y <= lines) {
        ++x;
        if (x > line.size()) {
            ++y;
            // The step at the loop's top brings x to 1. Past the last line the text reads as empty
            // and the loop ends.
            x = 0;
            line = text.line(y);
            continue;
        }
        char c = line[x - 1];
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            scan.end = TextPos{x + 1, y};
            break;
        }
    }
    return scan;
}

int clampedCaretColumn(int column, int lineLength) {
    // On a 5-byte line column 6 stays and column 7 becomes 6.
    return column - 1 > lineLength ? lineLength + 1 : column;
}

} // namespace sorvide::docs
