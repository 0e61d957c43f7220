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

namespace {

struct TToken {
    std::size_t start;
    std::size_t length;
    TokenKind kind;
    bool operator==(const TToken&) const = default;
};

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::vector<TToken> ScanLine(TSorvaneScanner& scanner, std::string_view line) {
    std::vector<TToken> tokens;
    std::size_t expected = 0;
    for (scanner.SetLine(line); !scanner.GetEol(); scanner.Next()) {
        Require(scanner.GetTokenPos() == expected);
        Require(scanner.GetTokenLength() > 0);
        Require(scanner.GetTokenPos() + scanner.GetTokenLength() <= line.size());
        Require(scanner.TokenView().find('\0') == std::string_view::npos);
        Require(int(scanner.GetRange()) <= 2);
        tokens.push_back({scanner.GetTokenPos(), scanner.GetTokenLength(), scanner.GetTokenKind()});
        expected += scanner.GetTokenLength();
    }
    // The line end stands at the end of the line or at its first NUL.
    Require(scanner.GetTokenPos() == expected && scanner.GetTokenLength() == 0);
    Require(expected == std::min(line.size(), line.find('\0')));
    return tokens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int startRange = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    TSorvaneScanner scanner;
    TSorvaneScanner single;
    scanner.SetRange(startRange);
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        // A view into the whole text, followed by the rest of the text in memory.
        const std::string_view view = text.substr(lineStart, lineEnd - lineStart);
        const RangeState start = scanner.GetRange();
        const std::vector<TToken> inText = ScanLine(scanner, view);

        // The same bytes in a buffer of their own, scanned from the same state.
        const std::string copy(view);
        single.SetRange(int(start));
        Require(ScanLine(single, copy) == inText);
        Require(single.GetRange() == scanner.GetRange());
        if (inText.empty()) {
            Require(scanner.GetRange() == start);
        }
        if (lineEnd == text.size()) {
            break;
        }
        lineStart = lineEnd + 1;
    }
    return 0;
}
