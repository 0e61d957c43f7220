#pragma once

// A frozen copy of an earlier, rule-by-rule Sorvane scanner, kept only as the
// oracle the current scanner is compared with token by token.

#include "SorvaneKeywords.h"
#include "SorvaneTokens.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TReferenceScanner {
public:
    TReferenceScanner();

    // Starts a line in the current range and scans its first token. The view
    // must stay valid until the next line is started.
    void SetLine(std::string_view line);
    // Moves to the next token.
    void Next() {
        if (index_ + 1 < count_) {
            ++index_;
        } else {
            ScanBatch(Current().end, Current().range);
        }
    }

    bool GetEol() const { return Current().kind == TokenKind::LineEnd; }
    std::string GetToken() const { return std::string(TokenView()); }
    std::string_view TokenView() const {
        return {reinterpret_cast<const char*>(Current().start), GetTokenLength()};
    }
    std::size_t GetTokenPos() const { return static_cast<std::size_t>(Current().start - begin_); }
    std::size_t GetTokenLength() const {
        return static_cast<std::size_t>(Current().end - Current().start);
    }
    TokenKind GetTokenKind() const { return Current().kind; }

    RangeState GetRange() const { return Current().range; }
    // Takes the value's low byte; a byte that names no range state gives
    // NormalRange. The tokens after the current one are scanned in the new
    // range.
    void SetRange(int value);
    void ResetRange() { SetRange(0); }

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

    using Pos = const unsigned char*;
    // The scanning rules, over one batch.
    class TLineScan;

    // A scanned token, and the range in force after it.
    struct TScanned {
        Pos start = nullptr;
        Pos end = nullptr;
        TokenKind kind = TokenKind::LineEnd;
        RangeState range = RangeState::NormalRange;
    };
    // Tokens are scanned ahead in batches, in one tight loop that keeps the
    // scan state in registers; a batch ends at the line end or when full. The
    // current token is read from the batch, so moving on writes one index.
    static constexpr std::uint32_t BatchSize = 32;

    const TScanned& Current() const { return batch_[index_]; }
    // Scans a batch from `from` in `range` and makes its first token current.
    void ScanBatch(Pos from, RangeState range);

    Pos begin_ = nullptr;
    Pos end_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t count_ = 1;
    std::array<TScanned, BatchSize> batch_{};
    std::array<Rule, 256> dispatch_{};
    TKeywordSlots keywords_;
};
