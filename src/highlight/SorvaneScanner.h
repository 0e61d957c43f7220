#pragma once

// The Sorvane token scanner. It works on one line at a time, keeps only a view
// of the line's bytes, and carries a range state (inside a block comment or a
// string) from the end of one line to the start of the next. A line ends at
// its last byte or at the first NUL byte in it, whichever comes first.

#include "SorvaneKeywords.h"
#include "SorvaneTokens.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TSorvaneScanner {
public:
    TSorvaneScanner();

    // Starts a line in the current range and scans its first token. The view
    // must stay valid until the next line is started.
    void SetLine(std::string_view line);
    // Scans the next token.
    void Next();

    bool GetEol() const { return kind_ == TokenKind::LineEnd; }
    std::string GetToken() const { return std::string(TokenView()); }
    std::string_view TokenView() const { return line_.substr(tokenStart_, pos_ - tokenStart_); }
    std::size_t GetTokenPos() const { return tokenStart_; }
    std::size_t GetTokenLength() const { return pos_ - tokenStart_; }
    TokenKind GetTokenKind() const { return kind_; }

    RangeState GetRange() const { return range_; }
    // Takes the value's low byte; a byte that names no range state gives
    // NormalRange.
    void SetRange(int value);
    void ResetRange() { range_ = RangeState::NormalRange; }

    const TKeywordSlots& KeywordSlots() const { return keywords_; }

private:
    // One scanning rule for each byte that can start a token.
    enum class Rule : std::uint8_t {
        LineEnd,
        Space,
        CR,
        LF,
        StringOpen,
        Hash,
        Quote,
        Comma,
        Paren,
        LineComment,
        Parameter,
        NonAscii,
        Word,
        Sign,
        One,
        Number,
        Dot,
    };

    unsigned char At(std::size_t i) const {
        return i < line_.size() ? static_cast<unsigned char>(line_[i]) : 0;
    }
    unsigned char Current() const { return At(pos_); }

    void ScanLineEnd();
    void ScanSpace();
    void ScanCR();
    void ScanLF();
    void ScanStringOpen();
    void ContinueString();
    void ScanHash();
    void ContinueBlockComment();
    void ScanQuote();
    void ScanComma();
    void ScanParen();
    void ScanLineComment();
    void ScanParameter();
    void ScanNonAscii();
    void ScanWord();
    void ScanSign();
    void ScanOne();
    void ScanNumber();
    void ScanDot();
    // Ends a number or period token before a delimiter, else goes on as a word.
    void EndNumberOrWord();

    std::string_view line_;
    std::size_t pos_ = 0;
    std::size_t tokenStart_ = 0;
    TokenKind kind_ = TokenKind::LineEnd;
    RangeState range_ = RangeState::NormalRange;
    std::array<Rule, 256> dispatch_{};
    TKeywordSlots keywords_;
};
