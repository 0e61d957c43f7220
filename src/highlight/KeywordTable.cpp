/*
 * Decides whether a word is a keyword in two independent ways, both resting on a fold that ignores
 * case and gives digits and signs other than the underscore the same value. The KeywordTable
 * constructor sorts the list into slots by the sum of fold values, then into groups by length;
 * classifyWord scans a word, sums its folds on the way and has it compared with one group at most.
 * The shared Hash instead gives each distinct folded form a slot of its own, which Matcher checks
 * with a single comparison. Both structures are filled in their constructors and only read
 * afterwards.
 */
#include "KeywordTable.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <numeric>
#include <tuple>
#include <vector>

namespace sorvide::highlight {

namespace {

constexpr std::array<bool, 256> makeIdentifierChars() {
    std::array<bool, 256> table{};
    for (int b = 33; b <= 126; ++b) {
        table[b] = true;
    }
    // These seven end a word, as do the bytes from 127 up, which the loop above leaves false.
    for (unsigned char b : {'"', '\'', '(', ')', ',', ';', '`'}) {
        table[b] = false;
    }
    return table;
}

// The values agree with the low five bits of the byte, which is how foldHalf computes them: 'Z' is
// 90 and 90 & 31 = 26, '_' is 95 and 95 & 31 = 31. Both must change together, or the hash and the
// slot table would disagree.
constexpr std::array<std::uint8_t, 256> makeFoldValue() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 'A'; b <= 'Z'; ++b) {
        table[b] = static_cast<std::uint8_t>(b - 64);
        table[b + 32] = static_cast<std::uint8_t>(b - 64);
    }
    table['_'] = 31;
    return table;
}

