// Zun Video as a user starts it: the program on the simulated board (its daemon), seen from
// another process (the shared state block, the driver's callback window), through the files it
// writes and what reaches the board's monitor.
#include "mainwindow.h"

#include <dvworld/dvdevice.h>
#include <dvworld/monitor.h>
#include <dvworld/tape.h>
#include <dvworld/world.h>
#include <kvtxdd_section.h>
#include <softcodec/dvframe.h>

#include <windows.h>

#include <testroot.h>
#include <win32test/programs.h>
#include <child.h>

#include "still_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool OnDisplay()
{
    return std::getenv("ZUNVIDEO_ON_DISPLAY") != nullptr;
}

std::string WindowsPath(const std::string& linux)
{
    std::string w = "Z:" + linux;
    for (char& ch : w)
        if (ch == '/')
            ch = '\\';
    return w;
}

bool Run(const std::string& command, std::string* out = nullptr)
{
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        text.append(buffer, n);
    const int code = pclose(p);
    if (out != nullptr)
        *out = text;
    return code == 0;
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The DV frames of an AVI file as FFmpeg takes them out of it.
std::vector<Bytes> DvFrames(const std::string& avi, size_t frameBytes)
{
    std::vector<Bytes> frames;
    const std::string raw = avi + ".dv";
    if (!Run("ffmpeg -hide_banner -loglevel error -y -i '" + avi + "' -map 0:v -c copy -f rawvideo '" + raw + "'"))
        return frames;
    const Bytes all = ReadBytes(raw);
    for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
        frames.emplace_back(all.begin() + long(at), all.begin() + long(at + frameBytes));
    return frames;
}

long ProbedFrames(const std::string& avi)
{
    std::string out;
    if (!Run("ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 '" +
                 avi + "' 2>/dev/null",
             &out) ||
        out.empty())
        return -1;
    return std::atol(out.c_str());
}

class VideoProgram : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        if (!OnDisplay())
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        WriteBoardIni("");
        // No interrupt test: once the board is up, every open (each peer's, each program's)
        // counts the board's interrupts for a second with the board held, and on a loaded
        // machine the daemon's board now and then falls far enough behind to fail it; the
        // failure's message and the refusal it leaves for the next open are not what these
        // tests look at. The driver's own tests check the interrupt test on a clock they own.
        ASSERT_TRUE(::WritePrivateProfileStringA("Tavik", "IrqTest", "0", "sarvico.ini"));
    }
    void TearDown() override
    {
        if (section != NULL)
            ::UnmapViewOfFile(section);
        if (mapping != NULL)
            ::CloseHandle(mapping);
        for (HANDLE p : processes) {
            ::TerminateProcess(p, 1);
            ::CloseHandle(p);
        }
    }
    void WriteBoardIni(const std::string& more)
    {
        std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=0.3\n" << more;
    }
    void WriteSettings(const std::string& config)
    {
        std::ofstream(root.driveC() + "/Windows/zunvideo.ini") << "[Config]\n" << config;
    }
    HANDLE Start(const std::string& arguments = "")
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string line = "zunvideo.exe" + (arguments.empty() ? std::string() : " " + arguments);
        if (!::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
            return NULL;
        ::CloseHandle(pi.hThread);
        processes.push_back(pi.hProcess);
        return pi.hProcess;
    }
    DWORD WaitExit(HANDLE process)
    {
        EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
        DWORD code = 0;
        ::GetExitCodeProcess(process, &code);
        return code;
    }
    // What another program on the board sees.
    struct Seen {
        bool ok = false;
        int starting = -1, users = -1, released = -1, busy = -1, running = -1, position = -1, request = 0;
        unsigned callback = 0, state = 0, player = 0, input = 0;
    };
    static Seen Peer(const std::string& arguments = "")
    {
        Seen s;
        const win32test::ProgramRun run = win32test::RunTestProgram("zunvideo_peer " + arguments);
        s.ok = std::sscanf(run.output.c_str(),
                           "starting=%d users=%d released=%d callback=%u busy=%d state=%u player=%u running=%d "
                           "position=%d request=%d",
                           &s.starting, &s.users, &s.released, &s.callback, &s.busy, &s.state, &s.player, &s.running,
                           &s.position, &s.request) == 10;
        if (const size_t at = run.output.find("input="); at != std::string::npos)
            s.input = unsigned(std::strtoul(run.output.c_str() + at + 6, nullptr, 10));
        return s;
    }
    static HWND FindProgramWindow() { return capturetest::FindProgramWindow(); }
    // Waits (at the program's pace, at most a minute) until the program holds the board: its
    // window exists, the start-up flag is down and its main window gets the board's interrupts.
    HWND WaitForProgram(HANDLE process)
    {
        HWND w = NULL;
        for (int i = 0; i < 6000 && w == NULL; ++i) {
            w = FindProgramWindow();
            if (w == NULL && ::WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
                return NULL;
        }
        for (int i = 0; i < 600 && w != NULL; ++i) {
            const Seen s = Peer();
            if (s.ok && s.starting == 0 && s.callback != 0)
                return reinterpret_cast<HWND>(static_cast<uintptr_t>(s.callback));
            if (::WaitForSingleObject(process, 100) == WAIT_OBJECT_0)
                return NULL;
        }
        return NULL;
    }
    // Waits (at most two minutes) until a message box with the text was shown.
    bool WaitBox(const std::string& text) const
    {
        for (int i = 0; i < 2400; ++i) {
            if (BoxLog().find(text) != std::string::npos)
                return true;
            ::Sleep(50);
        }
        return false;
    }
    std::string BoxLog() const
    {
        std::ifstream in(root.path() + "/messagebox.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The video checksums of the frames on the board's monitor since the mark, a run of equal
    // ones taken once.
    std::vector<uint32_t> Shown() const
    {
        std::vector<uint32_t> shown;
        const std::vector<dvworld::MonitorEntry> log = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path()));
        for (size_t i = monitorMark; i < log.size(); ++i)
            if (shown.empty() || shown.back() != log[i].videoChecksum)
                shown.push_back(log[i].videoChecksum);
        return shown;
    }
    // What the monitor shows from now on.
    void MarkMonitor() { monitorMark = dvworld::ReadMonitorLog(dvworld::MonitorLogPath(root.path())).size(); }
    size_t monitorMark = 0;
    // Waits until the monitor has shown the frames in order (at most a minute).
    bool WaitShown(const std::vector<uint32_t>& expected) const
    {
        for (int i = 0; i < 1200; ++i) {
            const std::vector<uint32_t> shown = Shown();
            if (std::search(shown.begin(), shown.end(), expected.begin(), expected.end()) != shown.end())
                return true;
            ::Sleep(50);
        }
        return false;
    }
    // A DV AVI written by FFmpeg: frames of a test pattern with a 48 kHz tone.
    // A filter after the pattern (",hue=h=120") makes clips whose frames differ from another's.
    std::string MakeClip(const std::string& name, int frames, bool pal, const std::string& filter = "")
    {
        const std::string clip = root.path() + "/" + name;
        const std::string size = (pal ? "720x576:rate=25" : "720x480:rate=30000/1001") + filter;
        const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + size +
                                 " -f lavfi -i sine=frequency=1000:sample_rate=48000 -frames:v " +
                                 std::to_string(frames) + " -c:v dvvideo -pix_fmt " + (pal ? "yuv420p" : "yuv411p") +
                                 " -c:a pcm_s16le -ac 2 '" + clip + "'";
        EXPECT_EQ(std::system(make.c_str()), 0);
        return clip;
    }
    // Waits (at most a minute) until what the peer sees satisfies the condition.
    template <class Condition>
    static Seen WaitSeen(Condition condition, const std::string& arguments = "")
    {
        Seen s;
        for (int i = 0; i < 600; ++i) {
            s = Peer(arguments);
            if (s.ok && condition(s))
                return s;
            ::Sleep(100);
        }
        return s;
    }
    // Whether the overlay's surface exists and is shown in a window, as its section says.
    bool OverlayShown()
    {
        if (section == NULL) {
            mapping = ::CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, kvtxdd::kSectionBytes,
                                           kvtxdd::kSectionName);
            if (mapping == NULL)
                return false;
            section = static_cast<kvtxdd::SurfaceHeader*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kvtxdd::kSectionBytes));
            if (section == NULL)
                return false;
        }
        return std::atomic_ref<int32_t>(section->pitch).load() != 0 && std::atomic_ref<uint32_t>(section->shown).load() != 0;
    }
    kvtxdd::SurfaceHeader* section = NULL;
    HANDLE mapping = NULL;
    std::vector<HANDLE> processes;
};

