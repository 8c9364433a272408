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
#include <tuple>

#include <signal.h>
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
    // A board at real speed, of the standard the library programs; the world is what board.ini
    // leaves to the defaults.
    static constexpr const char* kBoardIni = "[Daemon]\nLinger=0.3\n";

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

    // A value of the kernel driver's parameters key.
    static void SetParameter(const char* name, DWORD value)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\KvtxKrnl\\Parameters", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }

    // Waits (boundedly) until the daemon's log holds the text; the log as it was then.
    std::string LogWith(const std::string& text) const { return Until("kvtxkrnld.log", text); }
    // The same for another file of the root.
    std::string Until(const std::string& file, const std::string& text) const
    {
        const auto end = steady_clock::now() + kDeadline;
        std::string contents;
        while ((contents = ReadFile(file)).find(text) == std::string::npos && steady_clock::now() < end)
            std::this_thread::sleep_for(milliseconds(10));
        return contents;
    }
    // Waits (boundedly) until the tool's status holds the text; the status as it was then.
    static std::string StatusWith(const std::string& text)
    {
        const auto end = steady_clock::now() + kDeadline;
        std::string status;
        while ((status = win32test::RunTestProgram("kvtxboard status").output).find(text) == std::string::npos &&
               steady_clock::now() < end)
            std::this_thread::sleep_for(milliseconds(20));
        return status;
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
        WritePrivateProfileStringA("Tavik", "VideoStandard", pal ? "1" : "0", "sarvico.ini");
        Open();
    }
    void Open()
    {
        library = LoadLibraryA("kvtx32.dll");
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(VPOpen(0));
        opened = true;
    }
    void Close()
    {
        if (opened)
            VPClose();
        opened = false;
        if (library)
            FreeLibrary(library);
        library = nullptr;
    }

    void TearDown() override { Close(); }

    size_t FrameBytes() const { return pal ? kPalFrameBytes : 120000; }
    Standard standard() const { return pal ? Standard::Pal : Standard::Ntsc; }

    // Captures `count` frames of the route (DV1 unless told) through the ring's handshake; fewer
    // when the reader fell behind by the ring or the board stopped delivering.
    std::vector<std::vector<uint8_t>> Capture(uint32_t count, DWORD route = 16)
    {
        std::vector<std::vector<uint8_t>> frames;
        EXPECT_TRUE(KvtSetInputChannel(route));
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
                frames.emplace_back(frame, frame + FrameBytes());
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
    bool pal = true;  // the library's "VideoStandard"
};

// The board runs the standard of the library's own settings, whatever board.ini leaves to the
// defaults: its field rate, the frames of the deck on DV1 and of the analog input, the frames
// played to the monitor.
class DaemonStandard : public DaemonWorld, public ::testing::WithParamInterface<Standard>
{
protected:
    DaemonStandard() { pal = GetParam() == Standard::Pal; }
};

