#include "SorvaneScanner.h"

namespace {

// Byte classes the scanning loops test with one lookup.
enum : std::uint8_t {
    Delimiter = 1,    // ends a number or period token, and a colon keyword
    Digit = 2,        // "0" to "9"
    Blank = 4,        // 1 to 32: what a space token takes after its first byte
    LineStop = 8,     // NUL, LF, CR: what ends a comment or string on its line
    StringStop = 16,  // a line stop or the double quote
    CommentStop = 32, // a line stop or "|"
};

constexpr std::array<std::uint8_t, 256> MakeByteClass() {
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
        table[b] |= LineStop | StringStop | CommentStop;
    }
    table['"'] |= StringStop;
    table['|'] |= CommentStop;
    return table;
}

constexpr std::array<std::uint8_t, 256> ByteClass = MakeByteClass();

bool Is(unsigned char c, std::uint8_t byteClass) {
    return (ByteClass[c] & byteClass) != 0;
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// Length of the UTF-8 sequence at `p` when the bytes before `end` form a
// well-formed one, else 1.
std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const auto at = [&](std::size_t k) -> unsigned char { return p + k < end ? p[k] : 0; };
    const unsigned char lead = at(0);
    if (InRange(lead, 0xC2, 0xDF)) {
        return InRange(at(1), 0x80, 0xBF) ? 2 : 1;
    }
    if (InRange(lead, 0xE0, 0xEF)) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return InRange(at(1), low, high) && InRange(at(2), 0x80, 0xBF) ? 3 : 1;
    }
    if (InRange(lead, 0xF0, 0xF4)) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return InRange(at(1), low, high) && InRange(at(2), 0x80, 0xBF) && InRange(at(3), 0x80, 0xBF)
                   ? 4
                   : 1;
    }
    return 1;
}

// For each byte, the kind of the token it makes on its own when that token is
// always one byte long; a blank makes one only when no blank follows it.
constexpr std::uint8_t NoSingleByteKind = 0xFF;
constexpr std::uint8_t KindBits = 0x3F;
constexpr std::uint8_t Blank1 = 0x40 | static_cast<std::uint8_t>(TokenKind::Space);

