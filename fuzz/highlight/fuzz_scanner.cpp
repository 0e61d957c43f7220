// Scanner invariants over random text: the tokens of a line cover its bytes
// one after another up to its end (or its first NUL), no token passes that
// end, every token but the line end takes at least one byte, and a line's
// tokens depend only on its bytes and its start state, not on what follows it
// in memory or on the lines around it.
#include "SorvaneScanner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace sorvide::highlight;

namespace {

struct Token {
    std::size_t start;
    std::size_t length;
    TokenKind kind;
    bool operator==(const Token&) const = default;
};

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::vector<Token> scanLine(SorvaneScanner& scanner, std::string_view line) {
    std::vector<Token> tokens;
    std::size_t expected = 0;
    for (scanner.setLine(line); !scanner.atLineEnd(); scanner.next()) {
        require(scanner.tokenPos() == expected);
        require(scanner.tokenLength() > 0);
        require(scanner.tokenPos() + scanner.tokenLength() <= line.size());
        require(scanner.tokenView().find('\0') == std::string_view::npos);
        require(int(scanner.range()) <= 2);
        tokens.push_back({scanner.tokenPos(), scanner.tokenLength(), scanner.tokenKind()});
        expected += scanner.tokenLength();
    }
    // The line end stands at the end of the line or at its first NUL.
    require(scanner.tokenPos() == expected && scanner.tokenLength() == 0);
    require(expected == std::min(line.size(), line.find('\0')));
    return tokens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int startRange = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    SorvaneScanner scanner;
    SorvaneScanner single;
    scanner.setRange(startRange);
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        // A view into the whole text, followed by the rest of the text in memory.
        const std::string_view view = text.substr(lineStart, lineEnd - lineStart);
        const RangeState start = scanner.range();
        const std::vector<Token> inText = scanLine(scanner, view);

        // The same bytes in a buffer of their own, scanned from the same state.
        const std::string copy(view);
        single.setRange(int(start));
        require(scanLine(single, copy) == inText);
        require(single.range() == scanner.range());
        if (inText.empty()) {
            require(scanner.range() == start);
        }
        if (lineEnd == text.size()) {
            break;
        }
        lineStart = lineEnd + 1;
    }
    return 0;
}