TEST_P(DaemonStandard, TheBoardRunsTheStandardOfTheLibrarysSettings)
{
    const char* name = pal ? "PAL" : "NTSC";
    const int height = pal ? 576 : 480;
    std::string status = StatusWith(std::string("world DV1: deck with generated tape, ") + name);
    EXPECT_NE(status.find(std::string("standard: ") + name + " (video decoder 0x08 = 0x"), std::string::npos) << status;
    EXPECT_NE(status.find(std::string("DV side ") + name + "; outputs " + name), std::string::npos) << status;
    EXPECT_EQ(status.find("mismatch"), std::string::npos) << status;

    // The interrupt rate: one a frame of the standard, by the board's own time.
    auto clock = [](const std::string& text) {
        unsigned long long fields = 0;
        double seconds = 0;
        const size_t at = text.find("clock: field ");
        if (at != std::string::npos)
            std::sscanf(text.c_str() + at, "clock: field %llu, %lf s", &fields, &seconds);
        return std::pair{fields, seconds};
    };
    const auto [fields0, time0] = clock(status);
    auto [fields1, time1] = clock(status);
    for (const auto end = steady_clock::now() + kDeadline; time1 < time0 + 0.5 && steady_clock::now() < end;)
        std::tie(fields1, time1) = clock(win32test::RunTestProgram("kvtxboard status").output);
    ASSERT_GE(time1, time0 + 0.5);
    EXPECT_NEAR(double(fields1 - fields0) / (time1 - time0), pal ? 50.0 : 60000.0 / 1001, 3.0);

    for (DWORD route : {DWORD(16), DWORD(0)}) {
        SCOPED_TRACE(route == 16 ? "DV1" : "analog input 1");
        const std::vector<std::vector<uint8_t>> frames = Capture(10, route);
        ASSERT_EQ(frames.size(), 10u);
        for (const auto& frame : frames) {
            ASSERT_EQ(dv::FrameStandard(frame.data()), standard());
            const std::optional<dvtest::Decoded> picture = dvtest::FfmpegDecode(frame.data(), frame.size());
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->width, 720);
            EXPECT_EQ(picture->height, height);
        }
        if (route == 16)
            EXPECT_TRUE(dvtest::ShowsBars(*dvtest::FfmpegDecode(frames.back().data(), frames.back().size()), standard()));
    }

    // Playback to the monitor: the frames as queued, in the standard.
    std::unique_ptr<dvworld::TapeSource> tape = dvworld::MakeGeneratedTape({.standard = standard(), .start = {0, 10, 0, 0}});
    std::vector<uint8_t> frame(FrameBytes());
    std::vector<uint32_t> expected;
    KvtSetPlaybackInitialFrame(0);
    ASSERT_TRUE(KvtBeginPlayback());
    for (uint32_t n = 0; n < 20; ++n) {
        ASSERT_TRUE(tape->ReadFrame(n, frame.data()));
        expected.push_back(dvworld::VideoChecksum(frame.data(), standard()));
        std::memcpy(KvtGetPlaybackFrameAddr(n), frame.data(), frame.size());
        KvtSetPlaybackFrame(n + 1);
    }
    ASSERT_TRUE(KvtStartPlayback());
    const auto end = steady_clock::now() + kDeadline;
    while (KvtGetPlaybackFrame() < 20 && steady_clock::now() < end)
        std::this_thread::sleep_for(milliseconds(5));
    ASSERT_TRUE(KvtStopPlayback());
    ASSERT_TRUE(KvtEndPlayback());
    std::vector<uint32_t> shown;
    for (const dvworld::MonitorEntry& e : dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())))
        if (shown.empty() || shown.back() != e.videoChecksum)
            shown.push_back(e.videoChecksum);
    EXPECT_NE(std::search(shown.begin(), shown.end(), expected.begin(), expected.end()), shown.end());
}

INSTANTIATE_TEST_SUITE_P(Standards, DaemonStandard, ::testing::Values(Standard::Pal, Standard::Ntsc),
                         [](const auto& info) { return std::string(info.param == Standard::Pal ? "Pal" : "Ntsc"); });

