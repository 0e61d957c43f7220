#include "SorvaneScanner.h"

#include <algorithm>
#include <bit>
#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace sorvide::highlight {

namespace {

// Byte classes the scanning loops test with one lookup.
enum : std::uint8_t {
    Delimiter = 1, // ends a number or period token, and a colon keyword
    Digit = 2,     // "0" to "9"
    Blank = 4,     // 1 to 32: what a space token takes after its first byte
    LineStop = 8,  // NUL, LF, CR: what ends a comment or string on its line
};

constexpr std::array<std::uint8_t, 256> makeByteClass() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b <= 32; ++b) {
        table[b] |= Delimiter;
    }
    for (unsigned char b : {'"', '\'', '(', ')', ',', ';', '`'}) {
        table[b] |= Delimiter;
    }
    for (int b = '0'; b <= '9'; ++b) {
        table[b] |= Digit;
    }
    for (int b = 1; b <= 32; ++b) {
        table[b] |= Blank;
    }
    for (unsigned char b : {'\0', '\n', '\r'}) {
        table[b] |= LineStop;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kByteClass = makeByteClass();

bool is(unsigned char c, std::uint8_t byteClass) {
    return (kByteClass[c] & byteClass) != 0;
}

constexpr bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// Length of the UTF-8 sequence at `p` when the bytes before `end` form a
// well-formed one, else 1.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const auto at = [&](std::size_t k) -> unsigned char { return p + k < end ? p[k] : 0; };
    const unsigned char lead = at(0);
    if (inRange(lead, 0xC2, 0xDF)) {
        return inRange(at(1), 0x80, 0xBF) ? 2 : 1;
    }
    if (inRange(lead, 0xE0, 0xEF)) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return inRange(at(1), low, high) && inRange(at(2), 0x80, 0xBF) ? 3 : 1;
    }
    if (inRange(lead, 0xF0, 0xF4)) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return inRange(at(1), low, high) && inRange(at(2), 0x80, 0xBF) && inRange(at(3), 0x80, 0xBF)
                   ? 4
                   : 1;
    }
    return 1;
}

// The block scanner's view of a byte that starts a token: the kind of the
// token when it starts with that byte and runs to the next token start the
// byte classes give (kWord: a word, which may be a keyword), kSpecial and
// which of "#", ":" and a digit other than "1" it is, when the token's bytes
// tell whether it is such a token (else the rules scan it), or kByRule when
// the scanning rules decide its extent and kind.
constexpr std::uint8_t kByRule = 0xFF;
constexpr std::uint8_t kWord = 0x80;
constexpr std::uint8_t kSpecial = 0x40;
constexpr std::uint8_t kHashStart = kSpecial;
constexpr std::uint8_t kColonStart = kSpecial | 1;
constexpr std::uint8_t kDigitStart = kSpecial | 2;

constexpr std::array<std::uint8_t, 256> makeBlockKind() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (b >= 1 && b <= 32 && b != '\n' && b != '\r') {
            table[b] = static_cast<std::uint8_t>(TokenKind::Space);
        } else if (b == '(' || b == ')') {
            table[b] = static_cast<std::uint8_t>(TokenKind::Symbol);
        } else if (b == '\'' || b == '`') {
            table[b] = static_cast<std::uint8_t>(TokenKind::Macro);
        } else if (b >= 33 && b <= 126 && b != '"' && b != ',' && b != ';' && b != '#' &&
                   b != ':' && b != '+' && b != '-' && b != '.' &&
                   !isDigit(static_cast<unsigned char>(b))) {
            table[b] = kWord | static_cast<std::uint8_t>(TokenKind::Identifier);
        } else if (b == '#') {
            table[b] = kHashStart;
        } else if (b == ':') {
            table[b] = kColonStart;
        } else if (isDigit(static_cast<unsigned char>(b)) && b != '1') {
            table[b] = kDigitStart;
        } else {
            table[b] = kByRule;
        }
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kBlockKind = makeBlockKind();

