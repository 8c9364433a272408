// Files too large for CI (label "large", run by hand): a DV AVI FFmpeg writes past 1 GB goes on
// in a second RIFF that only its extended index lists, and the reader refuses it rather than
// open it short; a capture with audio runs into the 4 GB limit of its one RIFF and keeps whole
// seconds that FFmpeg and the reader count alike.
#include "AVIThread.h"
#include "DvAudio.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "media_board_stub.h"
#include "testroot.h"

#include <win32test/msgbox.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace avitest;

class LargeAvi : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        enginetest::SetBoardAdjustments(1, 0);
        std::filesystem::create_directories(root.driveC() + "/clips");
    }
};

TEST_F(LargeAvi, AnFfmpegFilePastOneGigabyteIsRefusedRatherThanOpenedShort)
{
    const std::string path = root.driveC() + "/clips/long.avi";
    ASSERT_TRUE(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 8050 -c:v dvvideo "
                           "-pix_fmt yuv420p '" + path + "'"));
    std::string count;
    ASSERT_TRUE(RunCommand("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets "
                           "-of csv=p=0 '" + path + "'", &count));
    EXPECT_EQ(std::stol(count), 8050);

    win32test::ScriptedMessageBoxes boxes;
    CAVIThread media;
    EXPECT_FALSE(media.OpenAvi("C:\\clips\\long.avi", FALSE));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "このＡＶＩファイルは扱えません。\n\nC:\\clips\\long.avi");
    std::filesystem::remove(path);
}

// The free capture job run on the test's thread.
class FreeCapture : public CAVIThread {
public:
    void run(const char* name)
    {
        m_strFileName = name;
        CaptureJob();
    }
    LONG taken() const { return m_nFramesTaken; }
};

TEST_F(LargeAvi, ACaptureRunsToTheFourGigabyteLimitAndKeepsWholeSeconds)
{
    // A second of FFmpeg's PAL DV with 48 kHz audio, played by the ring over and over.
    std::string second;
    ASSERT_TRUE(RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                           "sine=frequency=1000:sample_rate=48000 -t 1 -ac 2 -pix_fmt yuv420p -c:v dvvideo "
                           "-c:a pcm_s16le -f dv -",
                           &second));
    constexpr size_t kFrame = 144000;
    ASSERT_EQ(second.size(), 25 * kFrame);
    InitializeCriticalSection(&MediaStopLock);
    ResetDvAudioData();
    ReadDvAudioAdjustments();
    enginetest::ResetBoardCalls();
    const char* base = second.data();
    enginetest::SetCaptureRing([](DWORD p) { return p + 2; },
                               [=](DWORD k) { return const_cast<char*>(base + size_t(k % 25) * kFrame); });
    FreeCapture job;
    job.run("C:\\clips\\big.avi");
    DeleteCriticalSection(&MediaStopLock);
    enginetest::ResetBoardCalls();

    const std::string path = root.driveC() + "/clips/big.avi";
    const uintmax_t size = std::filesystem::file_size(path);
    // A second is 25 frame chunks and 192,008 bytes of audio chunk: the file ends within the last
    // second before 4 GB.
    EXPECT_LE(size, 0xFFFFFFFFull);
    EXPECT_GT(size, 0xFFFFFFFFull - 2 * (25 * (kFrame + 8) + 192008 + 16 * 26));
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        unsigned char head[8];
        ASSERT_EQ(std::fread(head, 1, 8, f), 8u);
        std::fclose(f);
        EXPECT_EQ(std::memcmp(head, "RIFF", 4), 0);
        EXPECT_EQ(uint32_t(head[4] | head[5] << 8 | head[6] << 16 | uint32_t(head[7]) << 24), size - 8);
    }
    CAVIThread reader;
    ASSERT_TRUE(reader.OpenAvi("C:\\clips\\big.avi", FALSE));
    const LONG frames = reader.GetFrameCount();
    EXPECT_EQ(frames % 25, 0);
    EXPECT_LE(frames, job.taken());
    EXPECT_EQ(reader.GetAudioChunkCount(), frames / 25);
    std::vector<BYTE> frame(kFrame);
    for (LONG k : {LONG(0), frames / 2, frames - 1}) {
        ASSERT_TRUE(reader.ReadFrameRaw(k, frame.data()));
        EXPECT_EQ(std::memcmp(frame.data(), base + size_t(k % 25) * kFrame, kFrame), 0) << "frame " << k;
    }
    reader.OpenAvi("", FALSE);
    std::string count;
    ASSERT_TRUE(RunCommand("ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" + path + "'",
                           &count));
    EXPECT_EQ(count, std::to_string(frames) + "\n" + std::to_string(frames / 25) + "\n");
    std::filesystem::remove(path);
}

}  // namespace
