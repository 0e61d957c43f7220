#pragma once

#include "SorvaneTokens.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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

private:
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
};

} // namespace sorvide::highlight
