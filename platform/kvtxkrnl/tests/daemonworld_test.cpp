// The daemon with the world around its board, as a program of the suite meets it: the driver
// library in this process over the daemon's board in real time, the world built from board.ini
// when the daemon starts (a deck with a generated tape on DV1 unless the file says otherwise),
// changed by the tool while the daemon runs, its monitor's log read from the root.
#include <dvtest.h>  // FFmpeg's decoding of DV frames, of the DV side's tests

#include <dvworld/monitor.h>
#include <dvworld/pictures.h>
#include <dvworld/tape.h>
#include <dvworld/world.h>

#include <kvtx32.h>
#include <kvtxkrnl/kvtxkrnl.h>
#include <kvtxkrnl/testboard.h>

#include <softcodec/dvframe.h>

#include <windows.h>
#include <win32test/msgbox.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace {

using namespace std::chrono;
namespace dv = softcodec::dv;
using dvworld::Standard;

constexpr size_t kPalFrameBytes = 144000;
constexpr auto kDeadline = seconds(60);

class DaemonBoard : public win32test::MachineRootTest
{
protected:
    // A PAL board at real speed; the world is what board.ini leaves to the defaults.
    static constexpr const char* kBoardIni = "[Board]\nStandard=PAL\n[Daemon]\nLinger=0.3\n";

    DaemonBoard() { WriteFile("board.ini", kBoardIni); }
    ~DaemonBoard() override { EXPECT_TRUE(kvtxkrnl::KillDaemon()); }

    void WriteFile(const std::string& name, const std::string& text) { std::ofstream(root.path() + "/" + name) << text; }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(root.path() + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits (boundedly) until the daemon's log holds the text; the log as it was then.
    std::string LogWith(const std::string& text) const
    {
        const auto end = steady_clock::now() + kDeadline;
        std::string log;
        while ((log = ReadFile("kvtxkrnld.log")).find(text) == std::string::npos && steady_clock::now() < end)
            std::this_thread::sleep_for(milliseconds(10));
        return log;
    }
};

// The library attached and the board opened, over the daemon that the open starts.
class DaemonWorld : public DaemonBoard
{
protected:
    void SetUp() override
    {
        root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
        WritePrivateProfileStringA("Tavik", "IrqTest", "0", "sarvico.ini");
        WritePrivateProfileStringA("Tavik", "VideoStandard", "1", "sarvico.ini");
        library = LoadLibraryA("kvtx32.dll");
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(VPOpen(0));
        opened = true;
    }

    void TearDown() override
    {
        if (opened)
            VPClose();
        if (library)
            FreeLibrary(library);
    }

    // Captures `count` frames of DV1 through the ring's handshake; fewer when the reader fell
    // behind by the ring or the board stopped delivering.
    std::vector<std::vector<uint8_t>> Capture(uint32_t count)
    {
        std::vector<std::vector<uint8_t>> frames;
        EXPECT_TRUE(KvtSetInputChannel(16));
        EXPECT_TRUE(KvtBeginCapture());
        EXPECT_TRUE(KvtStartCapture());
        const auto end = steady_clock::now() + kDeadline;
        for (uint32_t next = 0; next < count && steady_clock::now() < end;) {
            const uint32_t captured = KvtGetCapturedFrame();
            if (captured - next >= 32) {
                ADD_FAILURE() << "the reader fell behind at frame " << next;
                break;
            }
            for (; next < captured && next < count; ++next) {
                const auto* frame = static_cast<const uint8_t*>(KvtGetCapturedFrameAddr(next));
                frames.emplace_back(frame, frame + kPalFrameBytes);
                KvtSetCapturedFrame(next + 1);
            }
            std::this_thread::sleep_for(milliseconds(2));
        }
        EXPECT_TRUE(KvtStopCapture());
        EXPECT_TRUE(KvtEndCapture());
        return frames;
    }

    static bool Bars(const std::vector<uint8_t>& frame)
    {
        const std::optional<dvtest::Decoded> picture = dvtest::FfmpegDecode(frame.data(), frame.size());
        return picture && dvtest::ShowsBars(*picture, Standard::Pal);
    }