// How many of the 16 bytes at `at`, from the first on, are digits ("0" to
// "9", and with `hex` also "A" to "F").
template <bool hex> std::size_t digitRun(const unsigned char* at) {
#ifdef __SSE2__
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i digitIndex = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(digitIndex, _mm_set1_epi8(9)), digitIndex);
    if constexpr (hex) {
        const __m128i letterIndex = _mm_sub_epi8(bytes, _mm_set1_epi8('A'));
        digit = _mm_or_si128(
            digit, _mm_cmpeq_epi8(_mm_min_epu8(letterIndex, _mm_set1_epi8(5)), letterIndex));
    }
    return static_cast<std::size_t>(
        std::countr_one(static_cast<unsigned>(_mm_movemask_epi8(digit))));
#else
    std::size_t run = 0;
    while (run < 16 && (isDigit(at[run]) || (hex && inRange(at[run], 'A', 'F')))) {
        ++run;
    }
    return run;
#endif
}

// The kind of a token of `length` bytes at `token`, a run of identifier
// characters whose first byte has the block kind `special`, as the rules
// scan it, or kByRule when they would scan it otherwise; `delimited` says
// whether the byte after it (if any) is a delimiter.
inline std::uint8_t specialKind(std::uint8_t special, const unsigned char* token,
                                std::size_t length, bool delimited) {
    if (special == kHashStart) {
        // "#x" and hexadecimal digits up to the next token; the rules stop
        // at the first other byte.
        return length >= 2 && length <= 18 && (token[1] | 0x20) == 'x' &&
                       digitRun<true>(token + 2) >= length - 2
                   ? static_cast<std::uint8_t>(TokenKind::Number)
                   : kByRule;
    }
    if (special == kColonStart) {
        // A parameter runs to the next delimiter.
        return delimited ? static_cast<std::uint8_t>(TokenKind::Parameter) : kByRule;
    }
    // Digits alone and then a delimiter are a number; with a point, an
    // exponent or other bytes, or before a byte that is not a delimiter,
    // the rules decide.
    return delimited && length <= 16 && digitRun<false>(token) >= length
               ? static_cast<std::uint8_t>(TokenKind::Number)
               : kByRule;
}

// The bytes of a 64-byte block as bit masks, bit i for byte i: which are
// blanks (1 to 32) and which are identifier characters.
struct BlockMasks {
    std::uint64_t blank;
    std::uint64_t identifier;
};

// The token starts of a block whose first `left` bytes are the line's (all of
// them from 64 on), and the carry into the next block: bit 0 set when the last
// of them is a blank, bit 1 when it is an identifier character. A token starts
// at each byte that is neither a blank nor an identifier character, and at the
// first byte of each run of blanks and of each run of identifier characters;
// the bytes past the line end are neither.
struct BlockStarts {
    std::uint64_t starts;
    std::uint64_t carry;
};

[[gnu::always_inline]] inline BlockStarts startsOf(BlockMasks masks, std::size_t left,
                                                   std::uint64_t carry) {
    const std::uint64_t valid = left >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << left) - 1;
    const std::uint64_t blank = masks.blank & valid;
    const std::uint64_t identifier = masks.identifier & valid;
    const std::uint64_t starts = ~(blank | identifier) | (blank & ~((blank << 1) | (carry & 1))) |
                                 (identifier & ~((identifier << 1) | (carry >> 1)));
    return {starts, (blank >> 63) | ((identifier >> 63) << 1)};
}

#ifdef __SSE2__
[[gnu::always_inline]] inline BlockMasks blockMasksSse2(const unsigned char* block) {
    BlockMasks masks{0, 0};
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i blankIndex = _mm_sub_epi8(bytes, _mm_set1_epi8(1));
        const __m128i blank =
            _mm_cmpeq_epi8(_mm_min_epu8(blankIndex, _mm_set1_epi8(31)), blankIndex);
        const __m128i printableIndex = _mm_sub_epi8(bytes, _mm_set1_epi8(33));
        const __m128i printable =
            _mm_cmpeq_epi8(_mm_min_epu8(printableIndex, _mm_set1_epi8(93)), printableIndex);
        const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        // "(" and ")" differ in the low bit only.
        const __m128i paren =
            _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(')'));
        const __m128i delimiter = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(paren, is('"')), _mm_or_si128(is('\''), is(','))),
            _mm_or_si128(is(';'), is('`')));
        const auto shift = 16 * part;
        masks.blank |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(blank))) << shift;
        masks.identifier |= std::uint64_t(static_cast<unsigned>(
                                _mm_movemask_epi8(_mm_andnot_si128(delimiter, printable))))
                            << shift;
    }
    return masks;
}

