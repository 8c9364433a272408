// A DV AVI over a gigabyte as FFmpeg writes it: it goes on in "AVIX" extensions with OpenDML
// indexes, and every frame the reader serves is the frame FFmpeg demuxes, in order.
#include "readertest.h"

#include <cstdio>

namespace {

using namespace readertest;

TEST_F(ReaderTest, AFileOverAGigabyteServesEveryFrameFfmpegDemuxesAcrossItsExtensions)
{
    const int frames = 7700;  // 7700 x 144000 bytes: past 1 GiB
    const std::string path = linux("long.avi");
    ASSERT_TRUE(avitest::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                    "-frames:v " + std::to_string(frames) +
                                    " -shortest -c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -ac 2 '" + path + "'"));
    ASSERT_GT(std::filesystem::file_size(path), 1ull << 30);
    DvAviClipReaderPAL r;
    ASSERT_TRUE(r.Open(windows("long.avi").c_str(), 1));
    EXPECT_TRUE(r.GetVideoStream()->m_bSuperIndexed);
    std::string count;
    ASSERT_TRUE(avitest::RunCommand("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 '" +
                                    path + "'", &count));
    ASSERT_EQ(r.FrameCount(), std::stol(count));
    ASSERT_EQ(r.FrameCount(), frames);

    FILE* p = popen(("ffmpeg -v error -i '" + path + "' -map 0:v -c:v copy -f rawvideo -").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<BYTE> want(144000), got(144000);
    LONG i = 0;
    for (; i < r.FrameCount() && fread(want.data(), 1, want.size(), p) == want.size(); ++i) {
        ASSERT_EQ(r.ReadFrame(i, 0, nullptr), 144000) << i;
        ASSERT_EQ(r.ReadFrame(i, 144000, got.data()), 144000) << i;
        ASSERT_EQ(got, want) << "frame " << i;
    }
    pclose(p);
    EXPECT_EQ(i, frames);
    std::filesystem::remove(path);
}

}  // namespace
