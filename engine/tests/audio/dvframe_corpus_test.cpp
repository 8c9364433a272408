// Runs the dvframe fuzz corpus, and a few hostile frames, through the fuzz target: under the
// sanitizers a read outside a frame or an overflow fails the test.
#include "dvframe_fuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

TEST(DvFrameCorpus, EveryInputRunsClean)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DVFRAME_CORPUS)) {
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        dvframefuzz::RunOne(input.data(), input.size());
        ++files;
    }
    EXPECT_GE(files, 6);
}

TEST(DvFrameCorpus, HostileFramesRunClean)
{
    std::mt19937 random(7);
    for (int settings = 0; settings < 64; ++settings)
        for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x50), uint8_t(0x61)}) {
            std::vector<uint8_t> input(12000, fill);
            input[0] = uint8_t(settings);
            dvframefuzz::RunOne(input.data(), input.size());
            for (size_t i = 1; i < input.size(); ++i)
                input[i] = uint8_t(random());
            // Source packs in every place, with counts and rate bits all over.
            for (size_t i = 1; i + 5 < input.size(); i += 77)
                input[i] = 0x50;
            dvframefuzz::RunOne(input.data(), input.size());
        }
}

}  // namespace