TEST_F(VideoProgram, StartsOnTheBoardAndGivesItBackWhenClosed)
{
    // The block lives with the board's daemon: it stays for the peer that looks after the close.
    std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=20\n";
    HANDLE p = Start();
    ASSERT_NE(p, HANDLE(NULL));
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << "the program did not come up: " << BoxLog();
    Seen s = Peer();
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.starting, 0);
    EXPECT_EQ(s.users, 1);
    EXPECT_EQ(s.released, 0);
    EXPECT_EQ(s.callback, static_cast<unsigned>(reinterpret_cast<uintptr_t>(w)));

    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
    s = Peer();
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.users, 0);
    EXPECT_EQ(s.released, 1);
    EXPECT_EQ(s.callback, 0u);
    EXPECT_EQ(BoxLog(), "");
}

// The board handed over to another program and taken back. Leaving the program gives the board
// up: no callback, the overlay closed, the released flag set. Coming back while the other
// program still holds the board waits on timer 2 until it lets the board go, then the overlay,
// the callback and the input come back. When the other program keeps the board the full 50
// ticks, and a job of it runs meanwhile, the program comes back without the overlay and leaves
// the input where the other program put it.
TEST_F(VideoProgram, HandsTheBoardOverAndTakesItBack)
{
    WriteSettings("InputChannel=16\n");
    HANDLE p = Start();
    ASSERT_NE(p, HANDLE(NULL));
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    const unsigned mine = static_cast<unsigned>(reinterpret_cast<uintptr_t>(w));
    for (int i = 0; i < 600 && !OverlayShown(); ++i)
        ::Sleep(100);
    ASSERT_TRUE(OverlayShown());
    EXPECT_EQ(Peer().input, 16u);

    // The program leaves or comes back to the front; the send returns once it handled that.
    auto activate = [&](BOOL active) {
        DWORD_PTR result = 0;
        return ::SendMessageTimeoutA(w, WM_ACTIVATEAPP, active, 0, SMTO_NORMAL, 60000, &result) != 0;
    };
    auto release = [&] {
        ASSERT_TRUE(activate(FALSE));
        const Seen s = WaitSeen([](const Seen& s) { return s.released == 1; });
        EXPECT_EQ(s.released, 1);
        EXPECT_EQ(s.callback, 0u);
        EXPECT_FALSE(OverlayShown());
    };
    // Released; another program takes the board and switches to DV2.
    release();
    ASSERT_TRUE(Peer("set users=2 released=0 input=17").ok);
    // Back while the other program holds it: the program waits.
    ASSERT_TRUE(activate(TRUE));
    ::Sleep(500);
    Seen s = Peer();
    EXPECT_EQ(s.released, 0);
    EXPECT_EQ(s.callback, 0u) << "the board was taken while the other program held it";
    // The other program lets the board go: the program takes it back within its 50 ticks.
    ASSERT_TRUE(Peer("set users=1 released=1").ok);
    s = WaitSeen([&](const Seen& s) { return s.callback == mine; });
    EXPECT_EQ(s.callback, mine);
    EXPECT_EQ(s.released, 0);
    EXPECT_EQ(s.input, 16u) << "the program's input again";
    for (int i = 0; i < 100 && !OverlayShown(); ++i)
        ::Sleep(100);
    EXPECT_TRUE(OverlayShown());

    // Released again; the other program keeps the board past the 50 ticks and starts a job.
    release();
    ASSERT_TRUE(Peer("set users=2 released=0 input=17").ok);
    ASSERT_TRUE(activate(TRUE));
    ASSERT_TRUE(Peer("set busy=1").ok);
    s = WaitSeen([&](const Seen& s) { return s.callback == mine; });
    EXPECT_EQ(s.callback, mine) << "the program came back after the cap";
    EXPECT_EQ(s.input, 17u) << "the input of the other program's job stays";
    EXPECT_EQ(s.released, 0);
    EXPECT_FALSE(OverlayShown());
    ASSERT_TRUE(Peer("set users=1 busy=0").ok);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
}