constexpr std::array<std::uint8_t, 256> MakeSingleByteKind() {
    std::array<std::uint8_t, 256> table{};
    table.fill(NoSingleByteKind);
    table['('] = table[')'] = static_cast<std::uint8_t>(TokenKind::Symbol);
    table['\''] = table['`'] = static_cast<std::uint8_t>(TokenKind::Macro);
    for (int b = 1; b <= 32; ++b) {
        if (b != '\n' && b != '\r') {
            table[b] = Blank1;
        }
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> SingleByteKind = MakeSingleByteKind();

// The bit that marks a blank in SingleByteKind, for each blank byte: a blank
// followed by a blank is not a one-byte token, and the test needs no branch.
constexpr std::array<std::uint8_t, 256> MakeBlankAfter() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 1; b <= 32; ++b) {
        table[b] = Blank1 & ~KindBits;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> BlankAfter = MakeBlankAfter();

} // namespace

class TSorvaneScanner::TLineScan {
public:
    TLineScan(Pos end, RangeState range, const TKeywordSlots& keywords)
        : end_(end), range_(range), keywords_(keywords) {}

    TokenKind Kind() const { return kind_; }
    RangeState Range() const { return range_; }

    // Scans the token at `p` and returns the position after it.
    Pos Advance(Pos p, const std::array<Rule, 256>& dispatch) {
        if (range_ == RangeState::BlockCommentRange) {
            return ContinueBlockComment(p);
        }
        if (range_ == RangeState::StringRange) {
            return ContinueString(p);
        }
        switch (dispatch[At(p)]) {
        case Rule::LineEnd:
            return ScanLineEnd(p);
        case Rule::Space:
            return ScanSpace(p);
        case Rule::CR:
            return ScanCR(p);
        case Rule::LF:
            return ScanLF(p);
        case Rule::StringOpen:
            return ScanStringOpen(p);
        case Rule::Hash:
            return ScanHash(p);
        case Rule::Quote:
            return ScanQuote(p);
        case Rule::Comma:
            return ScanComma(p);
        case Rule::Paren:
            return ScanParen(p);
        case Rule::LineComment:
            return ScanLineComment(p);
        case Rule::Parameter:
            return ScanParameter(p);
        case Rule::NonAscii:
            return ScanNonAscii(p);
        case Rule::Word:
            return ScanWord(p);
        case Rule::Sign:
            return ScanSign(p);
        case Rule::One:
            return ScanOne(p);
        case Rule::Number:
            return ScanNumber(p);
        case Rule::Dot:
            return ScanDot(p);
        }
        return ScanLineEnd(p);
    }

private:
    // The end of the view reads as the NUL that ends the line.
    unsigned char At(Pos p) const { return p < end_ ? *p : 0; }

    Pos ScanLineEnd(Pos p) {
        kind_ = TokenKind::LineEnd;
        return p;
    }

    Pos ScanSpace(Pos p) {
        kind_ = TokenKind::Space;
        for (++p; p < end_ && Is(*p, Blank);) {
            ++p;
        }
        return p;
    }

    Pos ScanCR(Pos p) {
        kind_ = TokenKind::Space;
        ++p;
        return At(p) == '\n' ? p + 1 : p;
    }

    Pos ScanLF(Pos p) {
        kind_ = TokenKind::Space;
        return p + 1;
    }

    Pos ScanStringOpen(Pos p) {
        range_ = RangeState::StringRange;
        p = ContinueString(p + 1);
        kind_ = TokenKind::String;
        return p;
    }

    // Inside a string or a comment, the line end, LF and CR keep their own
    // tokens: scans one when `p` is at it, and says whether it did.
    bool ScanLineStop(Pos& p) {
        switch (At(p)) {
        case 0:
            p = ScanLineEnd(p);
            return true;
        case '\n':
            p = ScanLF(p);
            return true;
        case '\r':
            p = ScanCR(p);
            return true;
        default:
            return false;
        }
    }

    Pos ContinueString(Pos p) {
        if (ScanLineStop(p)) {
            return p;
        }
        // No escape character: the first double quote on the line closes.
        kind_ = TokenKind::String;
        while (p < end_ && !Is(*p, StringStop)) {
            ++p;
        }
        if (At(p) == '"') {
            range_ = RangeState::NormalRange;
            ++p;
        }
        return p;
    }

    Pos ScanHash(Pos p) {
        ++p;
        const unsigned char c = At(p);
        if (c <= 32 || c == '\'' || c == '(') {
            kind_ = TokenKind::Macro;
        } else if (c == 'B' || c == 'b') {
            kind_ = TokenKind::Number;
            for (++p; At(p) == '0' || At(p) == '1';) {
                ++p;
            }
        } else if (c == 'O' || c == 'o') {
            kind_ = TokenKind::Number;
            for (++p; InRange(At(p), '0', '7');) {
                ++p;
            }
        } else if (c == 'X' || c == 'x') {
            kind_ = TokenKind::Number;
            for (++p; IsDigit(At(p)) || InRange(At(p), 'A', 'F');) {
                ++p;
            }
        } else if (c == '\\') {
            kind_ = TokenKind::String;
            ++p;
            if (At(p) != 0) {
                ++p;
            }
        } else if (c == '|') {
            range_ = RangeState::BlockCommentRange;
            p = ContinueBlockComment(p);
            kind_ = TokenKind::Comment;
        } else {
            kind_ = TokenKind::InvalidSymbol;
        }
        return p;
    }

    Pos ContinueBlockComment(Pos p) {
        if (ScanLineStop(p)) {
            return p;
        }
        // Comments do not nest: the first "|#" closes.
        kind_ = TokenKind::Comment;
        for (;;) {
            while (p < end_ && !Is(*p, CommentStop)) {
                ++p;
            }
            if (At(p) != '|') {
                return p;
            }
            if (At(p + 1) == '#') {
                range_ = RangeState::NormalRange;
                return p + 2;
            }
            ++p;
        }
    }

    Pos ScanQuote(Pos p) {
        kind_ = TokenKind::Macro;
        return p + 1;
    }

    Pos ScanComma(Pos p) {
        kind_ = TokenKind::Macro;
        ++p;
        return At(p) == '@' ? p + 1 : p;
    }

    Pos ScanParen(Pos p) {
        kind_ = TokenKind::Symbol;
        return p + 1;
    }

    Pos ScanLineComment(Pos p) {
        kind_ = TokenKind::Comment;
        for (++p; p < end_ && !Is(*p, LineStop);) {
            ++p;
        }
        return p;
    }

    Pos ScanParameter(Pos p) {
        kind_ = TokenKind::Parameter;
        for (++p; p < end_ && !Is(*p, Delimiter);) {
            ++p;
        }
        return p;
    }

    Pos ScanNonAscii(Pos p) {
        kind_ = TokenKind::NonAscii;
        return p + Utf8SequenceLength(p, end_);
    }

    // Measures the word and sums its fold values in the same pass.
    Pos ScanWord(Pos p) {
        const Pos word = p;
        unsigned folds = 0;
        for (; p < end_ && WordFold[*p] != 0; ++p) {
            folds += WordFold[*p];
        }
        const auto length = static_cast<std::size_t>(p - word);
        kind_ = keywords_.Classify(word, length, folds - static_cast<unsigned>(length));
        return p;
    }

    Pos ScanSign(Pos p) {
        ++p;
        const unsigned char c = At(p);
        if (c <= 32 || c == '(') {
            kind_ = TokenKind::Key;
            return p;
        }
        if (c == '.') {
            return ScanDot(p);
        }
        if (IsDigit(c)) {
            return ScanNumber(p);
        }
        if (IdentifierChars[c]) {
            return ScanWord(p);
        }
        kind_ = TokenKind::InvalidSymbol;
        return p;
    }

    Pos ScanOne(Pos p) {
        ++p;
        const unsigned char c = At(p);
        if (c <= 32 || c == '(' || c == ')') {
            kind_ = TokenKind::Number;
            return p;
        }
        if (c == '.' || IsDigit(c)) {
            return ScanNumber(p);
        }
        if (c == '+' || c == '-') {
            ++p;
            const unsigned char d = At(p);
            if (d <= 32 || d == '(') {
                kind_ = TokenKind::Key;
                return p;
            }
            if (IdentifierChars[d]) {
                return ScanWord(p);
            }
            kind_ = TokenKind::InvalidSymbol;
            return p;
        }
        if (IdentifierChars[c]) {
            return ScanWord(p);
        }
        kind_ = TokenKind::InvalidSymbol;
        return p;
    }

    Pos ScanNumber(Pos p) {
        kind_ = TokenKind::Number;
        bool pointAllowed = true;
        bool exponentAllowed = true;
        bool signAllowed = false;
        for (; p < end_; ++p) {
            const unsigned char c = *p;
            if (Is(c, Digit)) {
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
        return EndNumberOrWord(p);
    }

    Pos ScanDot(Pos p) {
        ++p;
        kind_ = TokenKind::Identifier;
        bool exponentAllowed = IsDigit(At(p));
        bool signAllowed = false;
        for (; p < end_; ++p) {
            const unsigned char c = *p;
            if ((c == 'E' || c == 'e') && exponentAllowed) {
                exponentAllowed = false;
                signAllowed = true;
            } else if (Is(c, Digit) || ((c == '+' || c == '-') && signAllowed)) {
                signAllowed = false;
            } else {
                break;
            }
            kind_ = TokenKind::Number;
        }
        return EndNumberOrWord(p);
    }

    // Ends a number or period token before a delimiter, else goes on as a word
    // whose kind the token takes.
    Pos EndNumberOrWord(Pos p) { return Is(At(p), Delimiter) ? p : ScanWord(p); }

    Pos end_;
    TokenKind kind_ = TokenKind::LineEnd;
    RangeState range_;
    const TKeywordSlots& keywords_;
};

TSorvaneScanner::TSorvaneScanner() {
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
        } else if (IsDigit(static_cast<unsigned char>(b))) {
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

void TSorvaneScanner::SetLine(std::string_view line) {
    begin_ = reinterpret_cast<Pos>(line.data());
    end_ = begin_ + line.size();
    ScanBatch(begin_, GetRange());
}

void TSorvaneScanner::SetRange(int value) {
    const auto low = static_cast<unsigned char>(value & 0xFF);
    batch_[index_].range = low <= static_cast<unsigned char>(RangeState::StringRange)
                               ? static_cast<RangeState>(low)
                               : RangeState::NormalRange;
    // What is scanned ahead was scanned in the old range.
    count_ = index_ + 1;
}

[[gnu::flatten]] void TSorvaneScanner::ScanBatch(Pos from, RangeState range) {
    TLineScan scan(end_, range, keywords_);
    Pos p = from;
    std::uint32_t count = 0;
    TokenKind kind = TokenKind::LineEnd;
    do {
        const Pos start = p;
        // Most tokens are a parenthesis, a quote or a single blank: these
        // take one byte and leave the range alone.
        if (scan.Range() == RangeState::NormalRange && p + 1 < end_) {
            const std::uint8_t single = SingleByteKind[p[0]];
            const unsigned blankAfterBlank = single & BlankAfter[p[1]];
            if ((single != NoSingleByteKind) & (blankAfterBlank == 0)) {
                kind = static_cast<TokenKind>(single & KindBits);
                batch_[count++] = {start, ++p, kind, RangeState::NormalRange};
                continue;
            }
        }
        p = scan.Advance(p, dispatch_);
        kind = scan.Kind();
        batch_[count++] = {start, p, kind, scan.Range()};
    } while (kind != TokenKind::LineEnd && count < BatchSize);
    count_ = count;
    index_ = 0;
}
