// Files too large for CI (label "large", run by hand): a DV AVI FFmpeg writes past 1 GB goes on
// in a second RIFF that only its extended index lists, and the reader refuses it rather than
// open it short.
#include "AVIThread.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "testroot.h"

#include <win32test/msgbox.h>

#include <gtest/gtest.h>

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

}  // namespace
