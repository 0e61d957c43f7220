// Stand-in for libFuzzer in ordinary builds: feeds the target a fixed series of
// pseudo-random inputs (plain bytes and bytes drawn from the target's own
// alphabet hint) so that CTest exercises it under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    unsigned long runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    std::mt19937_64 rng(12345);
    // Bytes that matter to the parsers under test come up more often than chance.
    static const char interesting[] = "()\"';#|\\ \t\r\n>0123456789.-+eE,`@&abcxyz\x1a";
    std::vector<uint8_t> buffer;
    for (unsigned long i = 0; i < runs; ++i) {
        size_t size = rng() % (i % 100 == 0 ? 4096 : 128);
        buffer.resize(size);
        bool biased = (i % 2) == 0;
        for (auto& byte : buffer) {
            byte = biased ? static_cast<uint8_t>(interesting[rng() % (sizeof interesting - 1)])
                          : static_cast<uint8_t>(rng());
        }
        LLVMFuzzerTestOneInput(buffer.data(), buffer.size());
    }
    std::printf("%lu inputs run\n", runs);
    return 0;
}