// While another program of the suite starts (it holds the start-up flag), a second program
// ends without a window, having opened and closed its board connection.
TEST_F(VideoProgram, AStartWhileAnotherProgramStartsEndsSilently)
{
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    HANDLE held = ::CreateEventA(NULL, TRUE, FALSE, "Tavik.Test.VideoHeld");
    HANDLE release = ::CreateEventA(NULL, TRUE, FALSE, "Tavik.Test.VideoRelease");
    std::string line = "zunvideo_peer hold";
    ASSERT_TRUE(::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    ::CloseHandle(pi.hThread);
    processes.push_back(pi.hProcess);
    ASSERT_EQ(::WaitForSingleObject(held, 60000), WAIT_OBJECT_0);

    HANDLE p = Start();
    ASSERT_NE(p, HANDLE(NULL));
    EXPECT_EQ(WaitExit(p), 0u);
    EXPECT_EQ(FindProgramWindow(), HWND(NULL));
    Seen s = Peer();
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.starting, 1) << "the holder's flag is left alone";
    EXPECT_EQ(s.users, 0) << "the second program counted itself nowhere";
    EXPECT_EQ(BoxLog(), "");
    ::SetEvent(release);
    EXPECT_EQ(WaitExit(pi.hProcess), 0u);
    ::CloseHandle(held);
    ::CloseHandle(release);
}

// "/335" takes the editor's request: its file, the frame after the switch (or the in point
// when there is none or it is not a number); an index outside the block's requests takes none.
TEST_F(VideoProgram, AnEditRequestOpensItsFileAtTheSourceFrameOrTheInPoint)
{
    // The block lives with the board's daemon: it stays between the peer that writes the request
    // and the program that takes it.
    std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=20\n";
    const std::string clip = MakeClip("request.avi", 40, false);
    auto tape = dvworld::OpenDvFile(clip);
    ASSERT_TRUE(tape);
    Bytes frame(120000);
    auto checksum = [&](int64_t n) {
        EXPECT_TRUE(tape->ReadFrame(n, frame.data()));
        return dvworld::VideoChecksum(frame.data(), dvworld::Standard::Ntsc);
    };
    const struct {
        const char* arguments;
        int index;
        int64_t shown;
    } cases[] = {
        {"/335 30", 2, 30},
        {"/335 12a", 2, 12},  // not a frame: the in point
        {"/335", 16, -1},     // no such request: nothing opened
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        if (c.index < 16) {
            ASSERT_TRUE(Peer("request " + std::to_string(c.index) + " " + clip + " 12 35").ok);
        } else {
            ASSERT_TRUE(Peer("index 16").ok);
        }
        MarkMonitor();
        HANDLE p = Start(c.arguments);
        HWND w = WaitForProgram(p);
        ASSERT_NE(w, HWND(NULL)) << BoxLog();
        if (c.shown >= 0) {
            EXPECT_TRUE(WaitShown({checksum(c.shown)}));
            const Seen s = Peer("state " + std::to_string(c.index));
            EXPECT_EQ(s.request, int(reinterpret_cast<uintptr_t>(w))) << "the request is this program's";
        } else {
            EXPECT_TRUE(Shown().empty() || Shown().size() < 2);
        }
        ::PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitExit(p), 0u);
    }
}