// The same with 32-byte vectors, for processors that have them. A byte is an
// identifier character when the classes its low and its high half-byte look
// up have no bit in common; each bit stands for some of the other bytes:
// 0x01 the control bytes and those from 128 on, 0x02 the blank, the double
// quote, the apostrophe, "(", ")" and ",", 0x04 ";", 0x08 the backquote and
// 0x10 DEL.
[[gnu::target("avx2"), gnu::always_inline]] inline BlockMasks
halfBlockMasksAvx2(const unsigned char* at) {
    const __m256i lowClass =
        _mm256_setr_epi8(0x0B, 0x01, 0x03, 0x01, 0x01, 0x01, 0x01, 0x03, 0x03, 0x03, 0x01, 0x05,
                         0x03, 0x01, 0x01, 0x11, 0x0B, 0x01, 0x03, 0x01, 0x01, 0x01, 0x01, 0x03,
                         0x03, 0x03, 0x01, 0x05, 0x03, 0x01, 0x01, 0x11);
    const __m256i highClass =
        _mm256_setr_epi8(0x01, 0x01, 0x02, 0x04, 0x00, 0x00, 0x08, 0x10, 0x01, 0x01, 0x01, 0x01,
                         0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x04, 0x00, 0x00, 0x08, 0x10,
                         0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01);
    const __m256i halfByte = _mm256_set1_epi8(0x0F);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    // 1 to 32 move to -128 to -97.
    const __m256i blank =
        _mm256_cmpgt_epi8(_mm256_set1_epi8(-96), _mm256_add_epi8(bytes, _mm256_set1_epi8(0x7F)));
    const __m256i classes = _mm256_and_si256(
        _mm256_shuffle_epi8(lowClass, _mm256_and_si256(bytes, halfByte)),
        _mm256_shuffle_epi8(highClass, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), halfByte)));
    const __m256i identifier = _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
    return {static_cast<unsigned>(_mm256_movemask_epi8(blank)),
            static_cast<unsigned>(_mm256_movemask_epi8(identifier))};
}

[[gnu::target("avx2"), gnu::always_inline]] inline BlockMasks
blockMasksAvx2(const unsigned char* block) {
    const BlockMasks low = halfBlockMasksAvx2(block);
    const BlockMasks high = halfBlockMasksAvx2(block + 32);
    return {low.blank | (high.blank << 32), low.identifier | (high.identifier << 32)};
}

BlockStarts blockStartsSse2(const unsigned char* block, std::size_t left, std::uint64_t carry) {
    return startsOf(blockMasksSse2(block), left, carry);
}

[[gnu::target("avx2,bmi,bmi2")]] BlockStarts
blockStartsAvx2(const unsigned char* block, std::size_t left, std::uint64_t carry) {
    return startsOf(blockMasksAvx2(block), left, carry);
}

BlockStarts (*const blockStarts)(const unsigned char*, std::size_t, std::uint64_t) = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") ? blockStartsAvx2
                                                                            : blockStartsSse2;
}();
#else
BlockStarts blockStarts(const unsigned char* block, std::size_t left, std::uint64_t carry) {
    BlockMasks masks{0, 0};
    for (unsigned i = 0; i < 64; ++i) {
        masks.blank |= std::uint64_t(is(block[i], Blank)) << i;
        masks.identifier |= std::uint64_t(kIdentifierChars[block[i]]) << i;
    }
    return startsOf(masks, left, carry);
}
#endif

// The block scanner reads a block and the words in it with whole vectors. Past
// the line end the bytes so read are never looked at (the masks drop them and
// the words end before them), so where those bytes lie in the page of the
// line's own bytes, they are read in place: a read within a page cannot fault.
// The memory checkers see any read past the view, so under them the scanner
// copies the line's tail instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReadsWithinPage = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kReadsWithinPage = false;
#else
constexpr bool kReadsWithinPage = true;
#endif
#else
constexpr bool kReadsWithinPage = true;
#endif

// Whether the `size` bytes from `p` on lie in the page of `p`.
bool inOnePage(const unsigned char* p, std::size_t size) {
    constexpr std::uintptr_t kPage = 4096;
    return (reinterpret_cast<std::uintptr_t>(p) & (kPage - 1)) <= kPage - size;
}