// No code here relies on the order. An entry may have at most 32 bytes, the size of the buffer
// Hash copies it to, and its hash must be below kSlotCount. Entries that fold alike, such as
// "prog1" and "prog2", match the same words.
constexpr std::string_view kKeywords[] = {
    "*",
    "/",
    "/=",
    "<",
    "<=",
    "=",
    ">",
    ">=",
    "abs",
    "abs-env",
    "address-of",
    "alloc",
    "allpass2",
    "alpass",
    "amosc",
    "and",
    "append",
    "apply",
    "aref",
    "areson",
    "arrayp",
    "assoc",
    "at",
    "at-abs",
    "atom",
    "atone",
    "autonorm-off",
    "autonorm-on",
    "backquote",
    "baktrace",
    "bandpass2",
    "biquad",
    "biquad-m",
    "block",
    "both-case-p",
    "boundp",
    "break",
    "build-harmonic",
    "buzz",
    "caaaar",
    "caaadr",
    "caaar",
    "caadar",
    "caaddr",
    "caadr",
    "caar",
    "cadaar",
    "cadadr",
    "cadar",
    "caddar",
    "caddr",
    "cadr",
    "car",
    "case",
    "catch",
    "cdaaar",
    "cdaadr",
    "cdaar",
    "cdadar",
    "cdaddr",
    "cdadr",
    "cdar",
    "cddaar",
    "cddadr",
    "cddar",
    "cdddar",
    "cddddr",
    "cdddr",
    "cddr",
    "cdr",
    "cerror",
    "char",
    "char-code",
    "char-downcase",
    "char-equalp",
    "char-greaterp",
    "char-int",
    "char-lessp",
    "char-not-equalp",
    "char-not-greaterp",
    "char-not-lessp",
    "char-upcase",
    "char/=",
    "char<",
    "char<=",
    "char=",
    "char>",
    "char>=",
    "characterp",
    "clean-up",
    "clip",
    "close",
    "code-char",
    "comb",
    "cond",
    "congen",
    "cons",
    "consp",
    "const",
    "continue",
    "continuous-control-warp",
    "continuous-sound-warp",
    "control",
    "control-srate-abs",
    "control-warp",
    "convolve",
    "cue",
    "cue-file",
    "db-to-linear",
    "defmacro",
    "defun",
    "delete",
    "delete-if",
    "delete-if-not",
    "diff",
    "digit-char",
    "digit-char-p",
    "do",
    "do*",
    "dolist",
    "dotimes",
    "dribble",
    "endp",
    "env",
    "eq",
    "eq-band",
    "eq-highshelf",
    "eq-lowshelf",
    "eql",
    "equal",
    "error",
    "errset",
    "eval",
    "evalhook",
    "evenp",
    "exit",
    "exp",
    "exp-dec",
    "expand",
    "expt",
    "extract",
    "extract-abs",
    "fboundp",
    "feedback-delay",
    "first",
    "flatc",
    "flatsize",
    "flet",
    "float",
    "floatp",
    "fmosc",
    "force-srate",
    "format",
    "fourth",
    "funcall",
    "function",
    "gc",
    "gcd",
    "gensym",
    "get",
    "get-duration",
    "get-lambda-expression",
    "get-loud",
    "get-output-stream-list",
    "get-output-stream-string",
    "get-sustain",
    "get-transpose",
    "get-warp",
    "go",
    "hash",
    "highpass2",
    "highpass4",
    "highpass6",
    "highpass8",
    "hp",
    "hz-to-step",
    "hzosc",
    "if",
    "int-char",
    "integerp",
    "integrate",
    "intern",
    "labels",
    "lambda",
    "last",
    "length",
    "let",
    "let*",
    "lfo",
    "linear-to-db",
    "list",
    "listp",
    "load",
    "local-to-global",
    "log",
    "logand",
    "logior",
    "lognot",
    "logxor",
    "loop",
    "loud",
    "loud-abs",
    "lower-case-p",
    "lowpass2",
    "lowpass4",
    "lowpass6",
    "lowpass8",
    "lp",
    "macroexpand",
    "macroexpand-1",
    "macrolet",
    "make-array",
    "make-string-input-stream",
    "make-string-output-stream",
    "make-symbol",
    "maketable",
    "mapc",
    "mapcar",
    "mapl",
    "maplist",
    "max",
    "member",
    "min",
    "minusp",
    "mult",
    "nconc",
    "noise",
    "not",
    "notch2",
    "nstring-downcase",
    "nstring-upcase",
    "nth",
    "nthcdr",
    "null",
    "numberp",
    "objectp",
    "oddp",
    "open",
    "open-binary",
    "or",
    "osc",
    "osc-note",
    "osc-pulse",
    "osc-saw",
    "osc-tri",
    "pan",
    "partial",
    "peak",
    "peek",
    "peek-char",
    "play",
    "pluck",
    "plusp",
    "poke",
    "pprint",
    "prin1",
    "princ",
    "print",
    "prod",
    "profile",
    "prog",
    "prog*",
    "prog1",
    "prog2",
    "progn",
    "progv",
    "psetq",
    "putprop",
    "pwe",
    "pwe-list",
    "pwer",
    "pwer-list",
    "pwev",
    "pwev-list",
    "pwevr",
    "pwevr-list",
    "pwl",
    "pwl-list",
    "pwlr",
    "pwlr-list",
    "pwlv",
    "pwlv-list",
    "pwlvr",
    "pwlvr-list",
    "quantize",
    "quote",
    "ramp",
    "random",
    "read",
    "read-byte",
    "read-char",
    "read-float",
    "read-int",
    "read-line",
    "recip",
    "rem",
    "remove",
    "remove-if",
    "remove-if-not",
    "remprop",
    "resample",
    "reson",
    "rest",
    "restore",
    "return",
    "return-from",
    "reverse",
    "rms",
    "room",
    "rplaca",
    "rplacd",
    "s-abs",
    "s-add-to",
    "s-exp",
    "s-log",
    "s-max",
    "s-min",
    "s-overwrite",
    "s-plot",
    "s-print-tree",
    "s-save",
    "s-sqrt",
    "sampler",
    "save",
    "scale",
    "scale-db",
    "scale-srate",
    "second",
    "seq",
    "seqrep",
    "set",
    "set-control-srate",
    "set-logical-stop",
    "set-pitch-names",
    "set-sound-srate",
    "setf",
    "setq",
    "setup-console",
    "sf-info",
    "shape",
    "shift-time",
    "sim",
    "simrep",
    "sin",
    "sine",
    "siosc",
    "slope",
    "snd-abs",
    "snd-add",
    "snd-alpass",
    "snd-alpasscv",
    "snd-amosc",
    "snd-areson",
    "snd-aresoncv",
    "snd-aresonvc",
    "snd-aresonvv",
    "snd-atone",
    "snd-atonev",
    "snd-avg",
    "snd-biquad",
    "snd-chase",
    "snd-clip",
    "snd-compose",
    "snd-congen",
    "snd-const",
    "snd-convolve",
    "snd-copy",
    "snd-coterm",
    "snd-delay",
    "snd-delaycv",
    "snd-down",
    "snd-exp",
    "snd-extent",
    "snd-fetch",
    "snd-fetch-array",
    "snd-flatten",
    "snd-fmosc",
    "snd-follow",
    "snd-from-array",
    "snd-fromarraystream",
    "snd-fromobject",
    "snd-gate",
    "snd-inverse",
    "snd-length",
    "snd-log",
    "snd-max",
    "snd-maxsamp",
    "snd-maxv",
    "snd-multiseq",
    "snd-normalize",
    "snd-osc",
    "snd-overwrite",
    "snd-partial",
    "snd-play",
    "snd-print",
    "snd-print-tree",
    "snd-prod",
    "snd-pwl",
    "snd-quantize",
    "snd-read",
    "snd-recip",
    "snd-resample",
    "snd-resamplev",
    "snd-reson",
    "snd-resoncv",
    "snd-resonvc",
    "snd-resonvv",
    "snd-samples",
    "snd-save",
    "snd-scale",
    "snd-seq",
    "snd-set-logical-stop",
    "snd-shape",
    "snd-sine",
    "snd-siosc",
    "snd-sqrt",
    "snd-srate",
    "snd-sref",
    "snd-stop-time",
    "snd-t0",
    "snd-tapv",
    "snd-time",
    "snd-tone",
    "snd-tonev",
    "snd-up",
    "snd-white",
    "snd-xform",
    "snd-zero",
    "sort",
    "sound",
    "sound-off",
    "sound-on",
    "sound-srate-abs",
    "sound-warp",
    "soundfilename",
    "soundp",
    "sqrt",
    "sref",
    "sref-inverse",
    "stats",
    "step-to-hz",
    "strcat",
    "streamp",
    "stretch",
    "stretch-abs",
    "string",
    "string-downcase",
    "string-equalp",
    "string-greaterp",
    "string-left-trim",
    "string-lessp",
    "string-not-equalp",
    "string-not-greaterp",
    "string-not-lessp",
    "string-right-trim",
    "string-search",
    "string-trim",
    "string-upcase",
    "string/=",
    "string<",
    "string<=",
    "string=",
    "string>",
    "string>=",
    "stringp",
    "sublis",
    "subseq",
    "subst",
    "sum",
    "sustain",
    "sustain-abs",
    "symbol-function",
    "symbol-name",
    "symbol-plist",
    "symbol-value",
    "symbolp",
    "tagbody",
    "tan",
    "terpri",
    "third",
    "throw",
    "timed-seq",
    "tone",
    "top-level",
    "trace",
    "transpose",
    "transpose-abs",
    "truncate",
    "type-of",
    "unless",
    "untrace",
    "unwind-protect",
    "upper-case-p",
    "vector",
    "warp",
    "warp-abs",
    "when",
    "write-byte",
    "write-char",
    "write-float",
    "write-int",
    "zerop",
};