// A free capture from the deck on DV1 into automatic names: 250 frames (the limit) in
// Clip0001.avi that FFmpeg reads, each the tape's frame of its timecode byte for byte.
TEST_F(VideoProgram, CapturesTheDeckIntoANumberedFileUpToTheLimit)
{
    WriteBoardIni("[DV1]\nTransport=play\n");
    WriteSettings("CreateNewFileName=1\nOpenDir=C:\\\nInputChannel=16\nEnableCapEndFrame=1\nCaptureEndFrame=250\n"
                  "WindowWidth=760\nWindowHeight=700\n");
    HANDLE p = Start();
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    // The board runs on real time: the program's writer keeps up with a real board, which is
    // what it is made for (a faster board outran it on a loaded machine and the capture stopped
    // with the slow-disk notice, as it must).
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32777, 0));
    // The job's report at its end.
    const std::string avi = root.driveC() + "/Clip0001.avi";
    bool done = false;
    for (int i = 0; i < 2400 && !done; ++i) {
        ::Sleep(50);
        done = BoxLog().find("[Frame : 250] captured") != std::string::npos;
    }
    ASSERT_TRUE(done) << "no capture of 250 frames: " << BoxLog();
    EXPECT_EQ(ProbedFrames(avi), 250);

    const std::vector<Bytes> frames = DvFrames(avi, 120000);
    ASSERT_EQ(frames.size(), 250u);
    const dvworld::Standard standard = dvworld::Standard::Ntsc;
    // The deck's tape: the world's generated one, counted as its frames' timecodes are.
    dvworld::GeneratedTapeSettings settings;
    settings.standard = standard;
    const auto firstTimecode = softcodec::dv::ReadTimecode(frames[0].data(), standard);
    ASSERT_TRUE(firstTimecode);
    settings.dropFrame = firstTimecode->dropFrame;
    auto tape = dvworld::MakeGeneratedTape(settings);
    Bytes sent(120000);
    int64_t first = -1;
    for (size_t k = 0; k < frames.size(); ++k) {
        const auto tc = softcodec::dv::ReadTimecode(frames[k].data(), standard);
        ASSERT_TRUE(tc) << "frame " << k;
        const int64_t position = dvworld::FrameOfTimecode(*tc, standard);
        if (k == 0)
            first = position;
        ASSERT_EQ(position, first + int64_t(k)) << "frame " << k;
        ASSERT_TRUE(tape->ReadFrame(position, sent.data()));
        dvworld::WriteTrackNumbers(sent.data(), standard, dvworld::TrackOfFrame(position, dvworld::DvFormat::Sp, standard));
        size_t differ = 0, firstDiffer = 0;
        for (size_t i = 0; i < sent.size(); ++i)
            if (frames[k][i] != sent[i] && differ++ == 0)
                firstDiffer = i;
        ASSERT_EQ(differ, 0u) << "frame " << k << " from byte " << firstDiffer;
    }
    EXPECT_EQ(BoxLog(), "Zun Video\tTotal Time : 00:00:08:10 [Frame : 250] captured\t0x00000000\n");
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
}

// A DV AVI of FFmpeg's named on the command line plays to the board's monitor, every frame in
// order.
TEST_F(VideoProgram, AFileNamedOnTheCommandLinePlaysToTheMonitor)
{
    const std::string clip = MakeClip("play.avi", 45, false);
    auto source = dvworld::OpenDvFile(clip);
    ASSERT_TRUE(source);
    std::vector<uint32_t> expected;
    Bytes frame(120000);
    for (int64_t n = 0; n < 45; ++n) {
        ASSERT_TRUE(source->ReadFrame(n, frame.data()));
        expected.push_back(dvworld::VideoChecksum(frame.data(), dvworld::Standard::Ntsc));
    }
    WriteSettings("WindowWidth=760\nWindowHeight=700\n");
    HANDLE p = Start(WindowsPath(clip));
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(WaitShown({expected[0]})) << "the first frame is shown";
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32779, 0));
    EXPECT_TRUE(WaitShown(expected)) << "every frame in order";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
    EXPECT_EQ(BoxLog(), "");
}

// Ctrl+B's command on a file shown at its last frame: the still is that frame (the dialog
// decodes the DV frames the view hands over), at the full size and then at the reduced one.
TEST_F(VideoProgram, StillsOfTheShownFilesLastFrame)
{
    const std::string clip = root.path() + "/box.avi";
    ASSERT_EQ(stilltest::MakeMovingBoxClip(clip, false, 20), 0);
    ::CreateDirectoryA("C:\\Stills", NULL);
    WriteSettings("StillCapOpenDir=C:\\Stills\nStillCapFileType=4\n");
    HANDLE p = Start(WindowsPath(clip));
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32787, 0));  // the last frame
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32884, 0));
    HWND dialog = NULL;
    for (int i = 0; i < 600 && dialog == NULL; ++i)
        for (const char* caption : {"Save as still image", "静止画保存"})
            if (dialog == NULL && (dialog = ::FindWindowA(NULL, caption)) == NULL)
                ::Sleep(50);
    ASSERT_NE(dialog, HWND(NULL)) << BoxLog();
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const std::string stills = root.driveC() + "/Stills/";
    const std::vector<unsigned char> still = stilltest::StillPixels(stills + "Clip0001.tif", 720, 480);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1018, BN_CLICKED), 0);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const std::vector<unsigned char> reduced = stilltest::StillPixels(stills + "Clip0002.tif", 640, 480);
    EXPECT_EQ(reduced.size(), size_t(640) * 480 * 3);
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);

    const double toLast = stilltest::MeanDifference(still, stilltest::ClipFramePixels(clip, 19, 720, 480));
    const double toBefore = stilltest::MeanDifference(still, stilltest::ClipFramePixels(clip, 18, 720, 480));
    EXPECT_LT(toLast, 4.0) << toBefore;
    EXPECT_LT(toLast * 2, toBefore) << toLast;
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
}

