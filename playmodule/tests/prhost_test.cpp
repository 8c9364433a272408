// prhost as a user runs it against the board's daemon: it loads the play module from its
// plug-in folder and plays a project of its own through it onto the board's outputs.
#include "readertest.h"

#include <dvworld/monitor.h>
#include <dvworld/tape.h>
#include <dvworld/timecode.h>
#include <dvworld/world.h>
#include "dvtest.h"
#include <kvtxkrnl/testboard.h>
#include <qmcmzdv.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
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

    // The run played in order, each frame once, and prhost's last position is its end; after it
    // the outputs may hold one still. Under the address sanitizer the machine is too slow for
    // real time and the module stops at the first frame it drops: frames of the run in order.
    void ExpectPlayed(const std::vector<int>& run, const std::string& output) const
    {
        std::vector<int> shown = Shown();
#if defined(__SANITIZE_ADDRESS__)
        // What follows the run's last frame shown is the still after play.
        size_t end = 1;
        while (end < shown.size() && shown[end] > shown[end - 1])
            ++end;
        shown.resize(std::min(end, shown.size()));
        ASSERT_FALSE(shown.empty());
        for (int mark : shown)
            EXPECT_TRUE(mark >= run.front() && mark <= run.back() + 1) << mark;
        EXPECT_NE(output.find("position "), std::string::npos) << output;
#else
        if (shown.size() == run.size() + 1)
            shown.pop_back();
        EXPECT_EQ(shown, run);
        EXPECT_NE(output.find("position " + std::to_string(run.back() + 1) + "\n"), std::string::npos) << output;
#endif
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
    std::vector<int> expected;
    for (int i = 0; i < 30; ++i)
        expected.push_back(i);
    ExpectPlayed(expected, run.output);
}

TEST_F(PrHostPlay, ARangeAndARateAreThoseAsked)
{
    const std::string a = MarkedClip("a.avi", 0, 30);
    std::ofstream(root.driveC() + "/project.txt") << "clip " << a << " 0 29\n";
    const win32test::ProgramRun run = win32test::RunTestProgram("prhost play C:\\\\project.txt --range 10 20");
    ASSERT_EQ(run.code, 0) << run.output;
    std::vector<int> expected;
    for (int i = 10; i < 20; ++i)
        expected.push_back(i);
    ExpectPlayed(expected, run.output);
    // Speeds the module refuses, and projects it cannot read, end prhost with a failure.
    std::ofstream(root.driveC() + "/bad.txt") << "clip " << a << " 5 2\n";
    for (const char* command : {"prhost play C:\\\\project.txt --rate 150", "prhost play C:\\\\bad.txt",
                                "prhost play C:\\\\none.txt"}) {
        const win32test::ProgramRun refused = win32test::RunTestProgram(command);
        EXPECT_EQ(refused.code, 1) << command << "\n" << refused.output;
    }
}

// Print to tape: the deck on DV 1 is located to the timecode with its pre-roll, and the board,
// armed by the locate, records the project's frames onto the tape from there, once each and in
// order; FFmpeg reads each recorded frame's mark.
TEST_F(PrHostPlay, PrintRecordsTheProjectOntoTheTapeFromTheTimecode)
{
    std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=0.3\n[DV1]\nDevice=deck\nName=master\n";
    std::filesystem::create_directories(root.driveC() + "/Windows");
    std::ofstream(root.driveC() + "/Windows/sarvico.ini") << "[Tavik]\nInputChannel=16\n";
    const std::string a = MarkedClip("a.avi", 0, 20), b = MarkedClip("b.avi", 20, 20);
    std::ofstream(root.driveC() + "/project.txt") << "clip " << a << " 0 19\nclip " << b << " 20 39\n";
    const win32test::ProgramRun run = win32test::RunTestProgram("prhost print C:\\\\project.txt --at 00:00:10:00");
    ASSERT_EQ(run.code, 0) << run.output;
    std::unique_ptr<dvworld::TapeSource> tape = dvworld::OpenDvFile(dvworld::TapesFolder(root.path()) / "master.dv");
    ASSERT_NE(tape, nullptr);
    std::vector<uint8_t> frame(120000);
    std::vector<int> marks;
    int64_t first = -1;
    for (int64_t p = 0; p < tape->Frames(); ++p) {
        if (!tape->ReadFrame(p, frame.data()))
            continue;
        auto it = markOf.find(dvworld::VideoChecksum(frame.data(), dvworld::Standard::Ntsc));
        if (it == markOf.end())
            continue;
        if (first < 0)
            first = p;
        EXPECT_EQ(p, first + int64_t(marks.size())) << "no hole on the tape";
        marks.push_back(it->second);
        const auto decoded = dvtest::FfmpegDecode(frame.data(), frame.size());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_NEAR(decoded->Y(360, 240), 20 + it->second, 2) << "tape frame " << p;
    }
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(i);
    EXPECT_EQ(marks, expected);
    // The tape starts at 00:00:00:00: the record-in point is its frame 300, where the deck
    // was cued; nothing is recorded before it.
    EXPECT_GE(first, 300);
    EXPECT_NE(run.output.find("located 00:00:10;0"), std::string::npos) << run.output;
}

// A program folder without the codec: prhost there loads the module, whose start says which
// library is missing in a bare box, and every timeline is refused.
TEST_F(PrHostPlay, WithoutTheCodecTheModuleSaysSoAndPlaysNothing)
{
    namespace fs = std::filesystem;
    const fs::path bin = win32test::TestProgramFolder(), program = root.path() + "/program";
    fs::create_directories(program);
    for (const auto& entry : fs::directory_iterator(bin)) {
        std::string name = entry.path().filename().string();
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name != "qmcmzdvx.so" && name != "prhost")
            fs::create_symlink(entry.path(), program / entry.path().filename());
    }
    // The program's own file is the copy: the folder it is in is the program folder.
    fs::copy_file(bin / "prhost", program / "prhost");
    std::ofstream(root.driveC() + "/project.txt") << "clip " << MarkedClip("a.avi", 0, 5) << " 0 4\n";
    std::string output;
    FILE* pipe = ::popen(((program / "prhost").string() + " play C:\\\\project.txt 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
    EXPECT_NE(output.find("the play module does not play here (9)"), std::string::npos) << output;
    std::ifstream log(root.path() + "/messagebox.log");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(log, line))
        lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>{"pm-Sarvico Trelvix.prm\tQMCMZDVX.DLL\t0x00000000"});
    EXPECT_TRUE(Shown().empty());
}

}  // namespace
