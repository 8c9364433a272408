// Every seed of the reader's fuzz corpora goes through its target cleanly (the asan preset runs
// this under the sanitizers), and the seeds still reach the paths they were made for.
#include "AVIThread.h"
#include "SNDThread.h"
#include "avi_fuzz_targets.h"
#include "board_stub.h"
#include "testroot.h"

#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> Seeds(const char* corpus)
{
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(std::string(AVI_FUZZ_CORPUS) + "/" + corpus))
        files.push_back(e.path());
    return files;
}

std::vector<uint8_t> Load(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AviFuzzCorpus : public win32test::MachineRootTest {
protected:
    void SetUp() override { enginetest::SetBoardAdjustments(1, 0); }
};

TEST_F(AviFuzzCorpus, EverySeedRunsThroughItsTarget)
{
    const struct {
        const char* corpus;
        int (*target)(const uint8_t*, size_t);
    } corpora[] = {{"avi", FuzzAviInput}, {"refavi", FuzzRefAviInput}, {"wave", FuzzWaveInput}};
    for (auto& c : corpora) {
        const auto seeds = Seeds(c.corpus);
        EXPECT_GE(seeds.size(), 5u) << c.corpus;
        for (const auto& seed : seeds) {
            SCOPED_TRACE(seed.filename().string());
            const auto data = Load(seed);
            EXPECT_EQ(c.target(data.data(), data.size()), 0);
        }
    }
}

TEST_F(AviFuzzCorpus, SeedsOpenAsTheirNamesSay)
{
    // A seed that no longer opens would leave the fuzzer at the file's first refusal.
    const struct {
        const char* corpus;
        const char* seed;
        const char* file;
        bool opens;
    } cases[] = {
        {"avi", "ffmpeg_pal_video", "in.avi", true},  {"avi", "ffmpeg_pal_48k", "in.avi", true},
        {"avi", "own_repeats", "in.avi", true},        {"avi", "ffmpeg_pal_48k_list_wraps", "in.avi", true},
        {"refavi", "records_src", "ref.avi", true},
        {"refavi", "source_lists", "ref.avi", true},   {"refavi", "spill_fast_path", "ref.avi", true},
        {"refavi", "list_overrun", "ref.avi", false},  {"refavi", "missing_source", "ref.avi", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const auto data = Load(std::string(AVI_FUZZ_CORPUS) + "/" + c.corpus + "/" + c.seed);
        (c.corpus[0] == 'a' ? FuzzAviInput : FuzzRefAviInput)(data.data(), data.size());
        CAVIThread media;
        EXPECT_EQ(media.OpenAvi((std::string("C:\\fuzz\\") + c.file).c_str(), FALSE) != FALSE, c.opens);
    }
    // The WAVE seeds: what a writer to a pipe, the extensible form and odd chunks give opens.
    const struct {
        const char* seed;
        bool opens;
    } waves[] = {
        {"ffmpeg_48k_list", true}, {"ffmpeg_pipe_44k", true}, {"ffmpeg_4ch_ext", true}, {"sizes_ffffffff", true},
        {"extensible_pcm", true},  {"odd_chunk", true},       {"zero_channels", false}, {"rate_high_bits", false},
        {"short_fmt", false},      {"chunk_past_end", false},
    };
    for (auto& w : waves) {
        SCOPED_TRACE(w.seed);
        const auto data = Load(std::string(AVI_FUZZ_CORPUS) + "/wave/" + w.seed);
        FuzzWaveInput(data.data(), data.size());
        win32test::ScriptedMessageBoxes boxes;
        CSNDThread wave;
        EXPECT_EQ(wave.OpenWave("C:\\fuzz\\in.wav") != FALSE, w.opens);
    }
}

}  // namespace