// The first byte from `p` on that is a NUL, LF, CR, `one` or `other`, or
// `end` when there is none before it: how a comment or a string reaches its
// end, 16 bytes at a time.
template <char one, char other>
const unsigned char* findStop(const unsigned char* p, const unsigned char* end) {
#ifdef __SSE2__
    while (end - p >= 16 || (kReadsWithinPage && end > p && inOnePage(p, 16))) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lineStop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
        const __m128i stop =
            _mm_or_si128(lineStop, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(one)),
                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8(other))));
        auto found = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (end - p < 16) {
            // The bytes past the end are not the line's.
            found |= ~0u << (end - p);
        }
        if (found != 0) {
            return p + std::countr_zero(found);
        }
        p += 16;
    }
#endif
    while (p < end && !is(*p, LineStop) && *p != static_cast<unsigned char>(one) &&
           *p != static_cast<unsigned char>(other)) {
        ++p;
    }
    return p;
}

} // namespace

class SorvaneScanner::LineScan {
public:
    LineScan(Pos end, RangeState range, const KeywordTable& keywords)
        : end_(end), range_(range), keywords_(keywords) {}

    TokenKind kind() const { return kind_; }
    RangeState range() const { return range_; }

    // Scans the token at `p` and returns the position after it.
    Pos advance(Pos p, const std::array<Rule, 256>& dispatch) {
        if (range_ == RangeState::BlockCommentRange) {
            return continueBlockComment(p);
        }
        if (range_ == RangeState::StringRange) {
            return continueString(p);
        }
        switch (dispatch[at(p)]) {
        case Rule::LineEnd:
            return scanLineEnd(p);
        case Rule::Space:
            return scanSpace(p);
        case Rule::CR:
            return scanCR(p);
        case Rule::LF:
            return scanLF(p);
        case Rule::StringOpen:
            return scanStringOpen(p);
        case Rule::Hash:
            return scanHash(p);
        case Rule::Quote:
            return scanQuote(p);
        case Rule::Comma:
            return scanComma(p);
        case Rule::Paren:
            return scanParen(p);
        case Rule::LineComment:
            return scanLineComment(p);
        case Rule::Parameter:
            return scanParameter(p);
        case Rule::NonAscii:
            return scanNonAscii(p);
        case Rule::Word:
            return scanWord(p);
        case Rule::Sign:
            return scanSign(p);
        case Rule::One:
            return scanOne(p);
        case Rule::Number:
            return scanNumber(p);
        case Rule::Dot:
            return scanDot(p);
        }
        return scanLineEnd(p);
    }

private:
    // The end of the view reads as the NUL that ends the line.
    unsigned char at(Pos p) const { return p < end_ ? *p : 0; }

    Pos scanLineEnd(Pos p) {
        kind_ = TokenKind::LineEnd;
        return p;
    }

    Pos scanSpace(Pos p) {
        kind_ = TokenKind::Space;
        for (++p; p < end_ && is(*p, Blank);) {
            ++p;
        }
        return p;
    }

    Pos scanCR(Pos p) {
        kind_ = TokenKind::Space;
        ++p;
        return at(p) == '\n' ? p + 1 : p;
    }

    Pos scanLF(Pos p) {
        kind_ = TokenKind::Space;
        return p + 1;
    }

    Pos scanStringOpen(Pos p) {
        range_ = RangeState::StringRange;
        p = continueString(p + 1);
        kind_ = TokenKind::String;
        return p;
    }

    // Inside a string or a comment, the line end, LF and CR keep their own
    // tokens: scans one when `p` is at it, and says whether it did.
    bool scanLineStop(Pos& p) {
        switch (at(p)) {
        case 0:
            p = scanLineEnd(p);
            return true;
        case '\n':
            p = scanLF(p);
            return true;
        case '\r':
            p = scanCR(p);
            return true;
        default:
            return false;
        }
    }

    Pos continueString(Pos p) {
        if (scanLineStop(p)) {
            return p;
        }
        // A backslash takes the next byte into the string, unless the line
        // ends there, as the interpreter reads it; the first double quote not
        // so taken closes.
        kind_ = TokenKind::String;
        for (;;) {
            p = findStop<'"', '\\'>(p, end_);
            if (at(p) != '\\') {
                break;
            }
            ++p;
            if (p < end_ && !is(*p, LineStop)) {
                ++p;
            }
        }
        if (at(p) == '"') {
            range_ = RangeState::NormalRange;
            ++p;
        }
        return p;
    }