// What the peer prints of the deck and of the clip sent back.
struct DeckSeen {
    int deck = -1;
    unsigned track = 0;
    int in = 0, out = 0;
    unsigned sender = 0;
    std::string path;
};

DeckSeen PeerDeck(const std::string& arguments = "")
{
    DeckSeen d;
    const win32test::ProgramRun run = win32test::RunTestProgram("zunvideo_peer " + arguments);
    const size_t at = run.output.find("deck=");
    if (at == std::string::npos)
        return d;
    std::sscanf(run.output.c_str() + at, "deck=%d track=%u returned=%d,%d,%u", &d.deck, &d.track, &d.in, &d.out,
                &d.sender);
    if (const size_t p = run.output.find("path=", at); p != std::string::npos) {
        d.path = run.output.substr(p + 5);
        while (!d.path.empty() && (d.path.back() == '\n' || d.path.back() == '\r'))
            d.path.pop_back();
    }
    return d;
}

// A key as the keyboard gives it to the program's window: through its accelerators.
void PressKey(HWND w, UINT key)
{
    ::PostMessageA(w, WM_KEYDOWN, key, 1);
    ::PostMessageA(w, WM_KEYUP, key, 0xC0000001);
}

// A main window standing in for the editor's, in a process of its own that runs a copy of the
// peer named as the program is (the editor's "zunedit" unless told otherwise): it counts the
// 32765 (lParam 0) it gets in a log. Closed when it goes.
class EditorWindow {
public:
    explicit EditorWindow(const std::string& root, const std::string& program = "zunedit")
        : log_(root + "/" + program + "-told.log")
    {
        const std::filesystem::path folder = std::filesystem::path(root) / ("programs-" + program);
        std::filesystem::create_directories(folder);
        const std::filesystem::path copy = folder / program;
        std::filesystem::copy_file(win32test::TestProgramFolder() + "/zunvideo_peer", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(log_);
        child_ = std::make_unique<win32test::ChildProgram>(
            std::filesystem::relative(copy, win32test::TestProgramFolder()).string(), std::vector<std::string>{"editor", log_},
            win32test::ChildProgram::kPipeOutput);
        unsigned h = 0;
        if (child_->started() && std::sscanf(child_->readLine().c_str(), "hwnd %u", &h) == 1)
            hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(h));
    }
    ~EditorWindow()
    {
        if (hwnd != NULL && ::PostMessageA(hwnd, WM_CLOSE, 0, 0))
            child_->wait();
    }
    // The times it was told so far (also after it went: by its log).
    int Told() const { return Told(log_); }
    static int Told(const std::string& log)
    {
        std::ifstream in(log);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }
    const std::string& Log() const { return log_; }
    // Waits (at most 30 s) until it was told n times.
    bool WaitTold(int n) const
    {
        for (int i = 0; i < 600 && Told() < n; ++i)
            ::Sleep(50);
        return Told() >= n;
    }
    unsigned Handle() const { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)); }

    HWND hwnd = NULL;

private:
    std::string log_;
    std::unique_ptr<win32test::ChildProgram> child_;
};

struct Points {
    int in = -1, out = -1, done = -1;
};

Points RequestPoints(int index)
{
    Points p;
    const win32test::ProgramRun run = win32test::RunTestProgram("zunvideo_peer state " + std::to_string(index));
    if (const size_t at = run.output.find("points="); at != std::string::npos)
        std::sscanf(run.output.c_str() + at, "points=%d,%d,%d", &p.in, &p.out, &p.done);
    return p;
}

// The program activated again after it gave the board to the editor: it takes the board back
// and shows its file again (waits at most a minute).
void Reactivate(HWND w)
{
    ::PostMessageA(w, WM_ACTIVATEAPP, TRUE, 0);
    for (int i = 0; i < 600; ++i) {
        const win32test::ProgramRun run = win32test::RunTestProgram("zunvideo_peer");
        if (run.output.find("released=0") != std::string::npos)
            return;
        ::Sleep(100);
    }
}

