#pragma once

#include "SorvaneTokens.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#else
#include <cstring>
#endif

namespace sorvide::highlight {

// Keyword recognition for the Sorvane highlighter: the identifier and fold
// byte tables, the hash that picks a keyword slot, and the slot table built
// from the language's 502 reserved words.

// Yes for every printable ASCII byte except the blank, the double quote, the
// apostrophe, "(", ")", ",", ";" and the backquote.
extern const std::array<bool, 256> kIdentifierChars;

// A letter folds to its upper-case code less 64 ("A" and "a" give 1), "_"
// gives 31, every other byte 0.
extern const std::array<std::uint8_t, 256> kFoldValue;

// Fold value plus one for identifier characters, 0 for every other byte: one
// lookup both extends a word and adds to its hash.
extern const std::array<std::uint8_t, 256> kWordFold;

// The reserved words, all lower case, each once.
std::span<const std::string_view> keywordList();

// Sum of the fold values of the word's bytes.
unsigned wordHash(std::string_view word);

// Same length and the same fold value at every position: blind to case, and
// every byte of fold value 0 matches every other such byte.
bool wordEquals(std::string_view keyword, std::string_view word);

struct WordClass {
    TokenKind kind; // Key or Identifier
    std::size_t length;
};

// Keywords grouped by their hash. A word is compared only with the keywords
// of its own slot; a hash above the last slot is never a keyword.
class KeywordTable {
public:
    static constexpr unsigned kSlotCount = 309;

    KeywordTable();

    // The words of slot `hash`; empty for a hash out of range.
    std::span<const std::string_view> slot(unsigned hash) const;

    // Classifies the longest run of identifier characters starting at
    // `offset` (possibly empty, which is an Identifier).
    WordClass classifyWord(std::string_view line, std::size_t offset) const;

    // Whether some keyword of the slot `hash` has `length` bytes; a word that
    // is not a candidate is an Identifier without any comparison. Any hash
    // above the last slot, and any length, may be asked without a branch.
    bool isCandidate(unsigned hash, std::size_t length) const {
        return ((slotLengths_[std::min(hash, kSlotCount)] >> lengthBit(length)) & 1) != 0;
    }

    // Classifies a word whose length and hash are already known.
    TokenKind classify(const unsigned char* word, std::size_t length, unsigned hash) const {
        return isCandidate(hash, length) ? matchSlot(word, length, hash) : TokenKind::Identifier;
    }

    // Compares the word with each keyword of the slot `hash`.
    TokenKind matchSlot(const unsigned char* word, std::size_t length, unsigned hash) const;

    // Whether the word of `length` bytes at `word` equals a keyword as
    // wordEquals compares them. It reads 32 bytes from `word`, whatever the
    // length, and takes no branch on them: one hash of the word's folded bytes
    // picks the only keyword it can be, and one comparison decides.
    bool isKeyword(const unsigned char* word, std::size_t length) const {
        return matcher().isKeyword(word, length);
    }

private:
    struct Hash;

public:
    // isKeyword over the shared hash alone, a value a scanning loop can keep
    // in a register.
    class Matcher {
    public:
        bool isKeyword(const unsigned char* word, std::size_t length) const {
#ifdef __SSE2__
            // A word of 16 bytes or fewer has 0xFF at every position of its
            // second half, so the first half alone gives its hash, and the
            // keyword it can be must have the same second half.
            if (length <= 16) {
                const __m128i low = foldHalf(word, kPastEnd.data() + 32 - length);
                const std::uint64_t value = hashOf(low, hash_->multiplier);
                const FoldedWord& keyword =
                    hash_->folded[hash_->keywordAt[slotOf(value, hash_->displace[value >> 56])]];
                const __m128i same = _mm_and_si128(
                    _mm_cmpeq_epi8(low, keyword.low),
                    _mm_cmpeq_epi8(_mm_set1_epi8(static_cast<char>(0xFF)), keyword.high));
                return _mm_movemask_epi8(same) == 0xFFFF;
            }
#endif
            const FoldedWord folded = foldWord(word, length);
            const std::uint64_t value = hashOf(folded, hash_->multiplier);
            const FoldedWord& keyword =
                hash_->folded[hash_->keywordAt[slotOf(value, hash_->displace[value >> 56])]];
#ifdef __SSE2__
            const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(folded.low, keyword.low),
                                               _mm_cmpeq_epi8(folded.high, keyword.high));
            return _mm_movemask_epi8(same) == 0xFFFF;
#else
            return folded.bytes == keyword.bytes;
#endif
        }

    private:
        friend class KeywordTable;
        explicit Matcher(const Hash* hash) : hash_(hash) {}
        const Hash* hash_;
    };

    Matcher matcher() const {
        return Matcher(hash_);
    }

private:
    // A word's first 32 fold values, and 0xFF at each position past its end.
    struct alignas(16) FoldedWord {
#ifdef __SSE2__
        __m128i low;
        __m128i high;
#else
        std::array<std::uint8_t, 32> bytes;
#endif
    };
    static constexpr unsigned kHashSlots = 1024;
    static constexpr unsigned kHashBuckets = 256;