    win32test::ScriptedMessageBoxes boxes;
    HMODULE library = nullptr;
    bool opened = false;
};

// The deck on DV1 plays its generated tape from 00:00:00:00: a hundred frames in a row, whole
// PAL frames that FFmpeg decodes to the colour bars, their timecodes one after the other.
TEST_F(DaemonWorld, CapturesTheBarsOfTheTapeOnDv1)
{
    const std::vector<std::vector<uint8_t>> frames = Capture(100);
    ASSERT_EQ(frames.size(), 100u);
    int64_t first = -1;
    for (size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE("captured frame " + std::to_string(k));
        const uint8_t* frame = frames[k].data();
        ASSERT_EQ(dv::FrameStandard(frame), Standard::Pal);
        const std::optional<dvworld::Timecode> tc = dv::ReadTimecode(frame, Standard::Pal);
        ASSERT_TRUE(tc);
        const int64_t position = dvworld::FrameOfTimecode(*tc, Standard::Pal);
        if (k == 0)
            first = position;
        ASSERT_EQ(position, first + int64_t(k)) << "frames in tape order, none lost";
        const std::optional<dvtest::Decoded> picture = dvtest::FfmpegDecode(frame, frames[k].size());
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->height, 576);
        EXPECT_TRUE(dvtest::ShowsBars(*picture, Standard::Pal));
    }
    EXPECT_LT(first, 25 * 3600) << "the tape starts at 00:00:00:00";
}

// The frames a program plays reach the monitor on the outputs, whose log in the root shows them
// in order; the tool prints the log's last lines.
TEST_F(DaemonWorld, PlayedFramesAreInTheMonitorLogInOrder)
{
    constexpr uint32_t kCount = 100, kFirst = 100, kAhead = 31;
    std::unique_ptr<dvworld::TapeSource> tape = dvworld::MakeGeneratedTape({.standard = Standard::Pal, .start = {0, 20, 0, 0}});
    std::vector<std::vector<uint8_t>> frames(kCount, std::vector<uint8_t>(kPalFrameBytes));
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_TRUE(tape->ReadFrame(i, frames[i].data()));
        expected.push_back(dvworld::VideoChecksum(frames[i].data(), Standard::Pal));
    }
    auto queue = [&](uint32_t n) {
        std::memcpy(KvtGetPlaybackFrameAddr(n), frames[n - kFirst].data(), kPalFrameBytes);
        KvtSetPlaybackFrame(n + 1);
    };

    KvtSetPlaybackInitialFrame(kFirst);
    ASSERT_TRUE(KvtBeginPlayback());
    uint32_t next = kFirst;
    for (; next < kFirst + 5; ++next)
        queue(next);
    ASSERT_TRUE(KvtStartPlayback());
    const auto end = steady_clock::now() + kDeadline;
    while (KvtGetPlaybackFrame() < kCount) {
        while (next < kFirst + kCount && next - kFirst - KvtGetPlaybackFrame() < kAhead)
            queue(next++);
        ASSERT_LT(steady_clock::now(), end) << "the playback does not move";
        std::this_thread::sleep_for(milliseconds(2));
    }
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());

    const std::vector<dvworld::MonitorEntry> log = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path()));
    std::vector<uint32_t> shown;  // a frame held on the output for some frame periods, once
    for (const dvworld::MonitorEntry& e : log)
        if (shown.empty() || shown.back() != e.videoChecksum)
            shown.push_back(e.videoChecksum);
    const auto at = std::search(shown.begin(), shown.end(), expected.begin(), expected.end());
    ASSERT_NE(at, shown.end()) << "the 100 frames are not in the monitor log in order (" << log.size() << " lines)";
    const auto played = std::find_if(log.begin(), log.end(), [&](const dvworld::MonitorEntry& e) {
        return e.videoChecksum == expected.front();
    });
    ASSERT_NE(played, log.end());
    ASSERT_TRUE(played->timecode());
    EXPECT_EQ(dvworld::FrameOfTimecode(*played->timecode(), Standard::Pal), 20 * 60 * 25);

    win32test::ProgramRun report = win32test::RunTestProgram("kvtxboard monitor 3");
    ASSERT_EQ(report.code, 0) << report.output;
    std::string last;
    for (size_t i = log.size() - std::min<size_t>(3, log.size()); i < log.size(); ++i)
        last += dvworld::FormatMonitorEntry(log[i]) + "\n";
    EXPECT_EQ(report.output, last);
}