constexpr std::array<std::uint8_t, 256> makeWordFold() {
    const auto identifier = makeIdentifierChars();
    const auto fold = makeFoldValue();
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        // The added one keeps word characters of fold value 0 apart from bytes that end a word:
        // '-' gives 1, 'a' gives 2, a blank 0.
        table[b] = identifier[b] ? static_cast<std::uint8_t>(fold[b] + 1) : 0;
    }
    return table;
}

} // namespace

// These initialisers are constant expressions, so the tables are filled before any static object's
// constructor runs, and a KeywordTable with static storage can rely on them.
const std::array<bool, 256> kIdentifierChars = makeIdentifierChars();
const std::array<std::uint8_t, 256> kFoldValue = makeFoldValue();
const std::array<std::uint8_t, 256> kWordFold = makeWordFold();

std::span<const std::string_view> keywordList() {
    return kKeywords;
}

// Order plays no part and bytes of fold value 0 add nothing: "let" and "let*" both give 12 + 5 +
// 20 = 37.
unsigned wordHash(std::string_view word) {
    unsigned hash = 0;
    for (char c : word) {
        // The cast keeps bytes from 128 up from becoming negative indexes where char is signed.
        hash += kFoldValue[static_cast<unsigned char>(c)];
    }
    return hash;
}

// The sizes must be compared first, as the loop indexes both words up to the size of one. "prog1"
// equals "PROG2" here, since both digits fold to 0.
bool wordEquals(std::string_view keyword, std::string_view word) {
    if (keyword.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (kFoldValue[static_cast<unsigned char>(keyword[i])] !=
            kFoldValue[static_cast<unsigned char>(word[i])]) {
            return false;
        }
    }
    return true;
}

