// Runs a fuzz target without the fuzzer's library: every file named (or in a folder named) is
// given to the target as it is and then in -runs=N mutated forms (bytes flipped, words set to
// edge values, cut short), from a fixed seed so that a crash can be replayed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a progress line per seed, even into a file
    LLVMFuzzerInitialize(&argc, &argv);
    long runs = 0;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::atol(argv[i] + 6);
            continue;
        }
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (auto& e : std::filesystem::directory_iterator(p))
                files.push_back(e.path());
        } else {
            files.push_back(p);
        }
    }
    std::mt19937 rng(12345);
    const uint32_t edges[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 16, 276, 277, 144000, 144008, 260, 261};
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        for (long r = 0; r < runs && !seed.empty(); ++r) {
            std::vector<uint8_t> b = seed;
            const int changes = 1 + static_cast<int>(rng() % 4);
            for (int c = 0; c < changes; ++c) {
                const size_t at = rng() % b.size();
                switch (rng() % 3) {
                case 0:
                    b[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                    break;
                case 1: {
                    const uint32_t v = edges[rng() % (sizeof edges / sizeof edges[0])];
                    for (size_t k = 0; k < 4 && at + k < b.size(); ++k)
                        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
                    break;
                }
                default:
                    b.resize(at + 1);
                    break;
                }
            }
            LLVMFuzzerTestOneInput(b.data(), b.size());
        }
        std::printf("%s: %ld mutations\n", f.filename().c_str(), runs);
    }
    return 0;
}