    // 0 then 0xFF, 32 of each: the 32 bytes from 32 - n mark the positions
    // from n on.
    static constexpr auto kPastEnd = [] {
        std::array<std::uint8_t, 64> bytes{};
        std::fill(bytes.begin() + 32, bytes.end(), 0xFF);
        return bytes;
    }();

#ifdef __SSE2__
    // The fold values of the 16 bytes at `at`, 0xFF where `past` has it.
    static __m128i foldHalf(const unsigned char* at, const std::uint8_t* past) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i letterIndex =
            _mm_sub_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        const __m128i letter =
            _mm_cmpeq_epi8(_mm_min_epu8(letterIndex, _mm_set1_epi8(25)), letterIndex);
        const __m128i folds =
            _mm_and_si128(_mm_or_si128(letter, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'))),
                          _mm_and_si128(bytes, _mm_set1_epi8(0x1F)));
        return _mm_or_si128(folds, _mm_loadu_si128(reinterpret_cast<const __m128i*>(past)));
    }
#endif

    static FoldedWord foldWord(const unsigned char* word, std::size_t length) {
        const std::uint8_t* const pastEnd =
            kPastEnd.data() + 32 - std::min<std::size_t>(length, 32);
#ifdef __SSE2__
        return {foldHalf(word, pastEnd), foldHalf(word + 16, pastEnd + 16)};
#else
        FoldedWord folded{};
        for (std::size_t i = 0; i < folded.bytes.size(); ++i) {
            folded.bytes[i] = kFoldValue[word[i]] | pastEnd[i];
        }
        return folded;
#endif
    }

    // The hash mixes the first half with the complement of the second, which
    // is 0 for a word of up to 16 bytes: the hash of such a word is that of
    // its first half.
#ifdef __SSE2__
    static std::uint64_t hashOf(__m128i mixed, std::uint64_t multiplier) {
        const auto a = static_cast<std::uint64_t>(_mm_cvtsi128_si64(mixed));
        const auto b =
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(mixed, mixed)));
        return (a ^ (b * 0x9E3779B97F4A7C15u)) * multiplier;
    }

    static std::uint64_t hashOf(const FoldedWord& folded, std::uint64_t multiplier) {
        return hashOf(
            _mm_xor_si128(folded.low,
                          _mm_xor_si128(folded.high, _mm_set1_epi8(static_cast<char>(0xFF)))),
            multiplier);
    }
#else
    static std::uint64_t hashOf(const FoldedWord& folded, std::uint64_t multiplier) {
        std::array<std::uint64_t, 4> words{};
        std::memcpy(words.data(), folded.bytes.data(), folded.bytes.size());
        return (words[0] ^ ~words[2] ^ ((words[1] ^ ~words[3]) * 0x9E3779B97F4A7C15u)) * multiplier;
    }
#endif

    // The hash slot of a folded word: the high byte of its hash picks a
    // bucket, whose displacement moves the slot the next bits give.
    static unsigned slotOf(std::uint64_t hash, unsigned displacement) {
        return (static_cast<unsigned>(hash >> 32) ^ displacement) & (kHashSlots - 1);
    }

    static unsigned lengthBit(std::size_t length) {
        return static_cast<unsigned>(std::min<std::size_t>(length, 63));
    }

    std::array<std::uint16_t, kSlotCount + 1> slotStart_{};
    // Bit n set when the slot holds a keyword of n bytes (bit 63: of 63 bytes
    // or more): most words are told apart from every keyword of their slot by
    // this alone. The entry past the last slot stays 0.
    std::array<std::uint64_t, kSlotCount + 1> slotLengths_{};
    std::array<std::string_view, 502> words_{};
    // words_ with each slot's words ordered by length; the words of one slot
    // and one length bit form a group, byLength_[groupStart_[g],
    // groupStart_[g + 1]), and slotGroup_[h] is slot h's first group.
    std::array<std::string_view, 502> byLength_{};
    std::array<std::uint16_t, 503> groupStart_{};
    std::array<std::uint16_t, kSlotCount + 1> slotGroup_{};
    // The keyword hash, built once and shared: the folded keywords, each
    // distinct form once, then the form no word has; the hash slots, each the
    // index of one of them; for each bucket of the hash the value that moves
    // its keywords to free slots; and the hash's multiplier, the first of a
    // series that lets every keyword have a slot of its own.
    struct Hash {
        Hash();
        std::array<FoldedWord, 503> folded{};
        std::array<std::uint16_t, kHashSlots> keywordAt{};
        std::array<std::uint16_t, kHashBuckets> displace{};
        std::uint64_t multiplier = 0;
    };
    static const Hash& sharedHash();
    const Hash* hash_ = &sharedHash();
};

} // namespace sorvide::highlight
