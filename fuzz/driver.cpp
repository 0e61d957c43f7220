// Stand-in for libFuzzer in ordinary builds: feeds the target every file of
// the seed corpus folders named on the command line, then a fixed series of
// pseudo-random inputs (plain bytes and bytes drawn from an alphabet of the
// bytes the parsers care about), so that CTest exercises it under the
// sanitizers. A number on the command line sets how many random inputs run.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Runs every regular file of the folder in name order; returns how many.
unsigned long RunCorpus(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    return files.size();
}

} // namespace

int main(int argc, char** argv) {
    unsigned long runs = 20000;
    unsigned long seeds = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            seeds += RunCorpus(arg);
        } else if (!arg.empty() && std::isdigit(static_cast<unsigned char>(argv[i][0]))) {
            runs = std::strtoul(argv[i], nullptr, 10);
        } else {
            std::fprintf(stderr, "no corpus folder %s\n", argv[i]);
            return 2;
        }
    }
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
    std::printf("%lu seeds and %lu random inputs run\n", seeds, runs);
    return 0;
}
