#include "SorvaneScanner.h"

namespace {

constexpr std::array<bool, 256> MakeDelimiterChars() {
    std::array<bool, 256> table{};
    for (int b = 0; b <= 32; ++b) {
        table[b] = true;
    }
    for (unsigned char b : {'"', '\'', '(', ')', ',', ';', '`'}) {
        table[b] = true;
    }
    return table;
}

// Bytes that end a number or a period token cleanly.
constexpr std::array<bool, 256> DelimiterChars = MakeDelimiterChars();

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool IsLineBreakOrEnd(unsigned char c) {
    return c == 0 || c == '\n' || c == '\r';
}

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// Length of the UTF-8 sequence at `i` when the bytes form a well-formed one
// inside the line, else 1.
std::size_t Utf8SequenceLength(std::string_view line, std::size_t i) {
    const auto at = [&](std::size_t k) -> unsigned char {
        return i + k < line.size() ? static_cast<unsigned char>(line[i + k]) : 0;
    };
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

} // namespace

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
    line_ = line;
    pos_ = 0;
    Next();
}

void TSorvaneScanner::SetRange(int value) {
    const auto low = static_cast<unsigned char>(value & 0xFF);
    range_ = low <= static_cast<unsigned char>(RangeState::StringRange)
                 ? static_cast<RangeState>(low)
                 : RangeState::NormalRange;
}

void TSorvaneScanner::Next() {
    tokenStart_ = pos_;
    if (range_ == RangeState::BlockCommentRange) {
        ContinueBlockComment();
        return;
    }
    if (range_ == RangeState::StringRange) {
        ContinueString();
        return;
    }
    switch (dispatch_[Current()]) {
    case Rule::LineEnd:
        ScanLineEnd();
        break;
    case Rule::Space:
        ScanSpace();
        break;
    case Rule::CR:
        ScanCR();
        break;
    case Rule::LF:
        ScanLF();
        break;
    case Rule::StringOpen:
        ScanStringOpen();
        break;
    case Rule::Hash:
        ScanHash();
        break;
    case Rule::Quote:
        ScanQuote();
        break;
    case Rule::Comma:
        ScanComma();
        break;
    case Rule::Paren:
        ScanParen();
        break;
    case Rule::LineComment:
        ScanLineComment();
        break;
    case Rule::Parameter:
        ScanParameter();
        break;
    case Rule::NonAscii:
        ScanNonAscii();
        break;
    case Rule::Word:
        ScanWord();
        break;
    case Rule::Sign:
        ScanSign();
        break;
    case Rule::One:
        ScanOne();
        break;
    case Rule::Number:
        ScanNumber();
        break;
    case Rule::Dot:
        ScanDot();
        break;
    }
}

void TSorvaneScanner::ScanLineEnd() {
    kind_ = TokenKind::LineEnd;
}

void TSorvaneScanner::ScanSpace() {
    kind_ = TokenKind::Space;
    ++pos_;
    while (InRange(Current(), 1, 32)) {
        ++pos_;
    }
}

void TSorvaneScanner::ScanCR() {
    kind_ = TokenKind::Space;
    ++pos_;
    if (Current() == '\n') {
        ++pos_;
    }
}

void TSorvaneScanner::ScanLF() {
    kind_ = TokenKind::Space;
    ++pos_;
}

void TSorvaneScanner::ScanStringOpen() {
    ++pos_;
    range_ = RangeState::StringRange;
    ContinueString();
    kind_ = TokenKind::String;
}

void TSorvaneScanner::ContinueString() {
    switch (Current()) {
    case 0:
        ScanLineEnd();
        return;
    case '\n':
        ScanLF();
        return;
    case '\r':
        ScanCR();
        return;
    default:
        break;
    }
    kind_ = TokenKind::String;
    for (;;) {
        if (Current() == '"') {
            ++pos_;
            range_ = RangeState::NormalRange;
            return;
        }
        ++pos_;
        if (IsLineBreakOrEnd(Current())) {
            return;
        }
    }
}

void TSorvaneScanner::ScanHash() {
    ++pos_;
    const unsigned char c = Current();
    if (c <= 32 || c == '\'' || c == '(') {
        kind_ = TokenKind::Macro;
    } else if (c == 'B' || c == 'b') {
        ++pos_;
        kind_ = TokenKind::Number;
        while (Current() == '0' || Current() == '1') {
            ++pos_;
        }
    } else if (c == 'O' || c == 'o') {
        ++pos_;
        kind_ = TokenKind::Number;
        while (InRange(Current(), '0', '7')) {
            ++pos_;
        }
    } else if (c == 'X' || c == 'x') {
        ++pos_;
        kind_ = TokenKind::Number;
        while (IsDigit(Current()) || InRange(Current(), 'A', 'F')) {
            ++pos_;
        }
    } else if (c == '\\') {
        ++pos_;
        kind_ = TokenKind::String;
        if (Current() != 0) {
            ++pos_;
        }
    } else if (c == '|') {
        range_ = RangeState::BlockCommentRange;
        ContinueBlockComment();
        kind_ = TokenKind::Comment;
    } else {
        kind_ = TokenKind::InvalidSymbol;
    }
}

