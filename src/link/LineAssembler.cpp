/*
 * Cuts a stream of bytes into output units whose texts lie in shared text blocks. begin resets the
 * state, feed scans its bytes in slices of at most kReadSize and closes with the prompt test, and
 * end stores what is left. Between calls line_ holds the raw bytes of the unfinished line, while
 * block_ has room for its characters from partialAt_ on, so the two must change together. Later
 * characters go after the texts already stored, which lets batches share a block that is still
 * being filled.
 */
#include "LineAssembler.h"

#include <QByteArrayView>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace sorvide::link {

namespace {

// Bytes taken at a time by the pass over a read.
constexpr qsizetype kChunk = 32;

// What the pass finds in a chunk, a bit for each byte: the line ends (CR or
// LF), and the bytes that keep a line from being its widened bytes (a NUL, or
// not ASCII).
struct ChunkBits {
    std::uint32_t stops;
    std::uint32_t odd;
};

// Widens the kChunk bytes at p into `to` and finds their line ends and odd
// bytes.
[[gnu::always_inline]] inline ChunkBits widenChunk(const char* p, char16_t* to) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    ChunkBits bits{0, 0};
    for (int half = 0; half < 2; ++half) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * half));
        // Interleaving with zero bytes turns each byte into a 16-bit character on this
        // little-endian processor: 0x41 becomes 0x0041.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * half),
                         _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * half + 8),
                         _mm_unpackhi_epi8(bytes, zero));
        const auto stops = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        // movemask collects the top bit of each byte, which is set exactly for bytes that are not
        // ASCII; the compare adds the NULs.
        const auto odd = static_cast<std::uint32_t>(_mm_movemask_epi8(bytes) |
                                                    _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        // The second half fills bits 16 to 31: a line feed at p[20] is bit 4 of its half and ends
        // up as bit 20.
        bits.stops |= stops << (16 * half);
        bits.odd |= odd << (16 * half);
    }
    return bits;
#else
    ChunkBits bits{0, 0};
    for (int i = 0; i < kChunk; ++i) {
        const auto byte = static_cast<unsigned char>(p[i]);
        to[i] = byte;
        if (byte == '\r' || byte == '\n')
            bits.stops |= std::uint32_t(1) << i;
        if (byte == 0 || byte >= 0x80)
            bits.odd |= std::uint32_t(1) << i;
    }
    return bits;
#endif
}

#ifdef __SSE2__
// widenChunk with AVX2, for processors that have it. Not forced inline: the
// pass that takes it is compiled for AVX2 as well and inlines it there.
[[gnu::target("avx2")]] inline ChunkBits widenChunkWide(const char* p, char16_t* to) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16),
                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
    const __m256i stops = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
                                          _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')));
    const __m256i nul = _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256());
    // The NUL compare gives 0xFF, so after the OR the top bit marks both NULs and bytes from 0x80
    // up, and one movemask is enough.
    return {static_cast<std::uint32_t>(_mm256_movemask_epi8(stops)),
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(bytes, nul)))};
}

// The processor runs AVX2; asked once.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#define SORVIDE_WIDE_PASS [[gnu::target("avx2")]]
#else
// Lets scanWith<true> compile without SSE2. It is not reached there, since kHasAvx2 is false and
// setWideChunks cannot turn the wide pass on.
ChunkBits widenChunkWide(const char* p, char16_t* to) {
    return widenChunk(p, to);
}
constexpr bool kHasAvx2 = false;
#define SORVIDE_WIDE_PASS
#endif

// Must stay below kHasAvx2: within one source file, initialisation at run time follows the order
// of definition.
std::atomic<bool> wideChunksOn{kHasAvx2};

// Whether the bytes are the characters they widen to: no NUL, all ASCII.
bool plainBytes(const char* p, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(p[i]);
        if (byte == 0 || byte >= 0x80)
            return false;
    }
    return true;
}