// A new "VideoStandard" takes effect once the last program has gone and the daemon with it: the
// next board is brought up in the new standard.
TEST_F(DaemonWorld, ANewVideoStandardTakesEffectWithTheNextDaemon)
{
    EXPECT_NE(StatusWith("standard: PAL (video decoder").find("standard: PAL (video decoder"), std::string::npos);
    ASSERT_TRUE(KvtSetAdjustment(1, 0));
    Close();
    const auto end = steady_clock::now() + kDeadline;
    while (win32test::RunTestProgram("kvtxboard status").output.find("kvtxkrnld is not running") == std::string::npos &&
           steady_clock::now() < end)
        std::this_thread::sleep_for(milliseconds(50));
    pal = false;
    Open();
    const std::string status = StatusWith("world DV1: deck with generated tape, NTSC");
    EXPECT_NE(status.find("standard: NTSC (video decoder 0x08 = 0x"), std::string::npos) << status;
    const std::vector<std::vector<uint8_t>> frames = Capture(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(dv::FrameStandard(frames.back().data()), Standard::Ntsc);
}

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

// An "Allocate" of the NTSC size does not take 32 PAL frames: a PAL library says so with the
// message of a buffer that could not be had and stays without board, and the daemon's log names
// the size; an NTSC library over the same buffer opens the board.
TEST_F(DaemonBoard, AnAllocateTooSmallForTheStandardIsSaidAtStartUp)
{
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
    WritePrivateProfileStringA("Tavik", "IrqTest", "0", "sarvico.ini");
    SetParameter("Allocate", 0x400000);
    for (const char* setting : {"1", "0"}) {
        SCOPED_TRACE(std::string("VideoStandard ") + setting);
        const bool pal = *setting == '1';
        WritePrivateProfileStringA("Tavik", "VideoStandard", setting, "sarvico.ini");
        win32test::ScriptedMessageBoxes boxes;
        HMODULE library = LoadLibraryA("kvtx32.dll");
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(VPOpen(0), pal ? FALSE : TRUE);
        const std::vector<win32test::MessageBoxRecord> shown = boxes.boxes();
        if (pal) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text.rfind("Not enough memory for capture and playback", 0), 0u) << shown[0].text;
        } else {
            EXPECT_TRUE(shown.empty());
            VPClose();
        }
        FreeLibrary(library);
    }
    const std::string log = LogWith("too small for 32 PAL frames");
    EXPECT_NE(log.find("Allocate 0x400000 gives a common buffer of 4194304 bytes, too small for 32 PAL frames"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("too small for 32 NTSC frames"), std::string::npos) << log;
}

// The tool shows the kernel driver's "Status" value, whose bits make the library refuse the
// board, and clears it.
TEST_F(DaemonBoard, TheToolShowsAndClearsTheStatusValue)
{
    EXPECT_NE(win32test::RunTestProgram("kvtxboard status").output.find("registry Status: 0x00000000"), std::string::npos);
    SetParameter("Status", 0x10000);
    EXPECT_NE(win32test::RunTestProgram("kvtxboard status").output.find("registry Status: 0x00010000 (the driver library "
                                                                        "refuses the board"),
              std::string::npos);
    ASSERT_EQ(win32test::RunTestProgram("kvtxboard clear-status").code, 0);
    EXPECT_NE(win32test::RunTestProgram("kvtxboard status").output.find("registry Status: 0x00000000"), std::string::npos);
    EXPECT_EQ(win32test::RunTestProgram("kvtxboard clear-status").code, 0) << "nothing to clear is no error";
}

// A daemon that was stopped (SIGSTOP) answers no request: the tool's stop ends it all the same,
// and the next status finds none running.
TEST_F(DaemonWorld, TheToolEndsADaemonThatDoesNotAnswer)
{
    const std::string status = win32test::RunTestProgram("kvtxboard status").output;
    const size_t at = status.find("kvtxkrnld: ");
    ASSERT_NE(at, std::string::npos) << status;
    const pid_t daemon = pid_t(std::stoll(status.substr(at + 11)));
    Close();
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    const win32test::ProgramRun stop = win32test::RunTestProgram("kvtxboard stop");
    EXPECT_EQ(stop.code, 0) << stop.output;
    EXPECT_NE(StatusWith("kvtxkrnld is not running").find("kvtxkrnld is not running"), std::string::npos);
    // Gone, or a zombie its parent has not reaped yet: it runs no more.
    std::string stat;
    std::ifstream proc("/proc/" + std::to_string(daemon) + "/stat");
    std::getline(proc, stat);
    const size_t name = stat.rfind(')');
    EXPECT_TRUE(stat.empty() || (name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'Z'))
        << stat;
}

// Before the library programs the board, it runs the set-up standard of board.ini, and the
// generated tape is of it: a new set-up standard builds the world again.
TEST_F(DaemonBoard, ANewStandardBuildsTheWorldAgain)
{
    WriteFile("board.ini", std::string(kBoardIni) + "[Board]\nStandard=PAL\n");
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