    Pos scanHash(Pos p) {
        ++p;
        const unsigned char c = at(p);
        if (c <= 32 || c == '\'' || c == '(') {
            kind_ = TokenKind::Macro;
        } else if (c == 'B' || c == 'b') {
            kind_ = TokenKind::Number;
            for (++p; at(p) == '0' || at(p) == '1';) {
                ++p;
            }
        } else if (c == 'O' || c == 'o') {
            kind_ = TokenKind::Number;
            for (++p; inRange(at(p), '0', '7');) {
                ++p;
            }
        } else if (c == 'X' || c == 'x') {
            kind_ = TokenKind::Number;
            for (++p; isDigit(at(p)) || inRange(at(p), 'A', 'F');) {
                ++p;
            }
        } else if (c == '\\') {
            kind_ = TokenKind::String;
            ++p;
            if (at(p) != 0) {
                ++p;
            }
        } else if (c == '|') {
            range_ = RangeState::BlockCommentRange;
            p = continueBlockComment(p);
            kind_ = TokenKind::Comment;
        } else {
            kind_ = TokenKind::InvalidSymbol;
        }
        return p;
    }

    Pos continueBlockComment(Pos p) {
        if (scanLineStop(p)) {
            return p;
        }
        // Comments do not nest: the first "|#" closes.
        kind_ = TokenKind::Comment;
        for (;;) {
            p = findStop<'|', '|'>(p, end_);
            if (at(p) != '|') {
                return p;
            }
            if (at(p + 1) == '#') {
                range_ = RangeState::NormalRange;
                return p + 2;
            }
            ++p;
        }
    }

    Pos scanQuote(Pos p) {
        kind_ = TokenKind::Macro;
        return p + 1;
    }

    Pos scanComma(Pos p) {
        kind_ = TokenKind::Macro;
        ++p;
        return at(p) == '@' ? p + 1 : p;
    }

    Pos scanParen(Pos p) {
        kind_ = TokenKind::Symbol;
        return p + 1;
    }

    Pos scanLineComment(Pos p) {
        kind_ = TokenKind::Comment;
        return findStop<'\n', '\n'>(p + 1, end_);
    }

    Pos scanParameter(Pos p) {
        kind_ = TokenKind::Parameter;
        for (++p; p < end_ && !is(*p, Delimiter);) {
            ++p;
        }
        return p;
    }

    Pos scanNonAscii(Pos p) {
        kind_ = TokenKind::NonAscii;
        return p + utf8SequenceLength(p, end_);
    }

    // Measures the word and sums its fold values in the same pass.
    Pos scanWord(Pos p) {
        const Pos word = p;
        unsigned folds = 0;
        for (; p < end_ && kWordFold[*p] != 0; ++p) {
            folds += kWordFold[*p];
        }
        const auto length = static_cast<std::size_t>(p - word);
        kind_ = keywords_.classify(word, length, folds - static_cast<unsigned>(length));
        return p;
    }

    Pos scanSign(Pos p) {
        ++p;
        const unsigned char c = at(p);
        if (c <= 32 || c == '(') {
            kind_ = TokenKind::Key;
            return p;
        }
        if (c == '.') {
            return scanDot(p);
        }
        if (isDigit(c)) {
            return scanNumber(p);
        }
        if (kIdentifierChars[c]) {
            return scanWord(p);
        }
        kind_ = TokenKind::InvalidSymbol;
        return p;
    }

    Pos scanOne(Pos p) {
        ++p;
        const unsigned char c = at(p);
        if (c <= 32 || c == '(' || c == ')') {
            kind_ = TokenKind::Number;
            return p;
        }
        if (c == '.' || isDigit(c)) {
            return scanNumber(p);
        }
        if (c == '+' || c == '-') {
            ++p;
            const unsigned char d = at(p);
            if (d <= 32 || d == '(') {
                kind_ = TokenKind::Key;
                return p;
            }
            if (kIdentifierChars[d]) {
                return scanWord(p);
            }
            kind_ = TokenKind::InvalidSymbol;
            return p;
        }
        if (kIdentifierChars[c]) {
            return scanWord(p);
        }
        kind_ = TokenKind::InvalidSymbol;
        return p;
    }