// Widens bytes known to be plain.
void widen(const char* p, qsizetype size, char16_t* to) {
    for (qsizetype i = 0; i < size; ++i)
        to[i] = static_cast<unsigned char>(p[i]);
}

} // namespace

void LineAssembler::begin(OutputBatch& out) {
    line_.clear();
    // The partial line stays below kLineLimit and a stretch cut by storeStretches reaches it
    // exactly, so appends to line_ fit this room.
    line_.reserve(kLineLimit);
    linePlain_ = true;
    block_.reset();
    partialAt_ = 0;
    afterCarriageReturn_ = false;
    mark(out, OutputUnit::Kind::LineFeed);
}

void LineAssembler::mark(OutputBatch& out, OutputUnit::Kind kind) {
    out.units.push_back({kind, nullptr, 0});
}

// For a plain line nothing is copied: its characters already stand at `at`, and the unit only
// points to them. In both cases line_ is empty and linePlain_ true afterwards.
qsizetype LineAssembler::store(OutputBatch& out, char16_t* text, qsizetype at,
                               OutputUnit::Kind kind, const char* tail, qsizetype size,
                               bool plain) {
    qsizetype length = line_.size() + size;
    if (!plain) {
        // Every byte gives at most one character, so the line's room holds
        // the decoded text.
        QString decoded;
        if (line_.isEmpty()) {
            decodeLine(tail, size, decoded);
        } else {
            // Joining the bytes before decoding keeps a split sequence whole: C3 at the end of one
            // read and A9 at the start of the next give one character.
            line_.append(tail, size);
            decodeLine(line_.constData(), line_.size(), decoded);
        }
        length = decoded.size();
        std::memcpy(text + at, decoded.constData(),
                    static_cast<std::size_t>(length) * sizeof(QChar));
    }
    // resize(0) keeps the room reserved in begin, which clear() would give up.
    if (!line_.isEmpty())
        line_.resize(0);
    linePlain_ = true;
    out.units.push_back({kind, text + at, length});
    return at + length;
}

qsizetype LineAssembler::storeStretches(OutputBatch& out, char16_t* text, qsizetype base,
                                        const char* data, qsizetype from, qsizetype to,
                                        bool& plain) {
    // A line of 70000 bytes gives a LineFeed and a Store of 65536, and the remaining 4464 bytes
    // are left to the caller. After the first round line_ is empty, so later stretches come from
    // data alone.
    while (line_.size() + (to - from) >= kLineLimit) {
        const qsizetype take = kLineLimit - line_.size();
        mark(out, OutputUnit::Kind::LineFeed);
        store(out, text, base + from - line_.size(), OutputUnit::Kind::Store, data + from, take,
              linePlain_ && plainBytes(data + from, take));
        from += take;
        plain = plainBytes(data + from, to - from);
    }
    return from;
}

qsizetype LineAssembler::readSize() const {
    if (!block_)
        return kReadSize;
    // kChunk is kept free because the last chunk is widened in full even when the read ends inside
    // it. With partialAt_ at 200000 and no partial line, the room is 262144 - 200000 - 32 = 62112
    // bytes, which is then the read size.
    const qsizetype room = kTextBlock - partialAt_ - line_.size() - kChunk;
    return room < kReadSize / 8 ? kReadSize : std::min(room, kReadSize);
}

void LineAssembler::feed(const char* data, qsizetype size, OutputBatch& out) {
    out.bytes += size;
    for (qsizetype at = 0; at < size; at += kReadSize)
        scan(data + at, std::min(kReadSize, size - at), out);
    // Only the unfinished line at the end of the piece is tested, so a "> " followed by more
    // output is no prompt. A match means at least two bytes were scanned, so block_ exists.
    if (endsWithPrompt(line_.constData(), line_.size())) {
        holdBlock(out);
        partialAt_ =
            store(out, block_.get(), partialAt_, OutputUnit::Kind::Prompt, nullptr, 0, linePlain_);
    } else {
        mark(out, OutputUnit::Kind::NoPrompt);
    }
}

