/*
 * Converts between the bytes of a file and the editor's UTF-8 text with a single line break style.
 * On loading, one survey of the bytes counts the line ends and finds the first byte beyond ASCII;
 * those counts choose the style and tell whether anything must be rewritten. On saving, encodeText
 * takes the format that decodeText returned, unifies the line ends, closes the last line and
 * encodes. It may change the encoding in that format, so the caller has to keep the updated value.
 */
#include "TextFormat.h"

#include <QString>
#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <algorithm>

namespace sorvide::docs {

namespace {

// Rewrites every CR LF, LF and CR of text as lineBreak.
QByteArray normalizeLineBreaks(QByteArrayView text, LineBreak lineBreak) {
    QByteArrayView eol = lineBreakBytes(lineBreak);
    QByteArray out;
    // The extra sixteenth is room for LF growing into CR LF: 1600 bytes reserve 1700, enough for
    // 100 added bytes. Beyond that, append simply grows the array.
    out.reserve(text.size() + text.size() / 16);
    const char* p = text.data();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char c = p[i];
        if (c != '\r' && c != '\n')
            continue;
        // The stretch since the last line end is copied in one piece; it is empty between two
        // consecutive breaks.
        out.append(p + start, i - start);
        out.append(eol);
        // A CR with an LF right behind it is one line end, so the LF is skipped; otherwise
        // "a\r\nb" would gain an empty line.
        if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // What follows the last break; the whole text when it has none.
    out.append(p + start, n - start);
    return out;
}

// True when text already uses lineBreak for every line end.
bool usesOnly(QByteArrayView text, LineBreak lineBreak) {
    const char* p = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char c = p[i];
        if (c == '\n') {
            if (lineBreak == LineBreak::Cr)
                return false;
            // For CR LF the LF looks back and the CR below looks ahead, so a lone one of either
            // kind is caught.
            if (lineBreak == LineBreak::CrLf && (i == 0 || p[i - 1] != '\r'))
                return false;
        } else if (c == '\r') {
            bool pair = i + 1 < n && p[i + 1] == '\n';
            if ((lineBreak == LineBreak::Cr && pair) || (lineBreak == LineBreak::Lf) ||
                (lineBreak == LineBreak::CrLf && !pair))
                return false;
        }
    }
    return true;
}

bool endsWithLineBreak(QByteArrayView text) {
    return !text.isEmpty() && (text.back() == '\n' || text.back() == '\r');
}

} // namespace

// The views point at string literals, so they stay valid after the call and their length leaves
// out the terminating null.
QByteArrayView lineBreakBytes(LineBreak lineBreak) {
    switch (lineBreak) {
    case LineBreak::Cr:
        return "\r";
    case LineBreak::Lf:
        return "\n";
    case LineBreak::CrLf:
        break;
    }
    return "\r\n";
}

// Numbers play no part: a single CR among a thousand LFs gives CR LF, and so does a text without
// any line end.
LineBreak detectLineBreak(QByteArrayView bytes) {
    bool cr = bytes.contains('\r');
    bool lf = bytes.contains('\n');
    if (cr && !lf)
        return LineBreak::Cr;
    if (lf && !cr)
        return LineBreak::Lf;
    return LineBreak::CrLf;
}

