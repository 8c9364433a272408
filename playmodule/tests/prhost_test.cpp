// prhost as a user runs it against the board's daemon: it loads the play module from its
// plug-in folder and plays a project of its own through it onto the board's outputs.
#include "readertest.h"

#include <dvworld/monitor.h>
#include <dvworld/world.h>
#include <kvtxkrnl/testboard.h>
#include <qmcmzdv.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

class PrHostPlay : public win32test::MachineRootTest {
protected:
    PrHostPlay()
    {
        std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=0.3\n";
        std::filesystem::create_directories(root.driveC() + "/clips");
    }
    ~PrHostPlay() override { kvtxkrnl::KillDaemon(); }

    // A DV clip whose flat pictures carry the marks first .. first + count - 1.
    std::string MarkedClip(const std::string& name, int first, int count)
    {
        avitest::AviSpec spec = readertest::Spec(false, count, 1);
        const BITMAPINFOHEADER header = avitest::Yuy2Header(480);
        std::vector<uint8_t> picture(480 * 1440);
        for (int i = 0; i < count; ++i) {
            for (size_t k = 0; k < picture.size(); k += 2)
                picture[k] = uint8_t(20 + first + i), picture[k + 1] = 0x80;
            spec.chunks[size_t(i)].data.assign(120000, 0);
            EXPECT_TRUE(SoftCodecEncodeDV(&header, picture.data(), spec.chunks[size_t(i)].data.data()));
            markOf[dvworld::VideoChecksum(spec.chunks[size_t(i)].data.data(), dvworld::Standard::Ntsc)] = first + i;
        }
        avitest::SaveFile(root.driveC() + "/clips/" + name, readertest::Build(spec));
        return "C:\\clips\\" + name;
    }
    // The marks the monitor showed, each once.
    std::vector<int> Shown() const
    {
        std::vector<int> shown;
        for (const dvworld::MonitorEntry& e : dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path()))) {
            auto it = markOf.find(e.videoChecksum);
            if (it != markOf.end() && (shown.empty() || shown.back() != it->second))
                shown.push_back(it->second);
        }
        return shown;
    }

    std::map<uint32_t, int> markOf;
};

TEST_F(PrHostPlay, ATwoClipProjectPlaysEveryFrameToTheBoard)
{
    const std::string a = MarkedClip("a.avi", 0, 15), b = MarkedClip("b.avi", 15, 15);
    std::ofstream(root.driveC() + "/project.txt") << "clip " << a << " 0 14\nclip " << b << " 15 29\n";
    const win32test::ProgramRun run = win32test::RunTestProgram("prhost play C:\\\\project.txt");
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("playing\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("position 30\n"), std::string::npos) << run.output;
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i)
        expected.push_back(i);
    EXPECT_EQ(Shown(), expected);
}

TEST_F(PrHostPlay, ARangeAndARateAreThoseAsked)
{
    const std::string a = MarkedClip("a.avi", 0, 30);
    std::ofstream(root.driveC() + "/project.txt") << "clip " << a << " 0 29\n";
    const win32test::ProgramRun run = win32test::RunTestProgram("prhost play C:\\\\project.txt --range 10 20");
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("position 20\n"), std::string::npos) << run.output;
    std::vector<int> expected;
    for (int i = 10; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(Shown(), expected);
    // Speeds the module refuses, and projects it cannot read, end prhost with a failure.
    std::ofstream(root.driveC() + "/bad.txt") << "clip " << a << " 5 2\n";
    for (const char* command : {"prhost play C:\\\\project.txt --rate 150", "prhost play C:\\\\bad.txt",
                                "prhost play C:\\\\none.txt"}) {
        const win32test::ProgramRun refused = win32test::RunTestProgram(command);
        EXPECT_EQ(refused.code, 1) << command << "\n" << refused.output;
    }
}

}  // namespace
