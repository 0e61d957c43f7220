#include "LineAssembler.h"

#include <QByteArrayView>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sorvide::link {

namespace {

// Widens the bytes from p into `to` up to the first CR or LF and returns where
// it stopped (`end` when there is none). `plain` turns false when a byte before
// the stop is a NUL or not ASCII: those characters are then not the line's text.
const char* widenToLineEnd(const char* p, const char* end, char16_t* to, bool& plain) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (; end - p >= 16; p += 16, to += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
        const auto stops = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        const auto odd = static_cast<unsigned>(_mm_movemask_epi8(bytes) |
                                               _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        if (stops != 0) {
            const unsigned before = (1u << std::countr_zero(stops)) - 1;
            plain = plain && (odd & before) == 0;
            return p + std::countr_zero(stops);
        }
        plain = plain && odd == 0;
    }
#endif
    for (; p < end && *p != '\r' && *p != '\n'; ++p, ++to) {
        const auto byte = static_cast<unsigned char>(*p);
        plain = plain && byte != 0 && byte < 0x80;
        *to = byte;
    }
    return p;
}

} // namespace

void LineAssembler::begin(OutputBatch& out) {
    line_.clear();
    line_.reserve(kLineLimit);
    afterCarriageReturn_ = false;
    mark(out, OutputUnit::Kind::LineFeed);
}

void LineAssembler::mark(OutputBatch& out, OutputUnit::Kind kind) {
    out.units.push_back({kind, 0, 0});
}

qsizetype LineAssembler::store(OutputBatch& out, qsizetype used, OutputUnit::Kind kind,
                               const char* tail, qsizetype size, bool widened) {
    qsizetype length = size;
    if (!widened) {
        // Every byte gives at most one character, so the room suffices.
        QString decoded;
        if (line_.isEmpty()) {
            decodeLine(tail, size, decoded);
        } else {
            line_.append(tail, size);
            decodeLine(line_.constData(), line_.size(), decoded);
            line_.resize(0);
        }
        length = decoded.size();
        std::memcpy(out.text.data() + used, decoded.constData(),
                    static_cast<std::size_t>(length) * sizeof(QChar));
    }
    out.units.push_back({kind, used, length});
    return used + length;
}

void LineAssembler::feed(const char* data, qsizetype size, OutputBatch& out) {
    // Room for every byte, and any partial line before them, as one character.
    qsizetype used = out.text.size();
    out.text.resize(used + line_.size() + size);
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        bool plain = true;
        const char* q =
            widenToLineEnd(p, end, reinterpret_cast<char16_t*>(out.text.data()) + used, plain);
        // The characters stand at `used` while nothing else has been stored.
        bool widened = plain && line_.isEmpty();
        if (p < q)
            afterCarriageReturn_ = false;
        // Text up to the limit is kept or stored straight from the read buffer.
        while (line_.size() + (q - p) >= kLineLimit) {
            const qsizetype take = kLineLimit - line_.size();
            mark(out, OutputUnit::Kind::LineFeed);
            const qsizetype before = used;
            used = store(out, used, OutputUnit::Kind::Store, p, take, widened);
            widened = widened && used == before + take;
            p += take;
        }
        if (q == end) {
            line_.append(p, q - p);
            break;
        }
        if (*q == '\r') {
            used = store(out, used, OutputUnit::Kind::Store, p, q - p, widened);
            afterCarriageReturn_ = true;
        } else {
            if (afterCarriageReturn_)
                mark(out, OutputUnit::Kind::LineFeed);
            else
                used = store(out, used, OutputUnit::Kind::StoreLine, p, q - p, widened);
            afterCarriageReturn_ = false;
        }
        p = q + 1;
    }
    if (endsWithPrompt(line_.constData(), line_.size()))
        used = store(out, used, OutputUnit::Kind::Prompt, nullptr, 0, false);
    else
        mark(out, OutputUnit::Kind::NoPrompt);
    out.text.resize(used);
}

void LineAssembler::end(OutputBatch& out) {
    const qsizetype used = out.text.size();
    out.text.resize(used + line_.size());
    out.text.resize(store(out, used, OutputUnit::Kind::Store, nullptr, 0, false));
}

bool LineAssembler::endsWithPrompt(const char* line, qsizetype length) {
    if (length < 2 || line[length - 2] != '>' || line[length - 1] != ' ')
        return false;
    for (qsizetype i = 0; i < length - 2; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return true;
}

void LineAssembler::decodeLine(const char* data, qsizetype size, QString& out) {
    if (size == 0)
        return;
    if (const void* nul = std::memchr(data, 0, size))
        size = static_cast<const char*>(nul) - data;
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(data[i]) < 0x80;
    if (!ascii && QByteArrayView(data, size).isValidUtf8())
        out.append(QString::fromUtf8(data, size));
    else
        out.append(QLatin1StringView(data, size));
}

} // namespace sorvide::link
