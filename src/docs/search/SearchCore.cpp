/*
 * Searches and edits raw buffer bytes without converting the buffer to a QString. A Pattern
 * prepares the search text once for its encoding and options, and its finders return byte ranges.
 * With match case they look for the encoded bytes; otherwise they decode the buffer character by
 * character and compare folded values. A candidate then has to pass the whole-word test.
 * replaceAll repeats the forward search over the old text and gathers the changes into one block.
 */
#include "SearchCore.h"

#include <QChar>
#include <QList>
#include <algorithm>
#include <cstring>
#include <limits>

namespace sorvide::docs {

namespace SearchCore {
namespace {

// Bytes that do not form a UTF-8 character stand for themselves, outside the
// range of characters, so they match no search text and are not letters.
constexpr char32_t kInvalidBase = 0x110000;

// `length` is at least 1, even for an invalid byte, so a scan that adds it moves on.
struct Decoded {
    char32_t ch;
    int length;
};

// Reads p[0] unchecked, so `available` must be at least 1. The bytes E2 82 AC give 2, then 0x82,
// then 0x20AC with length 3.
Decoded decodeUtf8(const uchar* p, qsizetype available) {
    const uchar b = p[0];
    if (b < 0x80)
        return {b, 1};
    int length = 0;
    char32_t ch = 0;
    char32_t minimum = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        ch = b & 0x1F;
        minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        ch = b & 0x0F;
        minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        ch = b & 0x07;
        minimum = 0x10000;
    } else {
        return {kInvalidBase + b, 1};
    }
    if (available < length)
        return {kInvalidBase + b, 1};
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return {kInvalidBase + b, 1};
        ch = (ch << 6) | (p[i] & 0x3F);
    }
    // Overlong forms and surrogates are refused, and so is a value past 0x10FFFF: F4 90 80 80
    // would give 0x110000, which is kInvalidBase itself.
    if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return {kInvalidBase + b, 1};
    return {ch, length};
}

// Maps one character to one, though the byte length can differ: the three-byte Kelvin sign U+212A
// folds to "k".
char32_t fold(char32_t ch) {
    if (ch < 0x80)
        return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch;
    if (ch >= kInvalidBase)
        return ch;
    return QChar::toLower(ch);
}

bool isWordChar(char32_t ch) {
    if (ch < 0x80)
        return ch == '_' || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') ||
               (ch >= 'A' && ch <= 'Z');
    return ch < kInvalidBase && (QChar::isLetter(ch) || QChar::isDigit(ch));
}

const uchar* bytes(QByteArrayView text) {
    return reinterpret_cast<const uchar*>(text.data());
}

// The character that begins at `pos`.
Decoded charAt(QByteArrayView text, qsizetype pos, Encoding encoding) {
    const uchar* p = bytes(text) + pos;
    if (encoding == Encoding::Latin1)
        return {p[0], 1};
    return decodeUtf8(p, text.size() - pos);
}

// The character that ends at `pos` (pos > 0).
char32_t charBefore(QByteArrayView text, qsizetype pos, Encoding encoding) {
    const uchar* p = bytes(text);
    if (encoding == Encoding::Latin1 || p[pos - 1] < 0x80)
        return p[pos - 1];
    qsizetype start = pos - 1;
    // Steps back at most three bytes, the longest tail a character has, to look for its lead byte.
    while (start > 0 && pos - start < 4 && (p[start] & 0xC0) == 0x80)
        --start;
    const Decoded d = decodeUtf8(p + start, pos - start);
    // The decoded character must end exactly at `pos`. For "A" followed by a stray 0x80 the decode
    // covers only "A", so the stray byte is reported instead.
    if (start + d.length == pos)
        return d.ch;
    return kInvalidBase + p[pos - 1];
}

} // namespace

