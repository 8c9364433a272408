// prhost as a user runs it against the board's daemon: a capture from a timecode, located by the
// device control module and recorded by the record module, begins at that timecode.
#include "avi_fixture.h"

#include <dvworld/timecode.h>
#include <kvtxkrnl/testboard.h>
#include <softcodec/dvframe.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <filesystem>
#include <fstream>

namespace {

class PrHost : public win32test::MachineRootTest {
protected:
    ~PrHost() override { kvtxkrnl::KillDaemon(); }
};

TEST_F(PrHost, ACaptureFromATimecodeBeginsAtIt)
{
    // The board with the deck on DV1 playing its generated tape in real time, and the user's
    // saved input: DV 1.
    std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=0.3\n";
    std::filesystem::create_directories(root.driveC() + "/cap");
    std::filesystem::create_directories(root.driveC() + "/Windows");
    std::ofstream(root.driveC() + "/Windows/sarvico.ini") << "[Tavik]\nInputChannel=16\n";
    const win32test::ProgramRun run =
        win32test::RunTestProgram("prhost capture C:\\\\cap\\\\in.avi --in 00:00:05:00 --frames 100");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("result 10"), std::string::npos) << run.output;
    std::string raw;
    ASSERT_TRUE(avitest::RunCommand("ffmpeg -v error -c:v dvvideo -i '" + root.driveC() +
                                        "/cap/in.avi' -map 0:v -c copy -f rawvideo -",
                                    &raw));
    const size_t size = dvworld::FrameBytes(dvworld::Standard::Ntsc);
    ASSERT_EQ(raw.size(), 100 * size);
    const auto first = softcodec::dv::ReadTimecode(reinterpret_cast<const uint8_t*>(raw.data()), dvworld::Standard::Ntsc);
    ASSERT_TRUE(first);
    EXPECT_EQ(dvworld::FrameOfTimecode(*first, dvworld::Standard::Ntsc), 150);
}

}  // namespace
