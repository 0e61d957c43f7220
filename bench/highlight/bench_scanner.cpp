// Scanner throughput on about 10 MB of real Lisp source, against a plain
// byte-table pass over the same bytes in the same process.
#include "LispCorpus.h"
#include "SorvaneScanner.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

using namespace sorvide::highlight;

namespace {

using Clock = std::chrono::steady_clock;

template <typename F> double bestSeconds(int repetitions, F&& pass) {
    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        pass();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Keeps a result alive so the pass is not optimised away.
volatile std::uint64_t sink;

// The baseline: one table lookup per byte, summed. It is a function of its
// own, aligned, so that where its loop lands, and so its speed, does not
// move with the code around it.
[[gnu::noinline, gnu::aligned(64)]] std::uint64_t
tableSum(std::string_view bytes, const std::array<std::uint8_t, 256>& table) {
    std::uint64_t sum = 0;
    for (unsigned char c : bytes) {
        sum += table[c];
    }
    return sum;
}

} // namespace

int main() {
    const LispCorpus corpus = buildLispCorpus(10u << 20);
    if (corpus.bytes.empty()) {
        std::printf("no Lisp sources installed (apt-get install sbcl-source cl-alexandria)\n");
        return 1;
    }
    const std::vector<std::string_view> lines = splitLines(corpus.bytes);
    const double megabytes = double(corpus.bytes.size()) / 1e6;
    std::printf("corpus: %.2f MB, %zu lines, from %s\n", megabytes, lines.size(),
                corpus.origin.c_str());

    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        table[b] = static_cast<std::uint8_t>((b * 7) & 15);
    }
    const auto bytePass = [&] { sink = tableSum(corpus.bytes, table); };

    SorvaneScanner scanner;
    std::uint64_t tokens = 0;
    const auto scanPass = [&] {
        std::uint64_t sum = 0;
        tokens = 0;
        scanner.resetRange();
        for (std::string_view line : lines) {
            for (scanner.setLine(line); !scanner.atLineEnd(); scanner.next()) {
                sum += static_cast<std::uint64_t>(scanner.tokenKind()) + scanner.tokenLength();
                ++tokens;
            }
        }
        sink = sum;
    };

    double scanSeconds = 1e30;
    double byteSeconds = 1e30;
    for (int round = 0; round < 5; ++round) {
        byteSeconds = std::min(byteSeconds, bestSeconds(1, bytePass));
        scanSeconds = std::min(scanSeconds, bestSeconds(1, scanPass));
    }
    std::printf("byte-table pass: %8.1f MB/s\n", megabytes / byteSeconds);
    std::printf("scanner:         %8.1f MB/s (%llu tokens, %.1f ns per token)\n",
                megabytes / scanSeconds, static_cast<unsigned long long>(tokens),
                scanSeconds * 1e9 / double(tokens));
    std::printf("scanner / byte-table pass = %.3f (goal >= 0.25, and >= 250 MB/s)\n",
                byteSeconds / scanSeconds);
    return 0;
}