// `kvtxboard set` of a world key reaches the running daemon: the deck on DV1 stopped sends no
// more bars, and set playing again it does. A key or value the world does not know is refused
// with its name, and board.ini stays as it was.
TEST_F(DaemonWorld, ToolChangesTheWorldOfTheRunningDaemon)
{
    std::vector<std::vector<uint8_t>> frames = Capture(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_TRUE(Bars(frames.back()));

    win32test::ProgramRun set = win32test::RunTestProgram("kvtxboard set DV1.Transport=stop");
    ASSERT_EQ(set.code, 0) << set.output;
    EXPECT_NE(ReadFile("board.ini").find("Transport=stop"), std::string::npos) << ReadFile("board.ini");
    frames = Capture(5);
    ASSERT_EQ(frames.size(), 5u);
    for (const auto& frame : frames) {
        EXPECT_FALSE(Bars(frame)) << "the stopped deck still plays";
        EXPECT_FALSE(dv::ReadTimecode(frame.data(), Standard::Pal)) << "a stopped deck sends no stream";
    }
    EXPECT_NE(win32test::RunTestProgram("kvtxboard status").output.find("world DV1: deck with generated tape, PAL"), std::string::npos);

    ASSERT_EQ(win32test::RunTestProgram("kvtxboard set dv1.transport=play").code, 0);
    frames = Capture(5);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_TRUE(Bars(frames.back()));

    const std::string before = ReadFile("board.ini");
    struct Bad
    {
        const char* args;
        const char* named;
    } bad[] = {
        {"DV1.Transprt=stop", "DV1.Transprt"},
        {"DV1.Transport=run", "DV1.Transport"},
        {"Analog.Signal1=maybe", "Analog.Signal1"},
        {"Monitor.KeepFrames=0", "Monitor.KeepFrames"},
        {"Clock.Speed=1 DV9.Device=deck", "DV9.Device"},
        {"DV1.Transport=stop Monitor.Colour=1", "Monitor.Colour"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args);
        const win32test::ProgramRun ran = win32test::RunTestProgram(std::string("kvtxboard set ") + b.args);
        EXPECT_NE(ran.code, 0);
        EXPECT_NE(ran.output.find(b.named), std::string::npos) << ran.output;
    }
    EXPECT_EQ(ReadFile("board.ini"), before) << "a refused set wrote the file";
    frames = Capture(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(Bars(frames.back())) << "a refused set changed the world";
}

// What the world cannot build goes to the daemon's log, each problem once: a tape file that is
// not there when the daemon starts, another one when board.ini is read again.
TEST_F(DaemonBoard, ProblemsOfTheWorldGoToTheLog)
{
    WriteFile("board.ini", std::string(kBoardIni) + "[DV1]\nTape=missing.dv\n");
    HANDLE device = CreateFileA(KVTX_DEVICE_NAME, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::string log = LogWith("world: DV1:");
    EXPECT_NE(log.find("missing.dv"), std::string::npos) << log;

    win32test::ProgramRun set = win32test::RunTestProgram("kvtxboard set DV2.Device=deck DV2.Tape=gone.dv");
    EXPECT_EQ(set.code, 0) << set.output;
    log = LogWith("world: DV2:");
    EXPECT_NE(log.find("gone.dv"), std::string::npos) << log;
    size_t dv1 = 0;
    for (size_t at = log.find("world: DV1:"); at != std::string::npos; at = log.find("world: DV1:", at + 1))
        ++dv1;
    EXPECT_EQ(dv1, 1u) << log;
    CloseHandle(device);
}

// The generated tape is of the board's standard: a new standard builds the world again.
TEST_F(DaemonBoard, ANewStandardBuildsTheWorldAgain)
{
    HANDLE device = CreateFileA(KVTX_DEVICE_NAME, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_NE(win32test::RunTestProgram("kvtxboard status").output.find("world DV1: deck with generated tape, PAL"), std::string::npos);
    ASSERT_EQ(win32test::RunTestProgram("kvtxboard set Board.Standard=NTSC").code, 0);
    const std::string status = win32test::RunTestProgram("kvtxboard status").output;
    EXPECT_NE(status.find("world DV1: deck with generated tape, NTSC"), std::string::npos) << status;
    EXPECT_EQ(status.find("world problem"), std::string::npos) << status;
    CloseHandle(device);
}

}  // namespace
