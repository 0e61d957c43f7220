#pragma once

#include "KeywordTable.h"
#include "SorvaneTokens.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvide::highlight {

// The Sorvane token scanner. It works on one line at a time, keeps only a view
// of the line's bytes, and carries a range state (inside a block comment or a
// string) from the end of one line to the start of the next. A line ends at
// its last byte or at the first NUL byte in it, whichever comes first.

class SorvaneScanner {
public:
    SorvaneScanner();

    // Starts a line in the current range and scans its first token. The view
    // must stay valid until the next line is started.
    void setLine(std::string_view line);
    // Moves to the next token.
    void next() {
        if (index_ + 1 < count_) {
            ++index_;
        } else {
            scanBatch(current().end, currentClass().range);
        }
    }

    bool atLineEnd() const { return currentClass().kind == TokenKind::LineEnd; }
    std::string token() const { return std::string(tokenView()); }
    std::string_view tokenView() const {
        return {reinterpret_cast<const char*>(current().start), tokenLength()};
    }
    std::size_t tokenPos() const { return static_cast<std::size_t>(current().start - begin_); }
    std::size_t tokenLength() const {
        return static_cast<std::size_t>(current().end - current().start);
    }
    TokenKind tokenKind() const { return currentClass().kind; }

    RangeState range() const { return currentClass().range; }
    // Takes the value's low byte; a byte that names no range state gives
    // NormalRange. The tokens after the current one are scanned in the new
    // range.
    void setRange(int value);
    void resetRange() { setRange(0); }

    const KeywordTable& keywordTable() const { return keywords_; }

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
    class LineScan;

    // A scanned token's bytes, and apart from them, so that an entry is 16
    // bytes, its kind and the range in force after it.
    struct ScannedToken {
        Pos start = nullptr;
        Pos end = nullptr;
    };
    struct TokenClass {
        TokenKind kind = TokenKind::LineEnd;
        RangeState range = RangeState::NormalRange;
    };
    // The block the block scanner is in, and the token starts in it still
    // ahead.
    struct BlockCursor {
        Pos block = nullptr;
        const unsigned char* bytes = nullptr;
        std::uint64_t starts = 0;
        // Bit 0 set when the last byte of the block before was a blank, bit 1
        // when it was an identifier character.
        std::uint64_t carry = 0;
        // Moves to the block at `from` and returns its token starts.
        std::uint64_t startsAt(Pos from, Pos end, const unsigned char* fromBytes);
    };
    // Tokens are scanned ahead in batches, in one tight loop that keeps the
    // scan state in registers; a batch ends at the line end or when full. The
    // current token is read from the batch, so moving on writes one index.
    static constexpr std::uint32_t kBatchSize = 32;

    const ScannedToken& current() const { return batch_[index_]; }
    const TokenClass& currentClass() const { return classes_[index_]; }
    // Scans a batch from `from` in `range` and makes its first token current.
    void scanBatch(Pos from, RangeState range);
    // Scans tokens from the token start `p`, in the normal range, by the
    // classes of the bytes of 64-byte blocks, until the batch is full or a
    // token's first byte asks for the scanning rules, and moves `p` on to
    // where it stopped; says whether the batch is complete.
    bool scanBlocks(Pos& p, std::uint32_t& count, BlockCursor& cursor);
    // Where the block scanner reads kTailBytes from `at` on, enough for a
    // block and a word read from any byte of it: the line itself while that
    // many of its bytes are left from there, or while they end in the page
    // of `at` (where the build allows it), else a copy of the line's last
    // kTailBytes in a buffer with that much room after them.
    const unsigned char* readable(Pos at);
    [[gnu::noinline]] const unsigned char* copiedTail(Pos at);
    static constexpr std::size_t kTailBytes = 96;

    Pos begin_ = nullptr;
    Pos end_ = nullptr;
    Pos tailStart_ = nullptr;
    bool tailCopied_ = false;
    std::array<unsigned char, 2 * kTailBytes> tail_{};
    std::uint32_t index_ = 0;
    std::uint32_t count_ = 1;
    std::array<ScannedToken, kBatchSize> batch_{};
    std::array<TokenClass, kBatchSize> classes_{};
    std::array<Rule, 256> dispatch_{};
    KeywordTable keywords_;
};

} // namespace sorvide::highlight