// F2, F3 and F1 on the deck of DV1: it plays (its track number runs), pauses (it stands) and
// stops, as the board's world reports it.
TEST_F(VideoProgram, TheFunctionKeysDriveTheDeck)
{
    WriteBoardIni("[Clock]\nSpeed=4\n[DV1]\nTransport=stop\n");
    WriteSettings("InputChannel=16\n");
    HANDLE p = Start();
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_EQ(PeerDeck().deck, 2);
    auto waitDeck = [&](auto condition) {
        DeckSeen d;
        for (int i = 0; i < 300; ++i) {
            d = PeerDeck();
            if (condition(d))
                return d;
            ::Sleep(100);
        }
        return d;
    };
    PressKey(w, VK_F2);
    const DeckSeen playing = waitDeck([](const DeckSeen& d) { return d.deck == 7; });
    ASSERT_EQ(playing.deck, 7);
    const DeckSeen later = waitDeck([&](const DeckSeen& d) { return d.track > playing.track + 24; });
    EXPECT_GT(later.track, playing.track + 24) << "the tape runs";
    PressKey(w, VK_F3);
    const DeckSeen paused = waitDeck([](const DeckSeen& d) { return d.deck == 10; });
    ASSERT_EQ(paused.deck, 10);
    // Paused, the tape stands: two looks a moment apart see the same track.
    DeckSeen a = PeerDeck(), b = PeerDeck();
    for (int i = 0; i < 50 && a.track != b.track; ++i) {
        a = b;
        b = PeerDeck();
    }
    EXPECT_EQ(a.track, b.track);
    PressKey(w, VK_F1);
    EXPECT_EQ(waitDeck([](const DeckSeen& d) { return d.deck == 2; }).deck, 2);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
    EXPECT_EQ(BoxLog(), "");
}

// Sends the points (32823) until the program has given the board up after them: taken back
// just now, it may not have its file open again yet (at most a minute).
bool SendPointsUntilReleased(HWND w)
{
    for (int i = 0; i < 120; ++i) {
        ::PostMessageA(w, WM_COMMAND, 32823, 0);
        ::Sleep(250);
        if (win32test::RunTestProgram("zunvideo_peer").output.find("released=1") != std::string::npos)
            return true;
    }
    return false;
}

// Started by hand on a file, with an editor on the board: Ctrl+I and Ctrl+O mark two frames and
// Ctrl+S gives them to the editor as a loose clip from this program, and tells the editor's
// window. A window of another program at the handle, and a window that is gone, are not told.
TEST_F(VideoProgram, ThePointsGoToTheEditorAsALooseClip)
{
    const std::string clip = MakeClip("points.avi", 30, false);
    auto editor = std::make_unique<EditorWindow>(root.path());
    ASSERT_NE(editor->hwnd, HWND(NULL));
    HANDLE p = Start(WindowsPath(clip));
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(Peer("set editor=" + std::to_string(editor->Handle())).ok);
    // Frame 3 in, frame 7 out.
    for (int i = 0; i < 3; ++i)
        ::PostMessageA(w, WM_COMMAND, 32782, 0);
    ::PostMessageA(w, WM_COMMAND, 32821, 0);
    for (int i = 0; i < 4; ++i)
        ::PostMessageA(w, WM_COMMAND, 32782, 0);
    ::PostMessageA(w, WM_COMMAND, 32822, 0);
    ::PostMessageA(w, WM_COMMAND, 32823, 0);
    ASSERT_TRUE(editor->WaitTold(1));
    const DeckSeen d = PeerDeck();
    EXPECT_EQ(d.in, 3);
    EXPECT_EQ(d.out, 7);
    EXPECT_EQ(d.sender, static_cast<unsigned>(reinterpret_cast<uintptr_t>(w)));
    EXPECT_EQ(d.path, WindowsPath(clip));
    // The handle names a live window of another program (a handle left in the block, since
    // reused): that window is not told.
    EditorWindow other(root.path(), "zunvideo");
    ASSERT_NE(other.hwnd, HWND(NULL));
    ASSERT_TRUE(Peer("set editor=" + std::to_string(other.Handle())).ok);
    // Each time, the points are sent in full: the program gives the board up after them.
    Reactivate(w);
    EXPECT_TRUE(SendPointsUntilReleased(w));
    // The editor's window is gone: nobody is told.
    ASSERT_TRUE(Peer("set editor=" + std::to_string(editor->Handle())).ok);
    const std::string log = editor->Log();
    editor.reset();
    Reactivate(w);
    EXPECT_TRUE(SendPointsUntilReleased(w));
    EXPECT_EQ(EditorWindow::Told(log), 1);
    EXPECT_EQ(other.Told(), 0) << "another program's window";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
    EXPECT_EQ(BoxLog(), "");
}