    Pos scanNumber(Pos p) {
        kind_ = TokenKind::Number;
        bool pointAllowed = true;
        bool exponentAllowed = true;
        bool signAllowed = false;
        for (; p < end_; ++p) {
            const unsigned char c = *p;
            // NOLINTNEXTLINE(bugprone-branch-clone): a digit and an exponent sign end alike
            if (is(c, Digit)) {
                signAllowed = false;
            } else if (c == '.' && pointAllowed) {
                pointAllowed = false;
                signAllowed = false;
            } else if ((c == 'E' || c == 'e') && exponentAllowed) {
                exponentAllowed = false;
                pointAllowed = false;
                signAllowed = true;
            } else if ((c == '+' || c == '-') && signAllowed) {
                signAllowed = false;
            } else {
                break;
            }
        }
        return endNumberOrWord(p);
    }

    Pos scanDot(Pos p) {
        ++p;
        kind_ = TokenKind::Identifier;
        bool exponentAllowed = isDigit(at(p));
        bool signAllowed = false;
        for (; p < end_; ++p) {
            const unsigned char c = *p;
            if ((c == 'E' || c == 'e') && exponentAllowed) {
                exponentAllowed = false;
                signAllowed = true;
            } else if (is(c, Digit) || ((c == '+' || c == '-') && signAllowed)) {
                signAllowed = false;
            } else {
                break;
            }
            kind_ = TokenKind::Number;
        }
        return endNumberOrWord(p);
    }

    // Ends a number or period token before a delimiter, else goes on as a word
    // whose kind the token takes.
    Pos endNumberOrWord(Pos p) { return is(at(p), Delimiter) ? p : scanWord(p); }

    Pos end_;
    TokenKind kind_ = TokenKind::LineEnd;
    RangeState range_;
    const KeywordTable& keywords_;
};

SorvaneScanner::SorvaneScanner() {
    for (unsigned b = 0; b < 256; ++b) {
        Rule rule = Rule::Word;
        if (b == 0) {
            rule = Rule::LineEnd;
        } else if (b == '\n') {
            rule = Rule::LF;
        } else if (b == '\r') {
            rule = Rule::CR;
        } else if (b <= 32) {
            rule = Rule::Space;
        } else if (b == '"') {
            rule = Rule::StringOpen;
        } else if (b == '#') {
            rule = Rule::Hash;
        } else if (b == '\'' || b == '`') {
            rule = Rule::Quote;
        } else if (b == '(' || b == ')') {
            rule = Rule::Paren;
        } else if (b == '+' || b == '-') {
            rule = Rule::Sign;
        } else if (b == ',') {
            rule = Rule::Comma;
        } else if (b == '.') {
            rule = Rule::Dot;
        } else if (b == '1') {
            rule = Rule::One;
        } else if (isDigit(static_cast<unsigned char>(b))) {
            rule = Rule::Number;
        } else if (b == ':') {
            rule = Rule::Parameter;
        } else if (b == ';') {
            rule = Rule::LineComment;
        } else if (b >= 127) {
            rule = Rule::NonAscii;
        }
        dispatch_[b] = rule;
    }
}

void SorvaneScanner::setLine(std::string_view line) {
    begin_ = reinterpret_cast<Pos>(line.data());
    end_ = begin_ + line.size();
    tailStart_ = end_ - std::min<std::size_t>(line.size(), kTailBytes);
    tailCopied_ = false;
    scanBatch(begin_, range());
}

void SorvaneScanner::setRange(int value) {
    const auto low = static_cast<unsigned char>(value & 0xFF);
    classes_[index_].range = low <= static_cast<unsigned char>(RangeState::StringRange)
                                 ? static_cast<RangeState>(low)
                                 : RangeState::NormalRange;
    // What is scanned ahead was scanned in the old range.
    count_ = index_ + 1;
}

[[gnu::always_inline]] inline const unsigned char* SorvaneScanner::readable(Pos at) {
    if (end_ - at >= static_cast<std::ptrdiff_t>(kTailBytes) ||
        (kReadsWithinPage && at < end_ && inOnePage(at, kTailBytes))) {
        return at;
    }
    return copiedTail(at);
}