namespace {

// What one pass over a file's bytes finds: its line ends, and where its first
// byte beyond ASCII stands (-1 when there is none).
struct ByteSurvey {
    qsizetype loneCr = 0;
    qsizetype loneLf = 0;
    qsizetype pairs = 0;
    qsizetype firstHigh = -1;
};

// Whole blocks of 16 bytes go through SSE2 where it is available, the rest byte by byte. Both
// loops must report line ends in ascending order, because lineEnd recognises the second half of a
// pair by the CR it has just seen.
ByteSurvey surveyBytes(QByteArrayView bytes) {
    ByteSurvey survey;
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype pairedLf = -1; // the LF of the last CR LF pair
    // Gets every CR and LF, including the LF of a pair. In "a\r\n\n" the CR at 1 counts a pair and
    // marks 2, the LF at 2 is passed over, and the LF at 3 counts as lone. Looking ahead uses the
    // full length, so a pair split across two blocks is still one pair.
    const auto lineEnd = [&](qsizetype at) {
        if (p[at] == '\r') {
            if (at + 1 < n && p[at + 1] == '\n') {
                ++survey.pairs;
                pairedLf = at + 1;
            } else {
                ++survey.loneCr;
            }
        } else if (at != pairedLf) {
            ++survey.loneLf;
        }
    };
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // The condition keeps each 16-byte load inside the text; the load is the unaligned kind
    // because the bytes may start at any address.
    for (; n - i >= 16; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        auto ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
        // The mask collects the top bit of each byte, which is set exactly for values from 0x80
        // up, so no comparison is needed.
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
        if (high != 0 && survey.firstHigh < 0)
            survey.firstHigh = i + std::countr_zero(high);
        // Each round handles the lowest set bit and then clears it: 10100 in binary gives offset
        // 2, then offset 4.
        for (; ends != 0; ends &= ends - 1)
            lineEnd(i + std::countr_zero(ends));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n')
            lineEnd(i);
        else if (static_cast<unsigned char>(p[i]) >= 0x80 && survey.firstHigh < 0)
            survey.firstHigh = i;
    }
    return survey;
}

// decodeText from one pass over the bytes; `whole`, when given, holds the
// same bytes and is shared rather than copied when they need no change.
DecodedText decode(QByteArrayView fileBytes, const QByteArray* whole) {
    const ByteSurvey survey = surveyBytes(fileBytes);
    // A pair contains both characters, so it counts on both sides; the resulting choice matches
    // detectLineBreak.
    const bool cr = survey.loneCr + survey.pairs > 0;
    const bool lf = survey.loneLf + survey.pairs > 0;
    DecodedText result;
    result.format.lineBreak = cr && !lf   ? LineBreak::Cr
                              : lf && !cr ? LineBreak::Lf
                                          : LineBreak::CrLf;
    // CR LF is also the choice for mixed files, so it needs the check for lone line ends. A text
    // with no line end passes as uniform.
    const bool uniform = result.format.lineBreak == LineBreak::CrLf
                             ? survey.loneCr == 0 && survey.loneLf == 0
                             : !(cr && lf);
    // Everything before the first byte beyond ASCII is valid as it stands.
    if (survey.firstHigh < 0 || fileBytes.sliced(survey.firstHigh).isValidUtf8()) {
        // Plain ASCII ends up here too, since it is the same in both encodings.
        result.format.encoding = TextEncoding::Utf8;
        if (!uniform)
            result.utf8 = normalizeLineBreaks(fileBytes, result.format.lineBreak);
        else
            result.utf8 = whole ? *whole : fileBytes.toByteArray();
        return result;
    }
    result.format.encoding = TextEncoding::Latin1;
    // Every byte is a Latin-1 character, so this cannot fail: 0xE9 becomes U+00E9, stored as the
    // two bytes C3 A9.
    QByteArray utf8 = QString::fromLatin1(fileBytes).toUtf8();
    // CR and LF are the same single bytes before and after the conversion, so the survey of the
    // original still holds here.
    result.utf8 = uniform ? std::move(utf8) : normalizeLineBreaks(utf8, result.format.lineBreak);
    return result;
}

} // namespace

DecodedText decodeText(QByteArrayView fileBytes) {
    return decode(fileBytes, nullptr);
}

DecodedText decodeText(const QByteArray& fileBytes) {
    return decode(fileBytes, &fileBytes);
}

QByteArray encodeText(QByteArrayView utf8, TextFormat& format) {
    QByteArray bytes = usesOnly(utf8, format.lineBreak)
                           ? utf8.toByteArray()
                           : normalizeLineBreaks(utf8, format.lineBreak);
    // Checking for either character is enough, as the line ends are already unified. Empty text
    // gets no break and stays empty.
    if (!bytes.isEmpty() && !endsWithLineBreak(bytes))
        bytes.append(lineBreakBytes(format.lineBreak));
    if (format.encoding == TextEncoding::Latin1) {
        // toLatin1 cannot represent characters above U+00FF, so all are checked first. Those
        // beyond U+FFFF fail as well, because their surrogates are far above 0xFF.
        QString text = QString::fromUtf8(bytes);
        bool fits =
            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        if (fits)
            return text.toLatin1();
        // Reaches the caller through the reference, so a later save with the same format starts
        // from UTF-8.
        format.encoding = TextEncoding::Utf8;
    }
    return bytes;
}

} // namespace sorvide::docs