void TSorvaneScanner::ContinueBlockComment() {
    switch (Current()) {
    case 0:
        ScanLineEnd();
        return;
    case '\n':
        ScanLF();
        return;
    case '\r':
        ScanCR();
        return;
    default:
        break;
    }
    kind_ = TokenKind::Comment;
    for (;;) {
        if (Current() == '|' && At(pos_ + 1) == '#') {
            pos_ += 2;
            range_ = RangeState::NormalRange;
            return;
        }
        ++pos_;
        if (IsLineBreakOrEnd(Current())) {
            return;
        }
    }
}

void TSorvaneScanner::ScanQuote() {
    ++pos_;
    kind_ = TokenKind::Macro;
}

void TSorvaneScanner::ScanComma() {
    ++pos_;
    if (Current() == '@') {
        ++pos_;
    }
    kind_ = TokenKind::Macro;
}

void TSorvaneScanner::ScanParen() {
    ++pos_;
    kind_ = TokenKind::Symbol;
}

void TSorvaneScanner::ScanLineComment() {
    kind_ = TokenKind::Comment;
    ++pos_;
    while (!IsLineBreakOrEnd(Current())) {
        ++pos_;
    }
}

void TSorvaneScanner::ScanParameter() {
    kind_ = TokenKind::Parameter;
    ++pos_;
    while (!DelimiterChars[Current()]) {
        ++pos_;
    }
}

void TSorvaneScanner::ScanNonAscii() {
    kind_ = TokenKind::NonAscii;
    pos_ += Utf8SequenceLength(line_, pos_);
}

void TSorvaneScanner::ScanWord() {
    const TWordClass word = keywords_.ClassifyWord(line_, pos_);
    kind_ = word.kind;
    pos_ += word.length;
}

void TSorvaneScanner::ScanSign() {
    ++pos_;
    const unsigned char c = Current();
    if (c <= 32 || c == '(') {
        kind_ = TokenKind::Key;
    } else if (c == '.') {
        ScanDot();
    } else if (IsDigit(c)) {
        ScanNumber();
    } else if (IdentifierChars[c]) {
        ScanWord();
    } else {
        kind_ = TokenKind::InvalidSymbol;
    }
}

void TSorvaneScanner::ScanOne() {
    ++pos_;
    const unsigned char c = Current();
    if (c <= 32 || c == '(' || c == ')') {
        kind_ = TokenKind::Number;
    } else if (c == '.' || IsDigit(c)) {
        ScanNumber();
    } else if (c == '+' || c == '-') {
        ++pos_;
        const unsigned char d = Current();
        if (d <= 32 || d == '(') {
            kind_ = TokenKind::Key;
        } else if (IdentifierChars[d]) {
            ScanWord();
        } else {
            kind_ = TokenKind::InvalidSymbol;
        }
    } else if (IdentifierChars[c]) {
        ScanWord();
    } else {
        kind_ = TokenKind::InvalidSymbol;
    }
}

void TSorvaneScanner::ScanNumber() {
    kind_ = TokenKind::Number;
    bool pointAllowed = true;
    bool exponentAllowed = true;
    bool signAllowed = false;
    for (;;) {
        const unsigned char c = Current();
        if (c == '.' && pointAllowed) {
            pointAllowed = false;
            signAllowed = false;
        } else if ((c == 'E' || c == 'e') && exponentAllowed) {
            exponentAllowed = false;
            pointAllowed = false;
            signAllowed = true;
        } else if (IsDigit(c) || ((c == '+' || c == '-') && signAllowed)) {
            signAllowed = false;
        } else {
            break;
        }
        ++pos_;
    }
    EndNumberOrWord();
}

void TSorvaneScanner::ScanDot() {
    ++pos_;
    kind_ = TokenKind::Identifier;
    bool exponentAllowed = IsDigit(Current());
    bool signAllowed = false;
    for (;;) {
        const unsigned char c = Current();
        if ((c == 'E' || c == 'e') && exponentAllowed) {
            exponentAllowed = false;
            signAllowed = true;
        } else if (IsDigit(c) || ((c == '+' || c == '-') && signAllowed)) {
            signAllowed = false;
        } else {
            break;
        }
        ++pos_;
        kind_ = TokenKind::Number;
    }
    EndNumberOrWord();
}

void TSorvaneScanner::EndNumberOrWord() {
    if (!DelimiterChars[Current()]) {
        ScanWord();
    }
}