const unsigned char* SorvaneScanner::copiedTail(Pos at) {
    if (!tailCopied_) {
        std::copy(tailStart_, end_, tail_.begin());
        tailCopied_ = true;
    }
    return tail_.data() + (at - tailStart_);
}

// Inlined, so that the cursor stays in registers.
[[gnu::always_inline]] inline std::uint64_t
SorvaneScanner::BlockCursor::startsAt(Pos from, Pos end, const unsigned char* fromBytes) {
    block = from;
    bytes = fromBytes;
    const BlockStarts found = blockStarts(bytes, static_cast<std::size_t>(end - block), carry);
    carry = found.carry;
    return found.starts;
}

inline bool SorvaneScanner::scanBlocks(Pos& p, std::uint32_t& count, BlockCursor& cursor) {
    // A token's kind is a byte, and a byte store may change any object: what
    // the loop reads is held in locals, which it cannot, so that it is not
    // read again from memory after each token.
    const Pos lineEnd = end_;
    const KeywordTable::Matcher keywords = keywords_.matcher();
    std::uint32_t n = count;
    const auto emit = [&](Pos start, Pos end, TokenKind kind) {
        batch_[n] = {start, end};
        classes_[n] = {kind, RangeState::NormalRange};
        return ++n == kBatchSize;
    };
    BlockCursor at = cursor;
    const auto finish = [&](bool complete) {
        cursor = at;
        count = n;
        return complete;
    };
    // Moves on to `p`, a token start at or past the cursor's block.
    const auto resume = [&] {
        if (at.block != nullptr && static_cast<std::size_t>(p - at.block) < 64) {
            // The starts past p stand, also after a token scanned otherwise.
            at.starts &= ~((std::uint64_t(2) << (p - at.block)) - 1);
        } else {
            at.carry = 0;
            at.starts = at.startsAt(p, lineEnd, readable(p)) & ~std::uint64_t(1);
        }
    };
    resume();
    for (;;) {
        if (p == lineEnd) {
            emit(p, p, TokenKind::LineEnd);
            return finish(true);
        }
        const unsigned char* const token = at.bytes + (p - at.block);
        const std::uint8_t blockKind = kBlockKind[*token];
        if (blockKind == kByRule) {
            return finish(false);
        }
        while (at.starts == 0) {
            const Pos next = at.block + 64;
            at.starts = at.startsAt(next, lineEnd, readable(next));
        }
        const std::uint64_t starts = at.starts;
        const Pos end = at.block + std::countr_zero(starts);
        at.starts = starts & (starts - 1);
        const auto length = static_cast<std::size_t>(end - p);
        TokenKind kind{};
        if ((blockKind & kWord) != 0) {
            // Key is Identifier with bit 1 set.
            kind = static_cast<TokenKind>((blockKind & ~kWord) |
                                          (keywords.isKeyword(token, length) ? 2 : 0));
        } else if ((blockKind & kSpecial) != 0) {
            // The bytes after the token lie within what is read in place or
            // copied, as the keyword test's do.
            const std::uint8_t special =
                specialKind(blockKind, token, length, end == lineEnd || token[length] < 127);
            if (special == kByRule) {
                // The start at `end` stands if the rules end the token first.
                at.starts = starts;
                return finish(false);
            }
            kind = static_cast<TokenKind>(special);
        } else {
            kind = static_cast<TokenKind>(blockKind);
        }
        const bool full = emit(p, end, kind);
        p = end;
        if (full) {
            return finish(true);
        }
    }
}

[[gnu::flatten]] void SorvaneScanner::scanBatch(Pos from, RangeState range) {
    LineScan scan(end_, range, keywords_);
    BlockCursor cursor;
    Pos p = from;
    std::uint32_t count = 0;
    for (;;) {
        if (scan.range() == RangeState::NormalRange) {
            if (scanBlocks(p, count, cursor)) {
                break;
            }
        }
        const Pos start = p;
        p = scan.advance(p, dispatch_);
        batch_[count] = {start, p};
        classes_[count++] = {scan.kind(), scan.range()};
        if (scan.kind() == TokenKind::LineEnd || count == kBatchSize) {
            break;
        }
    }
    count_ = count;
    index_ = 0;
}

} // namespace sorvide::highlight