void LineAssembler::holdBlock(OutputBatch& out) const {
    // Comparing with the last block is enough, as blocks are used one after another. A batch that
    // only finishes a line begun in an earlier one still needs its own share of the block.
    if (out.blocks.empty() || out.blocks.back() != block_)
        out.blocks.push_back(block_);
}

template <bool Wide>
[[gnu::always_inline]] inline void LineAssembler::scanWith(const char* data, qsizetype size,
                                                           OutputBatch& out) {
    // A new block must take the longest partial line, a full read and the overrun of the last
    // chunk.
    static_assert(kTextBlock >= kLineLimit + kReadSize + kChunk);
    // The read's characters follow the partial line's, with room for the
    // last chunk; a block without that room is left for a new one, which the
    // partial line's characters start.
    if (!block_ || kTextBlock - partialAt_ - line_.size() < size + kChunk) {
        // The old block lives on through the batches that hold it. The new one is not zeroed,
        // since characters are written before a unit points to them.
        TextBlock fresh = std::make_shared_for_overwrite<char16_t[]>(kTextBlock);
        // A line that is not plain needs no widening here: store decodes it from line_ into the
        // room that base leaves for it.
        if (linePlain_)
            widen(line_.constData(), line_.size(), fresh.get());
        block_ = std::move(fresh);
        partialAt_ = 0;
    }
    holdBlock(out);
    char16_t* text = block_.get();
    const qsizetype base = partialAt_ + line_.size();
    qsizetype from = 0;    // the first byte of the current segment
    bool oddSince = false; // an odd byte between `from` and the chunk
    for (qsizetype at = 0; at < size; at += kChunk) {
        ChunkBits bits{};
        if (size - at >= kChunk) {
            bits = Wide ? widenChunkWide(data + at, text + base + at)
                        : widenChunk(data + at, text + base + at);
        } else {
            // Loading a whole chunk would read past the end of data. The zero padding would count
            // as odd bytes, so the mask drops it: with 5 bytes left, valid is 31.
            alignas(16) char last[kChunk] = {};
            std::memcpy(last, data + at, static_cast<std::size_t>(size - at));
            bits =
                Wide ? widenChunkWide(last, text + base + at) : widenChunk(last, text + base + at);
            const std::uint32_t valid = (std::uint32_t(1) << (size - at)) - 1;
            bits.stops &= valid;
            bits.odd &= valid;
        }
        std::uint64_t odd = bits.odd;
        // Visits the line ends from the lowest bit up; stops & (stops - 1) clears the one just
        // handled.
        for (std::uint32_t stops = bits.stops; stops != 0; stops &= stops - 1) {
            const int bit = std::countr_zero(stops);
            const qsizetype q = at + bit;
            // With a line end at bit 5, the mask 31 picks the odd bytes before it, and the next
            // line clears bits 0 to 5, leaving those of later segments. The 64-bit shift keeps
            // this defined for bit 31.
            const bool segmentOdd = oddSince || (odd & ((std::uint64_t(1) << bit) - 1)) != 0;
            odd &= ~((std::uint64_t(2) << bit) - 1);
            oddSince = false;
            const qsizetype p = from;
            from = q + 1;
            // For "abc\r\n" the CR stores "abc" and sets the flag; at the LF the segment is empty,
            // the flag survives and only a LineFeed results. In "abc\rd\n" the "d" clears it, so
            // the LF stores "d".
            if (p < q)
                afterCarriageReturn_ = false;
            const bool lineEnd = data[q] == '\n';
            if (line_.isEmpty() && !segmentOdd && q - p < kLineLimit) {
                // The common line: its characters are in place. The unit is
                // filled in where it goes: made aside and copied there, its
                // load would wait for every store of the pass before it.
                OutputUnit& unit = out.units.emplace_back();
                if (!lineEnd) {
                    unit.kind = OutputUnit::Kind::Store;
                } else if (!afterCarriageReturn_) {
                    unit.kind = OutputUnit::Kind::StoreLine;
                } else {
                    afterCarriageReturn_ = false;
                    continue; // a LineFeed unit
                }
                unit.text = text + base + p;
                unit.length = q - p;
                afterCarriageReturn_ = !lineEnd;
                continue;
            }
            bool plain = linePlain_ && !segmentOdd;
            const qsizetype s = storeStretches(out, text, base, data, p, q, plain);
            // Computed after storeStretches, which may have emptied line_. Without a cut this is
            // partialAt_ for the first segment, where the line began.
            const qsizetype lineAt = base + s - line_.size();
            if (!lineEnd) {
                store(out, text, lineAt, OutputUnit::Kind::Store, data + s, q - s, plain);
                afterCarriageReturn_ = true;
            } else {
                if (afterCarriageReturn_)
                    mark(out, OutputUnit::Kind::LineFeed);
                else
                    store(out, text, lineAt, OutputUnit::Kind::StoreLine, data + s, q - s, plain);
                afterCarriageReturn_ = false;
            }
        }
        // Odd bytes after the chunk's last line end belong to a segment that goes on in the next
        // chunk.
        oddSince = oddSince || odd != 0;
    }
    // What follows the last line end is the partial line.
    if (from < size)
        afterCarriageReturn_ = false;
    bool plain = linePlain_ && !oddSince;
    const qsizetype s = storeStretches(out, text, base, data, from, size, plain);
    // Must come before the append, as it subtracts the length line_ had until now.
    partialAt_ = base + s - line_.size();
    line_.append(data + s, size - s);
    linePlain_ = plain;
}