// Slots are finished before they are split by length. Hash 0 shows the result: the eight keywords
// made of signs alone fill words_[0] to words_[7], five of one byte and three of two, so
// slotLengths_[0] is 6, their groups start at 0 and 5, and slot 1 begins at word 8 with group 2.
KeywordTable::KeywordTable() {
    // Ties the list to the array sizes in the header. When the count changes, byLength_ must
    // follow as well, and groupStart_ and the hash's folded need one entry more than the count.
    static_assert(std::size(kKeywords) == std::tuple_size_v<decltype(words_)>);
    // Counting sort by hash: slot h occupies words_[slotStart_[h], slotStart_[h + 1]).
    for (std::string_view word : kKeywords) {
        // Counting one place up lets the running sums below turn slotStart_[h] into the number of
        // words with a smaller hash, which is where slot h begins.
        ++slotStart_[wordHash(word) + 1];
    }
    for (unsigned h = 1; h <= kSlotCount; ++h) {
        slotStart_[h] += slotStart_[h - 1];
    }
    // Counts the words already put into each slot, so the starts stay untouched and a slot keeps
    // its words in list order.
    std::array<std::uint16_t, kSlotCount> fill{};
    for (std::string_view word : kKeywords) {
        const unsigned h = wordHash(word);
        words_[slotStart_[h] + fill[h]++] = word;
        slotLengths_[h] |= std::uint64_t(1) << lengthBit(word.size());
    }
    // The same words, each slot's ordered by length, and split into groups of
    // one slot and one length.
    byLength_ = words_;
    unsigned group = 0;
    for (unsigned h = 0; h < kSlotCount; ++h) {
        const auto first = byLength_.begin() + slotStart_[h];
        const auto last = byLength_.begin() + slotStart_[h + 1];
        std::stable_sort(first, last, [](std::string_view a, std::string_view b) {
            return lengthBit(a.size()) < lengthBit(b.size());
        });
        // An empty slot gets the same number as the slot after it; matchSlot never uses it there,
        // because an empty slot has no length bit set.
        slotGroup_[h] = static_cast<std::uint16_t>(group);
        for (auto it = first; it != last; ++it) {
            // The test for the first word must precede it[-1], which would otherwise look into the
            // slot before, or ahead of the array.
            if (it == first || lengthBit(it->size()) != lengthBit(it[-1].size())) {
                groupStart_[group++] = static_cast<std::uint16_t>(it - byLength_.begin());
            }
        }
    }
    slotGroup_[kSlotCount] = static_cast<std::uint16_t>(group);
    // Closes the last group, since matchSlot reads groupStart_[group + 1] as the end.
    groupStart_[group] = static_cast<std::uint16_t>(byLength_.size());
}

// Built by the first call, which the first KeywordTable makes through its hash_ initialiser;
// concurrent first calls wait for that one construction. Tables and Matchers keep plain pointers
// to the object, which has static storage.
const KeywordTable::Hash& KeywordTable::sharedHash() {
    static const Hash hash;
    return hash;
}