Pattern::Pattern(const QString& text, SearchOptions options, Encoding encoding)
    : options_(options), encoding_(encoding) {
    // Each early return leaves searchable_ false, and both finders then report nothing.
    if (text.isEmpty() || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return;
    if (options_.matchCase) {
        // toLatin1 would turn such a character into "?", and the search would then find real
        // question marks.
        if (encoding_ == Encoding::Latin1) {
            for (QChar c : text)
                if (c.unicode() > 0xFF)
                    return; // cannot occur in a Latin-1 buffer
        }
        bytes_ = encode(text, encoding_);
    } else {
        for (char32_t ch : text.toUcs4())
            folded_.push_back(fold(ch));
        // Marks the bytes worth decoding. In UTF-8 the bytes 0x80 to 0xBF stay unmarked, so no
        // match begins inside a character.
        for (int b = 0; b < 256; ++b) {
            if (encoding_ == Encoding::Latin1 || b < 0x80)
                startsMatch_[b] = fold(char32_t(b)) == folded_.front();
            else
                startsMatch_[b] = b >= 0xC0; // a lead byte: decoded when met
        }
    }
    searchable_ = true;
}

std::optional<qsizetype> Pattern::matchAt(QByteArrayView text, qsizetype pos,
                                          qsizetype limit) const {
    if (options_.matchCase) {
        if (limit - pos < bytes_.size() ||
            std::memcmp(text.data() + pos, bytes_.constData(), bytes_.size()) != 0)
            return std::nullopt;
        return pos + bytes_.size();
    }
    for (char32_t wanted : folded_) {
        if (pos >= limit)
            return std::nullopt;
        const Decoded d = charAt(text, pos, encoding_);
        // Advances by the buffer's byte length, not the search text's, since the two cases of a
        // letter may differ in size.
        pos += d.length;
        if (pos > limit || fold(d.ch) != wanted)
            return std::nullopt;
    }
    return pos;
}

// Looks only at the neighbours, and the buffer's ends count as boundaries: "cat" in "cat's"
// passes, in "cats" it does not.
bool Pattern::isWholeWord(QByteArrayView text, Range range) const {
    if (!options_.wholeWord)
        return true;
    if (range.start > 0 && isWordChar(charBefore(text, range.start, encoding_)))
        return false;
    return range.end >= text.size() || !isWordChar(charAt(text, range.end, encoding_).ch);
}

std::optional<Range> Pattern::findForward(QByteArrayView text, qsizetype from) const {
    if (!searchable_)
        return std::nullopt;
    from = std::max<qsizetype>(from, 0);
    const qsizetype size = text.size();
    if (options_.matchCase) {
        while (from < size) {
            const qsizetype at = text.indexOf(QByteArrayView(bytes_), from);
            if (at < 0)
                return std::nullopt;
            const Range range{at, at + bytes_.size()};
            if (isWholeWord(text, range))
                return range;
            // Goes on one byte later, not at the range's end, since occurrences may overlap: in
            // "xa a a" the whole-word search for "a a" fails at 1 and succeeds at 3.
            from = at + 1;
        }
        return std::nullopt;
    }
    const uchar* p = bytes(text);
    for (qsizetype pos = from; pos < size; ++pos) {
        if (!startsMatch_[p[pos]])
            continue;
        if (const auto end = matchAt(text, pos, size)) {
            const Range range{pos, *end};
            if (isWholeWord(text, range))
                return range;
        }
    }
    return std::nullopt;
}

std::optional<Range> Pattern::findBackward(QByteArrayView text, qsizetype to) const {
    if (!searchable_)
        return std::nullopt;
    to = std::min(to, text.size());
    if (options_.matchCase) {
        qsizetype from = to - bytes_.size();
        // lastIndexOf counts a negative start from the end of the text, so the loop must stop
        // before passing one.
        while (from >= 0) {
            const qsizetype at = text.lastIndexOf(QByteArrayView(bytes_), from);
            if (at < 0)
                return std::nullopt;
            const Range range{at, at + bytes_.size()};
            if (isWholeWord(text, range))
                return range;
            from = at - 1;
        }
        return std::nullopt;
    }
    const uchar* p = bytes(text);
    for (qsizetype pos = to - 1; pos >= 0; --pos) {
        if (!startsMatch_[p[pos]])
            continue;
        if (const auto end = matchAt(text, pos, to)) {
            const Range range{pos, *end};
            if (isWholeWord(text, range))
                return range;
        }
    }
    return std::nullopt;
}

// With "a1a2", replacing "a" by "bb" from 0 gives count 2, range 0 to 3, replacement "bb1bb" and
// lastEnd 5.
ReplaceAllResult replaceAll(QByteArrayView text, qsizetype from, const Pattern& pattern,
                            QByteArrayView replacement) {
    ReplaceAllResult result;
    auto match = pattern.findForward(text, from);
    if (!match)
        return result;
    result.range = {match->start, match->start};
    while (match) {
        // range.end still marks the previous occurrence's end, so this copies the unchanged text
        // in between, and nothing the first time.
        result.replacement.append(text.sliced(result.range.end, match->start - result.range.end));
        result.replacement.append(replacement);
        result.range.end = match->end;
        ++result.count;
        match = pattern.findForward(text, match->end);
    }
    result.lastEnd = result.range.start + result.replacement.size();
    return result;
}

QByteArray encode(const QString& text, Encoding encoding) {
    return encoding == Encoding::Utf8 ? text.toUtf8() : text.toLatin1();
}

std::optional<int> parseInteger(const QString& text) {
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // "-$1F" gives -31. Only a small "x" is taken, so "0X1F" fails at the "X".
    int base = 10;
    if (i < size && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < size && text[i] == QLatin1Char('0') && text[i + 1] == QLatin1Char('x')) {
        base = 16;
        i += 2;
    }
    if (i == size)
        return std::nullopt;
    // A negative number may reach one further, to -2147483648. Since the value is checked after
    // each digit, the 64-bit product cannot overflow.
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 value = 0;
    for (; i < size; ++i) {
        const char16_t c = text[i].unicode();
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return std::nullopt;
        value = value * base + d;
        if (value > limit)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

} // namespace SearchCore

} // namespace sorvide::docs
