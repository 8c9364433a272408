// The raw export of an AVI's in-out range: the bare frames FFmpeg's stream copy gives, nothing
// for out before in, and a disk that fills reports its error with what was written kept.
#include "RawFrameExport.h"

#include "AVIThread.h"
#include "avi_fixture.h"
#include "board_stub.h"

#include <testroot.h>
#include <win32test/files.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;
using avitest::RunCommand;

// Binary mode keeps the bytes unchanged. A file that can't be opened gives an empty result, so
// callers check sizes as well.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes a twelve-frame DV clip for each test, keeps FFmpeg's raw copy of its frames as the
// reference, and opens the same clip in the engine.
class RawFrameExport : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        enginetest::SetBoardAdjustments(1, 0);
        std::filesystem::create_directories(root.driveC() + "/clips");
        const std::string avi = root.driveC() + "/clips/take.avi";
        ASSERT_TRUE(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 12 -c:v dvvideo "
                               "-pix_fmt yuv420p '" + avi + "'"));
        // Stream copy doesn't encode again, so the export can be compared byte for byte.
        ASSERT_TRUE(RunCommand("ffmpeg -v error -y -i '" + avi + "' -map 0:v -c copy -f rawvideo '" + avi + ".raw'"));
        frames = ReadAll(avi + ".raw");
        // Frames cuts the reference at multiples of 144000, which holds only if each frame has
        // that size.
        ASSERT_EQ(frames.size(), 12u * 144000);
        ASSERT_TRUE(engine.OpenAvi("C:\\clips\\take.avi", FALSE));
    }
    // Runs even when an assertion ends a test early, so a disk limit can't carry over into the
    // next one.
    void TearDown() override { win32test::ClearFileFaults(); }
    // Both ends are inclusive: Frames(3, 8) is six frames, bytes 432000 up to 1296000. last must
    // stay below 12.
    Bytes Frames(size_t first, size_t last) const
    {
        return Bytes(frames.begin() + long(first * 144000), frames.begin() + long((last + 1) * 144000));
    }
    Bytes frames;
    CAVIThread engine;
};

TEST_F(RawFrameExport, TheRangesFramesAsFfmpegCopiesThem)
{
    EXPECT_STREQ(CRawFrameExport::TargetPath("C:\\clips\\take.avi"), "C:\\clips\\take.dvs");
    EXPECT_STREQ(CRawFrameExport::TargetPath("ab"), "dvs");
    ASSERT_EQ(CRawFrameExport::Write(engine, "C:\\clips\\take.dvs", 3, 8, 144000), 0u);
    EXPECT_TRUE(ReadAll(root.driveC() + "/clips/take.dvs") == Frames(3, 8));
    ASSERT_EQ(CRawFrameExport::Write(engine, "C:\\clips\\take.dvs", 0, 11, 144000), 0u);
    EXPECT_TRUE(ReadAll(root.driveC() + "/clips/take.dvs") == frames);
    // Out before in: an empty file.
    ASSERT_EQ(CRawFrameExport::Write(engine, "C:\\clips\\take.dvs", 8, 3, 144000), 0u);
    // The target held all twelve frames after the previous write, so a size of zero shows the old
    // content was dropped.
    EXPECT_TRUE(std::filesystem::exists(root.driveC() + "/clips/take.dvs"));
    EXPECT_EQ(std::filesystem::file_size(root.driveC() + "/clips/take.dvs"), 0u);
}

TEST_F(RawFrameExport, AFullDiskOrAMissingFolderIsReported)
{
    // 433000 is three whole frames and part of the fourth, so the limit falls inside a frame.
    win32test::SetDiskFullAfter('C', 3 * 144000 + 1000);
    EXPECT_EQ(CRawFrameExport::Write(engine, "C:\\clips\\take.dvs", 0, 11, 144000), DWORD(ERROR_DISK_FULL));
    // What was written before stays.
    const Bytes kept = ReadAll(root.driveC() + "/clips/take.dvs");
    // At least, not exactly, because part of the fourth frame may remain.
    ASSERT_GE(kept.size(), 3u * 144000);
    EXPECT_TRUE(Bytes(kept.begin(), kept.begin() + 3 * 144000) == Frames(0, 2));
    win32test::ClearFileFaults();
    // With the fault cleared, the error can come only from the folder; any nonzero code passes.
    EXPECT_NE(CRawFrameExport::Write(engine, "C:\\nowhere\\take.dvs", 0, 1, 144000), 0u);
}

}  // namespace
