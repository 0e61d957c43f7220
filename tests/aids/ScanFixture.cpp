/*
 * Holds Lisp text as lines for code that scans by line and column, both counted from 1. The
 * constructor takes out the '@' caret marks, then records the parentheses outside strings,
 * comments and character literals.
 */
#include "ScanFixture.h"

using namespace sorvide::docs;

MemoryLines::MemoryLines(const QByteArray& text) {
    lines_ = text.split('\n');
    for (int y = 0; y < lines_.size(); ++y) {
        // Marks go before the scan, so columns fit the remaining text: "(a@b)" becomes "(ab)" with
        // the caret at column 3.
        qsizetype at = lines_[y].indexOf('@');
        if (at >= 0) {
            caret = TextPos{int(at) + 1, y + 1};
            lines_[y].remove(at, 1);
        }
    }
    // Kept across lines, because a string may run over a line end.
    bool inString = false;
    for (int y = 0; y < lines_.size(); ++y) {
        const QByteArray& line = lines_[y];
        for (int x = 0; x < line.size(); ++x) {
            char c = line[x];
            if (inString) {
                if (c == '\\')
                    ++x;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == ';') {
                break;
            } else if (c == '#' && line.mid(x, 2) == "#\\") {
                // With the loop's own step this passes three characters, so the parenthesis in
                // "#\(" is not recorded.
                x += 2;
            } else if (c == '(' || c == ')') {
                symbols_.insert({x + 1, y + 1});
            }
        }
    }
}

QByteArrayView MemoryLines::line(int line) const {
    if (line < 1 || line > lines_.size())
        return {};
    return lines_[line - 1];
}

SymbolTest MemoryLines::symbolAt() const {
    // Captures this, so the test must not outlive the object. A place outside the text gives
    // nullopt, not false.
    return [this](int column, int line) -> std::optional<bool> {
        if (line < 1 || line > lines_.size() || column < 1 || column > lines_[line - 1].size())
            return std::nullopt;
        return symbols_.contains({column, line});
    };
}