// Started by the editor with "/335": the points go into the request it holds (done 1) and its
// owner is told; the editor's own 32765 moves the program's points; once the editor took the
// request back the points go as a loose clip.
TEST_F(VideoProgram, ThePointsGoIntoTheEditRequest)
{
    std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=20\n";
    const std::string clip = MakeClip("request.avi", 40, false);
    EditorWindow editor(root.path());
    ASSERT_NE(editor.hwnd, HWND(NULL));
    ASSERT_TRUE(Peer("request 4 " + clip + " 12 35 " + std::to_string(editor.Handle())).ok);
    HANDLE p = Start("/335 20");
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(Peer("set editor=" + std::to_string(editor.Handle())).ok);
    // The program takes the request once it has opened its clip, a moment after its window.
    const int mine = int(reinterpret_cast<uintptr_t>(w));
    for (int i = 0; i < 600 && Peer("state 4").request != mine; ++i)
        ::Sleep(50);
    ASSERT_EQ(Peer("state 4").request, mine);
    // At 20: in; two frames on: out; then the message.
    ::PostMessageA(w, WM_COMMAND, 32821, 0);
    ::PostMessageA(w, WM_COMMAND, 32782, 0);
    ::PostMessageA(w, WM_COMMAND, 32782, 0);
    ::PostMessageA(w, WM_COMMAND, 32822, 0);
    ::PostMessageA(w, WM_COMMAND, 32823, 0);
    ASSERT_TRUE(editor.WaitTold(1));
    Points points = RequestPoints(4);
    EXPECT_EQ(points.in, 20);
    EXPECT_EQ(points.out, 22);
    EXPECT_EQ(points.done, 1);
    EXPECT_EQ(PeerDeck().path, "") << "no loose clip";
    // The editor moves the points and tells the program; sent again, the program's points are those.
    ASSERT_TRUE(Peer("points 4 5 9").ok);
    Reactivate(w);
    ::PostMessageA(w, WM_COMMAND, 32765, 0);
    ::PostMessageA(w, WM_COMMAND, 32823, 0);
    ASSERT_TRUE(editor.WaitTold(2));
    points = RequestPoints(4);
    EXPECT_EQ(points.in, 5);
    EXPECT_EQ(points.out, 9);
    // The editor took the request back: a loose clip with the same points.
    ASSERT_TRUE(Peer("request 4 " + clip + " 0 0").ok);
    Reactivate(w);
    ::PostMessageA(w, WM_COMMAND, 32823, 0);
    ASSERT_TRUE(editor.WaitTold(3));
    const DeckSeen loose = PeerDeck();
    EXPECT_EQ(loose.path, WindowsPath(clip));
    EXPECT_EQ(loose.in, 5);
    EXPECT_EQ(loose.out, 9);
    EXPECT_EQ(loose.sender, static_cast<unsigned>(reinterpret_cast<uintptr_t>(w)));
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
}


// The profile's batch list on the deck of DV1: after the overwrite question (a single capture's
// guard, answered yes) the document's file holds exactly the listed tape frames in list order,
// byte for byte the world's tape; the slot with one key adds nothing.
TEST_F(VideoProgram, ABatchListCapturesItsRangesIntoTheDocumentsFile)
{
    WriteBoardIni("[DV1]\nTransport=stop\n");
    const std::string clip = MakeClip("batch.avi", 5, false);
    std::ofstream(root.driveC() + "/Windows/zunvideo.ini")
        << "[Config]\nInputChannel=16\nWindowWidth=760\nWindowHeight=700\n"
        << "[Bach Capture]\nCap0_in=300\nCap0_out=309\nCap1_in=600\nCap1_out=604\nCap3_in=450\nCap3_out=457\n"
        << "Cap4_in=1000\n";
    HANDLE p = Start(WindowsPath(clip));
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32811, 0));
    ASSERT_TRUE(WaitBox("] captured")) << BoxLog();
    EXPECT_NE(BoxLog().find("Overwrite existing file?"), std::string::npos) << "the overwrite question: " << BoxLog();
    EXPECT_EQ(ProbedFrames(clip), 23);
    const std::vector<Bytes> frames = DvFrames(clip, 120000);
    ASSERT_EQ(frames.size(), 23u);
    std::vector<int64_t> expected;
    for (int64_t f = 300; f <= 309; ++f)
        expected.push_back(f);
    for (int64_t f = 600; f <= 604; ++f)
        expected.push_back(f);
    for (int64_t f = 450; f <= 457; ++f)
        expected.push_back(f);
    const dvworld::Standard standard = dvworld::Standard::Ntsc;
    dvworld::GeneratedTapeSettings settings;
    settings.standard = standard;
    const auto firstTimecode = softcodec::dv::ReadTimecode(frames[0].data(), standard);
    ASSERT_TRUE(firstTimecode);
    settings.dropFrame = firstTimecode->dropFrame;
    auto tape = dvworld::MakeGeneratedTape(settings);
    Bytes sent(120000);
    for (size_t k = 0; k < frames.size(); ++k) {
        const auto tc = softcodec::dv::ReadTimecode(frames[k].data(), standard);
        ASSERT_TRUE(tc) << "frame " << k;
        ASSERT_EQ(dvworld::FrameOfTimecode(*tc, standard), expected[k]) << "frame " << k;
        ASSERT_TRUE(tape->ReadFrame(expected[k], sent.data()));
        dvworld::WriteTrackNumbers(sent.data(), standard,
                                   dvworld::TrackOfFrame(expected[k], dvworld::DvFormat::Sp, standard));
        EXPECT_TRUE(frames[k] == sent) << "frame " << k;
    }
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
}


