#pragma once

#include <cstdint>

namespace sorvide::highlight {

// The kind of a scanned token; the editor receives the value.
enum class TokenKind : std::uint8_t {
    Comment = 0,
    Identifier = 1,
    InvalidSymbol = 2,
    Key = 3,
    Macro = 4,
    LineEnd = 5,
    Number = 6,
    Parameter = 7,
    Space = 8,
    String = 9,
    Symbol = 10,
    NonAscii = 11,
};

// The only state carried from one line to the next.
enum class RangeState : std::uint8_t {
    NormalRange = 0,
    BlockCommentRange = 1,
    StringRange = 2,
};

} // namespace sorvide::highlight