KeywordTable::Hash::Hash() {
    // The distinct folded forms of the keywords ("*" and "/", say, have one).
    std::vector<std::array<std::uint8_t, 32>> forms;
    for (std::string_view word : kKeywords) {
        // foldWord reads 32 bytes whatever the length, more than a literal such as "*" holds, so
        // the word is first copied to a zeroed buffer.
        std::array<unsigned char, 32> bytes{};
        std::copy(word.begin(), word.end(), bytes.begin());
        const FoldedWord wordForm = foldWord(bytes.data(), word.size());
        std::array<std::uint8_t, 32> form{};
        std::memcpy(form.data(), &wordForm, form.size());
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) {
            // Stored before the push, so folded[i] and forms[i] are the same form.
            folded[forms.size()] = wordForm;
            forms.push_back(form);
        }
    }
    const auto none = static_cast<std::uint16_t>(forms.size());
    // Fold values end at 31 and positions past a word's end hold 0xFF, so no folded word contains
    // 0xFE. A lookup that lands on an empty slot thus compares unequal without a test of its own.
    std::memset(&folded[none], 0xFE, sizeof(FoldedWord));
    // Places every form with one multiplier, or fails: the buckets largest
    // first, each with the first displacement that moves all its forms to
    // free slots. Two forms of one bucket that the multiplier puts in the
    // same slot cannot be placed, whatever the displacement.
    const auto place = [&](std::uint64_t multiplier) {
        std::array<std::vector<std::uint16_t>, kHashBuckets> buckets;
        std::vector<std::uint64_t> hashes;
        for (std::size_t i = 0; i < forms.size(); ++i) {
            hashes.push_back(hashOf(folded[i], multiplier));
            // The top byte picks the bucket, just as Matcher does at lookup, while slotOf uses
            // bits 32 to 41, so the two choices share no bits.
            buckets[hashes[i] >> 56].push_back(static_cast<std::uint16_t>(i));
        }
        std::array<unsigned, kHashBuckets> order{};
        std::iota(order.begin(), order.end(), 0u);
        // Large buckets need several free slots at once, so they go while most are free. Ties keep
        // bucket order, which makes the layout the same on every run.
        std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
            return buckets[a].size() > buckets[b].size();
        });
        // Clears what a failed multiplier left behind. displace needs no clearing: a successful
        // pass sets the entry of each bucket, 0 for an empty one.
        keywordAt.fill(none);
        for (unsigned bucket : order) {
            const std::vector<std::uint16_t>& members = buckets[bucket];
            std::vector<unsigned> slots(members.size());
            bool placed = false;
            // The displacement is XORed into the ten slot bits, so the 1024 values take a form to
            // each slot once; slot bits of 5 with displacement 3 give slot 6.
            for (unsigned displacement = 0; !placed && displacement < kHashSlots; ++displacement) {
                placed = true;
                for (std::size_t k = 0; placed && k < members.size(); ++k) {
                    slots[k] = slotOf(hashes[members[k]], displacement);
                    // Slots chosen for earlier members of this bucket are not in keywordAt yet, so
                    // they are looked up in slots too.
                    placed = keywordAt[slots[k]] == none &&
                             std::find(slots.begin(), slots.begin() + static_cast<long>(k),
                                       slots[k]) == slots.begin() + static_cast<long>(k);
                }
                if (placed) {
                    // Written only once all members fit, so a displacement that fails half way
                    // leaves nothing to undo.
                    for (std::size_t k = 0; k < members.size(); ++k) {
                        keywordAt[slots[k]] = members[k];
                    }
                    displace[bucket] = static_cast<std::uint16_t>(displacement);
                }
            }
            if (!placed) {
                return false;
            }
        }
        return true;
    };
    // The first odd multiplier of a fixed series that places them all.
    for (multiplier = 0xD6E8FEB86659FD93u; !place(multiplier);) {
        // An even step keeps the odd start odd, also when it wraps at 64 bits, so the
        // multiplication never maps two different mixes to one hash. The loop ends only on
        // success, and the member then holds the value lookups must use.
        multiplier += 0x9E3779B97F4A7C16u;
    }
}

// The span points into this table's words_ and must not outlive the table.
std::span<const std::string_view> KeywordTable::slot(unsigned hash) const {
    if (hash >= kSlotCount) {
        return {};
    }
    return std::span(words_).subspan(slotStart_[hash], slotStart_[hash + 1] - slotStart_[hash]);
}

// The offset may equal line.size(), which gives length 0 and an Identifier, but must not exceed
// it.
WordClass KeywordTable::classifyWord(std::string_view line, std::size_t offset) const {
    const auto* const begin = reinterpret_cast<const unsigned char*>(line.data()) + offset;
    const auto* const end = reinterpret_cast<const unsigned char*>(line.data()) + line.size();
    const unsigned char* p = begin;
    unsigned folds = 0;
    for (; p < end && kWordFold[*p] != 0; ++p) {
        folds += kWordFold[*p];
    }
    const auto length = static_cast<std::size_t>(p - begin);
    // Each byte added its fold value plus one, so taking off the length leaves wordHash of the
    // word: "abs" sums to 2 + 3 + 20 = 25, and 25 - 3 = 22.
    return {classify(begin, length, folds - static_cast<unsigned>(length)), length};
}

TokenKind KeywordTable::matchSlot(const unsigned char* word, std::size_t length,
                                  unsigned hash) const {
    // A hash above the last slot reads the spare entry, which is 0, so the function returns before
    // slotGroup_[hash] could be read out of range.
    const std::uint64_t lengths = slotLengths_[std::min(hash, kSlotCount)];
    const unsigned bit = lengthBit(length);
    if (((lengths >> bit) & 1) == 0) {
        return TokenKind::Identifier;
    }
    // Only the keywords of the word's length are compared: the group's index
    // is the slot's first group plus the number of shorter lengths in it.
    const unsigned group =
        slotGroup_[hash] +
        static_cast<unsigned>(std::popcount(lengths & ((std::uint64_t(1) << bit) - 1)));
    const std::string_view text(reinterpret_cast<const char*>(word), length);
    // For ">=", hash 0 and length 2, the slot's lengths are 6 and 6 & 3 has one bit set, so the
    // group is 0 + 1, words 5 to 7. Lengths from 63 up share one bit, which is why wordEquals
    // still has to compare sizes.
    for (unsigned i = groupStart_[group]; i < groupStart_[group + 1]; ++i) {
        if (wordEquals(byLength_[i], text)) {
            return TokenKind::Key;
        }
    }
    return TokenKind::Identifier;
}

} // namespace sorvide::highlight