void LineAssembler::scan(const char* data, qsizetype size, OutputBatch& out) {
    if (wideChunksOn.load(std::memory_order_relaxed))
        scanWide(data, size, out);
    else
        scanWith<false>(data, size, out);
}

// scanWith is inlined here, so the whole pass is compiled for AVX2; scan may call it only when the
// switch is on.
SORVIDE_WIDE_PASS void LineAssembler::scanWide(const char* data, qsizetype size, OutputBatch& out) {
    scanWith<true>(data, size, out);
}

void LineAssembler::end(OutputBatch& out) {
    if (!block_) {
        out.units.push_back({OutputUnit::Kind::Store, nullptr, 0});
        return;
    }
    holdBlock(out);
    // Passing false for plain always decodes the remaining bytes, which gives the same characters
    // for a plain line. An empty line still yields a Store unit, of length 0.
    partialAt_ = store(out, block_.get(), partialAt_, OutputUnit::Kind::Store, nullptr, 0, false);
}

bool LineAssembler::wideChunks() {
    return wideChunksOn.load(std::memory_order_relaxed);
}

void LineAssembler::setWideChunks(bool on) {
    // A request to turn it on is ignored where the processor lacks AVX2, as its instructions would
    // fault there.
    wideChunksOn.store(on && kHasAvx2, std::memory_order_relaxed);
}

bool LineAssembler::endsWithPrompt(const char* line, qsizetype length) {
    if (length < 2 || line[length - 2] != '>' || line[length - 1] != ' ')
        return false;
    // "12> " and a bare "> " match, "a> " does not.
    for (qsizetype i = 0; i < length - 2; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return true;
}

void LineAssembler::decodeLine(const char* data, qsizetype size, QString& out) {
    if (size == 0)
        return;
    // The cut comes before the UTF-8 check, so bytes after the NUL cannot make the line fall back
    // to Latin-1.
    if (const void* nul = std::memchr(data, 0, size))
        size = static_cast<const char*>(nul) - data;
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(data[i]) < 0x80;
    // C3 A9 is valid UTF-8 and gives U+00E9; a lone E9 is not, and gives the same character
    // through Latin-1.
    if (!ascii && QByteArrayView(data, size).isValidUtf8())
        out.append(QString::fromUtf8(data, size));
    else
        out.append(QLatin1StringView(data, size));
}

} // namespace sorvide::link