// The profile's multi-AVI list: switched on, the list's clips play as one (the second from its
// in point; a slot past 254 is never read); switched off, the document's file is back at its
// first frame.
TEST_F(VideoProgram, TheMultiAviListPlaysItsClipsAsOneAndGivesTheDocumentBack)
{
    const std::string doc = MakeClip("doc.avi", 10, false);
    const std::string a = MakeClip("a.avi", 8, false, ",hue=h=120");
    const std::string b = MakeClip("b.avi", 12, false, ",hue=h=240");
    auto checksums = [](const std::string& path, int64_t from, int64_t to) {
        std::vector<uint32_t> out;
        auto file = dvworld::OpenDvFile(path);
        Bytes frame(120000);
        for (int64_t n = from; file && n <= to; ++n)
            if (file->ReadFrame(n, frame.data()))
                out.push_back(dvworld::VideoChecksum(frame.data(), dvworld::Standard::Ntsc));
        return out;
    };
    std::ofstream(root.driveC() + "/Windows/zunvideo.ini")
        << "[Config]\nWindowWidth=760\nWindowHeight=700\n[MPF]\nFile0=" << WindowsPath(a) << "\nFile7="
        << WindowsPath(b) << "\nFile7_in=4\nFile255=" << WindowsPath(doc) << "\n";
    HANDLE p = Start(WindowsPath(doc));
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(WaitShown({checksums(doc, 0, 0)}));
    MarkMonitor();
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32810, 0));
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32779, 0));
    std::vector<uint32_t> expected = checksums(a, 0, 7);
    const std::vector<uint32_t> second = checksums(b, 4, 11);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_TRUE(WaitShown(expected)) << "a, then b from its in point";
    const std::vector<uint32_t> shown = Shown();
    for (uint32_t c : checksums(doc, 1, 9))
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c), 0) << "slot 255 is not read";
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32778, 0));  // stop
    MarkMonitor();
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32810, 0));
    ASSERT_TRUE(WaitShown(checksums(doc, 0, 0)));
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32779, 0));
    EXPECT_TRUE(WaitShown(checksums(doc, 0, 9))) << "the document again from its first frame";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
    EXPECT_EQ(BoxLog(), "");
}


// The search on the deck of DV1, whose tape is recorded to its end: it winds to the end, where
// the deck stops, and says so.
TEST_F(VideoProgram, TheTapeEndSearchOnATapeRecordedToItsEnd)
{
    WriteBoardIni("[DV1]\nTransport=stop\nLength=00:01:00:00\n");
    WriteSettings("InputChannel=16\nWindowWidth=760\nWindowHeight=700\n");
    HANDLE p = Start();
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32815, 0));
    EXPECT_TRUE(WaitBox("テープのエンドが見つかりません。")) << BoxLog();
    EXPECT_EQ(PeerDeck().deck, 2);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
}


// Where the tape of DV1 stands, as the board's world reports it (-1: not said).
long WorldTapeFrame()
{
    const std::string status = win32test::RunTestProgram("kvtxboard status").output;
    const size_t line = status.find("world DV1: deck with");
    const size_t at = status.find(", at frame ", line);
    if (line == std::string::npos || at == std::string::npos || at > status.find('\n', line))
        return -1;
    return std::atol(status.c_str() + at + 11);
}

// The search on a tape recorded for 20 seconds of its minute: it ends on the first blank frame,
// the deck standing there, with nothing to say.
TEST_F(VideoProgram, TheTapeEndSearchFindsTheFirstBlankFrame)
{
    WriteBoardIni("[Board]\nStandard=NTSC\n[DV1]\nTransport=stop\nLength=00:01:00:00\nRecorded=00:00:20:00\n");
    WriteSettings("InputChannel=16\nWindowWidth=760\nWindowHeight=700\n");
    HANDLE p = Start();
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32815, 0));
    // The deck stands on frame 600 only once the search is done: before, it pauses on blank tape
    // far beyond, then on the recording before it, and steps from there. (Three minutes: most
    // of it is the slow way back from beyond.)
    auto standing = [](const DeckSeen& d) { return d.deck == 10 || d.deck == 11; };
    DeckSeen d;
    long frame = -1;
    for (int i = 0; i < 1800 && !(standing(d) && d.track == 0x7FFFFFu && frame == 600); ++i) {
        ::Sleep(100);
        frame = WorldTapeFrame();
        d = PeerDeck();
    }
    EXPECT_EQ(frame, 600) << win32test::RunTestProgram("kvtxboard status").output;
    EXPECT_TRUE(standing(d)) << d.deck;
    EXPECT_EQ(d.track, 0x7FFFFFu) << "on blank tape";
    // The program closes once the search has ended (it looks a second at the frame it stepped
    // onto first); a close while it runs is not taken, so it is asked again until it goes.
    for (int i = 0; i < 600 && ::WaitForSingleObject(p, 0) != WAIT_OBJECT_0; ++i) {
        ::PostMessageA(w, WM_CLOSE, 0, 0);
        ::WaitForSingleObject(p, 100);
    }
    EXPECT_EQ(WaitExit(p), 0u);
    EXPECT_EQ(BoxLog(), "");
}

// Open Zun Edit in smart playback mode: the editor is started on the smart playback data in the
// temporary folder, as one quoted argument, after the board was released.
TEST_F(VideoProgram, OpenZunEditStartsTheEditorOnTheSmartPlaybackData)
{
    ASSERT_TRUE(win32test::RedirectProgram("zunedit.exe", "/bin/true"));
    HANDLE p = Start("/345");
    HWND w = WaitForProgram(p);
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    win32test::ClearStartedPrograms();
    ASSERT_TRUE(::PostMessageA(w, WM_COMMAND, 32833, 0));
    std::vector<win32test::ProgramStart> starts;
    for (int i = 0; i < 600 && starts.empty(); ++i) {
        ::Sleep(50);
        starts = win32test::StartedPrograms();
    }
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].commandLine.find("zunedit.exe \"C:\\Windows\\Temp\\msp.tsm\""), std::string::npos)
        << starts[0].commandLine;
    EXPECT_EQ(WaitSeen([](const Seen& s) { return s.released == 1; }).released, 1);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(p), 0u);
}

}  // namespace
