// Zun Audio as a user starts it: the real program on the simulated board, driven through its
// main window's commands, seen through the board's common memory, the files it writes (read
// back by FFmpeg) and the board's monitor log.
#include <windows.h>
#include <commctrl.h>

#include <testroot.h>
#include <xwdscreen.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The view, the WAV Controller bar and the slider of each (the level's and the position's).
constexpr int kViewId = 0xE900, kWavBarId = 0xE840, kSliderId = 101;

constexpr UINT kStartCapture = 32830, kStop = 32832, kPlay = 32833, kSetIn = 32838, kSetOut = 32839,
               kSendInOut = 32840;

bool OnDisplay()
{
    return std::getenv("ZUNAUDIO_ON_DISPLAY") != nullptr;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A WAVE file as FFmpeg reads it: sample rate, channels and the sample count of its stream.
struct Probe {
    int rate = 0, channels = 0;
    long samples = -1;
};

Probe FfprobeWave(const std::string& path)
{
    Probe p;
    const std::string cmd = "ffprobe -v error -select_streams a:0 -count_packets -show_entries "
                            "stream=sample_rate,channels,duration_ts -of default=nw=1 '" + path + "' 2>/dev/null";
    FILE* f = ::popen(cmd.c_str(), "r");
    if (f == nullptr)
        return p;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::sscanf(line, "sample_rate=%d", &p.rate);
        std::sscanf(line, "channels=%d", &p.channels);
        std::sscanf(line, "duration_ts=%ld", &p.samples);
    }
    ::pclose(f);
    return p;
}

// The samples of one channel as FFmpeg decodes them (signed 16-bit).
std::vector<int16_t> DecodeChannel(const std::string& path, int channel)
{
    const std::string cmd = "ffmpeg -v error -i '" + path + "' -af 'pan=mono|c0=c" + std::to_string(channel) +
                            "' -f s16le -acodec pcm_s16le - 2>/dev/null";
    std::vector<int16_t> out;
    FILE* f = ::popen(cmd.c_str(), "r");
    if (f == nullptr)
        return out;
    int16_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, sizeof buf[0], 4096, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    ::pclose(f);
    return out;
}

// The tone's frequency by its rising zero crossings over the signal's loud part.
double ToneFrequency(const std::vector<int16_t>& s, int rate)
{
    long first = -1, last = -1, n = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++n;
        }
    if (n < 2)
        return 0;
    return (n - 1) * static_cast<double>(rate) / (last - first);
}

class AudioProgram : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        if (!OnDisplay())
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
        // No interrupt test: once the board is up, every open (each peer's, each program's)
        // counts the board's interrupts for a second with the board held, and on a loaded
        // machine the daemon's board now and then falls far enough behind to fail it; the
        // failure's message and the refusal it leaves for the next open are not what these
        // tests look at. The driver's own tests check the interrupt test on a clock they own.
        ASSERT_TRUE(::WritePrivateProfileStringA("Tavik", "IrqTest", "0", "sarvico.ini"));
    }
    void TearDown() override
    {
        if (process != NULL) {
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
        StopEditor();
    }
    // The program's profile before it starts.
    void Profile(const std::string& text)
    {
        std::ofstream(root.driveC() + "/Windows/ZunAudio.INI") << "[Config]\n" << text;
    }
    bool Start(const std::string& arguments = "")
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string line = "zunaudio.exe" + (arguments.empty() ? std::string() : " " + arguments);
        if (!::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
            return false;
        ::CloseHandle(pi.hThread);
        process = pi.hProcess;
        return true;
    }
    DWORD WaitExit()
    {
        EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
        DWORD code = 0;
        ::GetExitCodeProcess(process, &code);
        ::CloseHandle(process);
        process = NULL;
        return code;
    }
    // What another program on the board sees.
    struct Seen {
        bool ok = false;
        int users = -1, released = -1, starting = -1, busy = -1;
        unsigned callback = 0, rate = 0, bits = 0, driver = 0, interrupts = 0, deck = 0, status = 0, track = 0;
    };
    static Seen Peer()
    {
        Seen s;
        win32test::ProgramRun run = win32test::RunTestProgram("audiorec_board_peer state");
        s.ok = std::sscanf(run.output.c_str(), "users=%d released=%d starting=%d busy=%d callback=%u rate=%u bits=%u driver=%u interrupts=%u "
                           "deck=%u status=%u track=%u",
                           &s.users, &s.released, &s.starting, &s.busy, &s.callback, &s.rate, &s.bits, &s.driver,
                           &s.interrupts, &s.deck, &s.status, &s.track) == 12;
        return s;
    }
    static unsigned Word(HWND w) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(w)); }
    // Waits (at the program's own pace, at most a minute) until the program holds the board:
    // its window exists, then its first paint cleared the start-up flag and took the board's
    // interrupts.
    HWND WaitForProgram()
    {
        HWND w = NULL;
        for (int i = 0; i < 6000 && w == NULL; ++i) {
            // Its title names the file once one is open, which may be before the first look.
            for (const char* title : {"Untitled - Zun Audio", "Zun Audio", "clip.wav - Zun Audio"})
                if (w == NULL)
                    w = ::FindWindowA(NULL, title);
            if (w == NULL && ::WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
                return NULL;
        }
        if (w == NULL)
            return NULL;
        for (int i = 0; i < 600; ++i) {
            Seen s = Peer();
            if (s.ok && s.starting == 0 && s.callback == Word(w))
                return w;
            if (::WaitForSingleObject(process, 100) == WAIT_OBJECT_0)
                return NULL;
        }
        return NULL;
    }
    // Waits until the condition holds, at most a minute.
    template <typename F>
    bool WaitFor(F f)
    {
        const DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < 60000) {
            if (f())
                return true;
            if (process != NULL && ::WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
                return f();
        }
        return f();
    }
    std::string BoxLog() const
    {
        DWORD code = STILL_ACTIVE;
        if (process != NULL)
            ::GetExitCodeProcess(process, &code);
        return ReadFile(root.path() + "/messagebox.log") + (code != STILL_ACTIVE ? " (ended with " + std::to_string(code) + ")" : "");
    }
    // The frames the last "Total Time" box says were captured.
    // The tape frame of the deck's absolute track word (ten tracks a frame).
    static int FrameOfTrack(unsigned track) { return int((track >> 1) & 0x7FFFFF) / 10; }
    long CapturedFrames() const
    {
        const std::string log = BoxLog();
        size_t at = log.rfind("[Frame : ");
        return at == std::string::npos ? -1 : std::atol(log.c_str() + at + 9);
    }
    int MonitorFramesWithSound(int rate) const
    {
        std::ifstream in(root.path() + "/monitor.log");
        std::string line;
        int n = 0;
        const std::string key = "rate " + std::to_string(rate);
        while (std::getline(in, line))
            n += line.find(key) != std::string::npos && line.find("samples 0 ") == std::string::npos;
        return n;
    }
    // The monitor's lines so far, and the different pictures it showed after the first n lines
    // (each frame of a WAVE carries its own frame counter).
    int MonitorLines() const
    {
        std::ifstream in(root.path() + "/monitor.log");
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            ++n;
        return n;
    }
    size_t MonitorPicturesAfter(int lines) const
    {
        std::ifstream in(root.path() + "/monitor.log");
        std::string line;
        std::vector<std::string> seen;
        for (int n = 0; std::getline(in, line); ++n) {
            const size_t at = line.find(" video ");
            if (n < lines || at == std::string::npos)
                continue;
            const std::string video = line.substr(at + 7, 8);
            if (std::find(seen.begin(), seen.end(), video) == seen.end())
                seen.push_back(video);
        }
        return seen.size();
    }
    // Records for at least the given frames of the board, then stops; the path of the file.
    void RecordFrames(HWND w, const std::string& file, int frames)
    {
        const long boxesBefore = static_cast<long>(BoxLog().size());
        ::PostMessageA(w, WM_COMMAND, kStartCapture, 0);
        ASSERT_TRUE(WaitFor([&] { return Peer().busy == 1; })) << "the recording did not start: " << BoxLog();
        // The board has run that many frames since.
        const unsigned start = Peer().interrupts;
        Seen seen;
        ASSERT_TRUE(WaitFor([&] { return (seen = Peer()).interrupts - start >= unsigned(frames); }))
            << "interrupts " << seen.interrupts << " driver " << seen.driver;
        ::PostMessageA(w, WM_COMMAND, kStop, 0);
        ASSERT_TRUE(WaitFor([&] {
            return BoxLog().find("Total Time", static_cast<size_t>(boxesBefore)) != std::string::npos && Peer().busy == 0;
        })) << BoxLog();
    }
    // A clip of the board's standard for the program to open: C:\clip.wav, ten seconds.
    void MakeClip()
    {
        const std::string make = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=500:sample_rate=48000 -t 10 "
                                 "-ac 2 -c:a pcm_s16le '" + root.driveC() + "/clip.wav'";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    // The editor's side of a request, another program that stays on the board meanwhile.
    void StartEditor(int index, const std::string& path, int in, int out, int last)
    {
        std::string line = "audiorec_board_peer editor " + root.path() + " " + std::to_string(index) + " 4242 " + path +
                           " " + std::to_string(in) + " " + std::to_string(out) + " " + std::to_string(last);
        const std::string exe = win32test::TestProgramFolder() + "/audiorec_board_peer";
        (void)exe;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
        ::CloseHandle(pi.hThread);
        editor = pi.hProcess;
        ASSERT_TRUE(WaitFor([&] { return std::ifstream(root.path() + "/editor.ready").good(); }));
    }
    void StopEditor()
    {
        if (editor == NULL)
            return;
        std::ofstream(root.path() + "/editor.quit") << "quit\n";
        ::WaitForSingleObject(editor, 10000);
        ::CloseHandle(editor);
        editor = NULL;
    }
    struct Answer {
        bool ok = false;
        int state = 0, in = 0, out = 0, done = 0, looseIn = 0, looseOut = 0;
        unsigned sender = 0;
        std::string loose;
    };
    static Answer AnswerOf(int index)
    {
        Answer a;
        win32test::ProgramRun run = win32test::RunTestProgram("audiorec_board_peer answer " + std::to_string(index));
        char loose[300] = {0};
        a.ok = std::sscanf(run.output.c_str(), "state=%d in=%d out=%d done=%d loose=%299s loosein=%d looseout=%d sender=%u",
                           &a.state, &a.in, &a.out, &a.done, loose, &a.looseIn, &a.looseOut, &a.sender) == 8;
        if (!a.ok)  // an empty loose name
            a.ok = std::sscanf(run.output.c_str(), "state=%d in=%d out=%d done=%d loose= loosein=%d looseout=%d sender=%u",
                               &a.state, &a.in, &a.out, &a.done, &a.looseIn, &a.looseOut, &a.sender) == 7;
        a.loose = loose;
        return a;
    }
    // A key of the simulated world or board, changed at once for a running board.
    static bool Board(const std::string& setting)
    {
        return win32test::RunTestProgram("kvtxboard set " + setting).code == 0;
    }
    // The control with the given id below a window (of another process), and the window that
    // holds it.
    static HWND FindControl(HWND parent, int id, HWND* holder)
    {
        for (HWND c = ::FindWindowExA(parent, NULL, NULL, NULL); c != NULL; c = ::FindWindowExA(parent, c, NULL, NULL)) {
            if (::GetDlgCtrlID(c) == id) {
                *holder = parent;
                return c;
            }
            if (HWND inner = FindControl(c, id, holder))
                return inner;
        }
        return NULL;
    }
    // Waits for a new line in the box log after the given size.
    bool WaitForBox(const std::string& text, size_t after = 0)
    {
        return WaitFor([&] { return BoxLog().find(text, after) != std::string::npos; });
    }
    HANDLE process = NULL;
    HANDLE editor = NULL;
};

int Peak(const std::vector<int16_t>& s)
{
    int peak = 0;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(int(v)));
    return peak;
}

// Recording from the analog input at the profile's format: the WAVE file FFmpeg reads holds the
// frames' samples and the board's two tones; then Enter plays it to the board; closing gives the
// board back.
TEST_F(AudioProgram, RecordsTheAnalogInputIntoNumberedFilesAndPlaysThemBack)
{
    const std::string folder = root.driveC() + "/rec";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    Profile("CreateNewFileName=1\nOpenDir=C:\\rec\nAnalogSamples=0\n");
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << "the program did not come up: " << BoxLog();
    Seen s = Peer();
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.users, 1);
    EXPECT_EQ(s.released, 0);
    EXPECT_EQ(s.rate, 48000u);
    EXPECT_EQ(s.bits, 16u);

    // The first automatic name is advanced before it is tried: Clip0001.
    RecordFrames(w, "C:\\rec\\Clip0001.wav", 90);
    const std::string first = folder + "/Clip0001.wav";
    ASSERT_EQ(::GetFileAttributesA("C:\\rec\\Clip0001.wav") != INVALID_FILE_ATTRIBUTES, true) << BoxLog();
    EXPECT_EQ(::GetFileAttributesA("C:\\rec\\Clip0000.wav"), INVALID_FILE_ATTRIBUTES);
    Probe p = FfprobeWave(first);
    EXPECT_EQ(p.rate, 48000);
    EXPECT_EQ(p.channels, 2);
    const long frames = CapturedFrames();
    ASSERT_GT(frames, 60) << BoxLog();
    // NTSC at 48 kHz: 8008 samples every five frames.
    EXPECT_NEAR(double(p.samples), frames * 8008.0 / 5, 2.0) << frames << " frames";
    EXPECT_NEAR(ToneFrequency(DecodeChannel(first, 0), 48000), 1000.0, 10.0);
    EXPECT_NEAR(ToneFrequency(DecodeChannel(first, 1), 48000), 440.0, 5.0);

    // The next recording takes the next free number.
    RecordFrames(w, "C:\\rec\\Clip0002.wav", 30);
    EXPECT_NE(::GetFileAttributesA("C:\\rec\\Clip0002.wav"), INVALID_FILE_ATTRIBUTES) << BoxLog();

    // Enter plays the file to the board: its frames reach the monitor with their sound.
    const int before = MonitorFramesWithSound(48000);
    ::PostMessageA(w, WM_COMMAND, kPlay, 0);
    EXPECT_TRUE(WaitFor([&] { return MonitorFramesWithSound(48000) - before >= 20; }));
    ::PostMessageA(w, WM_COMMAND, kStop, 0);

    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
    s = Peer();
    EXPECT_EQ(s.users, 0);
    EXPECT_EQ(s.released, 1);
    EXPECT_EQ(s.callback, 0u);
    // The toggles and the format went to the program's own profile.
    const std::string ini = ReadFile(root.driveC() + "/Windows/ZunAudio.INI");
    EXPECT_NE(ini.find("AnalogSamples=48000"), std::string::npos) << ini;
}

// The editor's edit request across processes: the program started with "/335" and a frame
// takes request 3 (its state names the program's window), starts at that frame (the in point
// when the line gives none or no number), and Ctrl+S writes in, out and done back.
TEST_F(AudioProgram, ServesTheEditorsRequestFromTheFrameOnItsCommandLine)
{
    MakeClip();
    struct Case {
        const char* line;
        int frame;
    } cases[] = {{"/335 120", 120}, {"/335x120", 120}, {"/335 12a", 10}, {"/335 99999999999", 10}, {"/335", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::remove((root.path() + "/editor.ready").c_str());
        std::remove((root.path() + "/editor.quit").c_str());
        StartEditor(3, "C:\\clip.wav", 10, 200, 3);
        ASSERT_TRUE(Start(c.line));
        HWND w = WaitForProgram();
        ASSERT_NE(w, HWND(NULL)) << BoxLog();
        Answer a = AnswerOf(3);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(unsigned(a.state), Word(w));
        EXPECT_EQ(a.done, 0);
        // In and out at the frame shown, sent back: the request holds the frame.
        ::PostMessageA(w, WM_COMMAND, kSetIn, 0);
        ::PostMessageA(w, WM_COMMAND, kSetOut, 0);
        ::PostMessageA(w, WM_COMMAND, kSendInOut, 0);
        ASSERT_TRUE(WaitFor([&] { return (a = AnswerOf(3)).done == 1; })) << "no answer";
        EXPECT_EQ(a.in, c.frame);
        EXPECT_EQ(a.out, c.frame);
        // Returning in and out keeps the request; closing frees it.
        EXPECT_EQ(unsigned(a.state), Word(w));
        ::PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitExit(), 0u);
        EXPECT_EQ(AnswerOf(3).state, 0);
        StopEditor();
    }
}

// A request index outside the sixteen requests is not taken; a program started for a file
// returns its clip as a loose clip to the editor named in the block.
TEST_F(AudioProgram, AnIndexOutOfRangeIsNotTakenAndAFileIsReturnedAsALooseClip)
{
    MakeClip();
    StartEditor(3, "C:\\clip.wav", 10, 200, 17);
    ASSERT_TRUE(Start("/335 120"));
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    EXPECT_EQ(AnswerOf(3).state, -1) << "the request was taken";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);

    ASSERT_TRUE(Start("C:\\clip.wav"));
    w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ::PostMessageA(w, WM_COMMAND, kSendInOut, 0);
    Answer a;
    ASSERT_TRUE(WaitFor([&] { return (a = AnswerOf(3)).sender == Word(w); })) << "no loose clip";
    EXPECT_EQ(a.loose, "C:\\clip.wav");
    EXPECT_EQ(a.looseIn, 0);
    EXPECT_EQ(a.looseOut, 299);  // ten seconds of NTSC frames, the last one
    EXPECT_EQ(a.state, -1);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// Deactivated while it plays, the program ends the playback and frees the board; activated
// again while another program holds the board, it waits, and after five seconds takes it back
// anyway. While it records it keeps the board.
TEST_F(AudioProgram, HandsTheBoardOverAndTakesItBack)
{
    MakeClip();
    ASSERT_TRUE(Start("C:\\clip.wav"));
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ::PostMessageA(w, WM_COMMAND, kPlay, 0);
    Seen s;
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).driver == 18; })) << "not playing: driver " << s.driver;
    ::PostMessageA(w, WM_ACTIVATEAPP, FALSE, 0);
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).released == 1; })) << "released " << s.released;
    EXPECT_EQ(s.callback, 0u);
    EXPECT_TRUE(WaitFor([&] { return (s = Peer()).driver != 18; })) << "still playing";

    // Another program holds the board.
    ASSERT_EQ(win32test::RunTestProgram("audiorec_board_peer hold").code, 0);
    ::PostMessageA(w, WM_ACTIVATEAPP, TRUE, 0);
    s = Peer();
    EXPECT_EQ(s.callback, 0u) << "took the board while another program held it";
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).callback == Word(w); }))
        << "no take-back after the wait: released " << s.released << " users " << s.users;
    EXPECT_EQ(s.released, 0);
    ASSERT_EQ(win32test::RunTestProgram("audiorec_board_peer unhold").code, 0);

    // Recording (after Esc has ended the board playback the take-back showed), it keeps the
    // board.
    ::PostMessageA(w, WM_COMMAND, kStop, 0);
    ::PostMessageA(w, WM_COMMAND, 32869, 0);  // automatic names
    ::PostMessageA(w, WM_COMMAND, kStartCapture, 0);
    ASSERT_TRUE(WaitFor([&] { return Peer().busy == 1; })) << BoxLog();
    ::PostMessageA(w, WM_ACTIVATEAPP, FALSE, 0);
    ::PostMessageA(w, WM_COMMAND, kStop, 0);
    ASSERT_TRUE(WaitFor([&] { return Peer().busy == 0; }));
    s = Peer();
    EXPECT_EQ(s.released, 0);
    EXPECT_EQ(s.callback, Word(w));
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// On the X display, with the keys a user presses (automatic names on): Ctrl+R records, the
// level meter lights and the file panel's time runs, Esc stops (the closing box is answered
// with Enter), Enter plays the new file to the board.
TEST_F(AudioProgram, RecordsAndPlaysFromTheKeyboardOnTheScreen)
{
    if (!OnDisplay())
        GTEST_SKIP() << "types on the X display";
    ASSERT_EQ(std::system(("mkdir -p '" + root.driveC() + "/rec'").c_str()), 0);
    Profile("CreateNewFileName=1\nOpenDir=C:\\rec\n");
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    auto xdotool = [](const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); };
    const std::string focus = "search --name 'Zun Audio$' windowfocus --sync";
    ASSERT_EQ(xdotool(focus + " key --clearmodifiers ctrl+r"), 0);
    ASSERT_TRUE(WaitFor([&] { return Peer().busy == 1; })) << "Ctrl+R did not record";

    // The meter's lit green segments (8 x 8 each) and the time of the file panel changing.
    const std::string shot = root.path() + "/screen.xwd";
    win32test::XwdScreen screen;
    int lit = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (!screen.take(shot))
            return false;
        lit = screen.count(0x00FF00, 0, 0, int(screen.width), int(screen.height));
        return lit >= 64;
    })) << "no lit segment: " << lit;
    std::vector<unsigned char> first = screen.bytes;
    ASSERT_TRUE(WaitFor([&] { return screen.take(shot) && screen.bytes != first; })) << "nothing moves";

    ASSERT_EQ(xdotool(focus + " key Escape"), 0);
    // The engine's closing box ("Total Time ...") waits for a user.
    ASSERT_TRUE(WaitFor([&] { return xdotool("search --name '^Zun Audio$' windowfocus --sync key Return") == 0 &&
                                     Peer().busy == 0; }));
    ASSERT_TRUE(WaitFor([&] { return ::GetFileAttributesA("C:\\rec\\Clip0001.wav") != INVALID_FILE_ATTRIBUTES; }));

    const int before = MonitorFramesWithSound(48000);
    ASSERT_EQ(xdotool(focus + " key Return"), 0);
    EXPECT_TRUE(WaitFor([&] { return MonitorFramesWithSound(48000) - before >= 20; })) << "Enter did not play";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// The profile's limit ends a recording by itself at that many frames, its samples all kept.
TEST_F(AudioProgram, ALimitEndsTheRecordingAtItsFrames)
{
    ASSERT_EQ(std::system(("mkdir -p '" + root.driveC() + "/rec'").c_str()), 0);
    Profile("CreateNewFileName=1\nOpenDir=C:\\rec\nEnableCapEndFrame=1\nCaptureEndFrame=250\n");
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ::PostMessageA(w, WM_COMMAND, kStartCapture, 0);
    ASSERT_TRUE(WaitFor([&] { return BoxLog().find("Total Time") != std::string::npos; })) << BoxLog();
    EXPECT_EQ(CapturedFrames(), 250);
    Probe p = FfprobeWave(root.driveC() + "/rec/Clip0001.wav");
    EXPECT_EQ(p.samples, 250L * 8008 / 5);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// Recording into the open file asks before it overwrites it (string 32873, Yes/No with the
// exclamation icon), and the answer Yes records over it.
TEST_F(AudioProgram, OverwriteOfAnOpenFileIsAskedFirst)
{
    MakeClip();
    ASSERT_TRUE(Start("C:\\clip.wav"));
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ::PostMessageA(w, WM_COMMAND, kStop, 0);  // the board playback the opened file shows
    ::PostMessageA(w, WM_COMMAND, kStartCapture, 0);
    // The box log escapes the backslash.
    const std::string text = "C:\\\\clip.wav\\nThis file already exists.\\n\\nOverwrite existing file?";
    ASSERT_TRUE(WaitFor([&] { return BoxLog().find(text) != std::string::npos; })) << BoxLog();
    EXPECT_NE(BoxLog().find(text + "\t0x00000034"), std::string::npos) << BoxLog();
    ASSERT_TRUE(WaitFor([&] { return Peer().busy == 1; })) << "Yes did not record";
    ::PostMessageA(w, WM_COMMAND, kStop, 0);
    ASSERT_TRUE(WaitFor([&] { return BoxLog().find("Total Time") != std::string::npos; }));
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// Each analog format of the profile is the board's and the file's: FFmpeg reads its rate, two
// channels, the frames' samples and both tones (a 12-bit board still gives 16-bit pairs).
TEST_F(AudioProgram, RecordsEachAnalogFormatAtItsOwnRate)
{
    // The board's NTSC cycles: 36788 samples every 25 frames at 44.1 kHz, 16016 every 15 at 32.
    struct Case {
        int code;
        unsigned rate, bits;
        double perFrame;
    } cases[] = {{1, 44100, 16, 36788.0 / 25}, {2, 32000, 16, 16016.0 / 15}, {3, 32000, 12, 16016.0 / 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE("AnalogSamples=" + std::to_string(c.code));
        const std::string folder = "rec" + std::to_string(c.code);
        ASSERT_EQ(std::system(("mkdir -p '" + root.driveC() + "/" + folder + "'").c_str()), 0);
        Profile("CreateNewFileName=1\nOpenDir=C:\\" + folder + "\nAnalogSamples=" + std::to_string(c.code) + "\n");
        ASSERT_TRUE(Start());
        HWND w = WaitForProgram();
        ASSERT_NE(w, HWND(NULL)) << BoxLog();
        Seen s = Peer();
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(s.bits, c.bits);
        RecordFrames(w, "", 60);
        const std::string file = root.driveC() + "/" + folder + "/Clip0001.wav";
        const Probe p = FfprobeWave(file);
        EXPECT_EQ(unsigned(p.rate), c.rate);
        EXPECT_EQ(p.channels, 2);
        const long frames = CapturedFrames();
        ASSERT_GT(frames, 40) << BoxLog();
        EXPECT_NEAR(double(p.samples), frames * c.perFrame, 2.0) << frames << " frames";
        EXPECT_NEAR(ToneFrequency(DecodeChannel(file, 0), int(c.rate)), 1000.0, 10.0);
        EXPECT_NEAR(ToneFrequency(DecodeChannel(file, 1), int(c.rate)), 440.0, 5.0);
        ::PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitExit(), 0u);
    }
}

// The record level slider's ends: the bottom end (200 %) doubles the recorded samples, the top
// end (0 %) silences them; the level is the engine's, applied to what it writes.
TEST_F(AudioProgram, TheRecordLevelScalesTheRecordedSamples)
{
    ASSERT_EQ(std::system(("mkdir -p '" + root.driveC() + "/rec'").c_str()), 0);
    Profile("CreateNewFileName=1\nOpenDir=C:\\rec\n");
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    HWND frame = NULL, holder = NULL;
    HWND view = FindControl(w, kViewId, &frame);
    ASSERT_NE(view, HWND(NULL)) << "no view";
    HWND slider = FindControl(view, kSliderId, &holder);
    ASSERT_NE(slider, HWND(NULL)) << "no record level slider";

    RecordFrames(w, "", 30);
    const int normal = Peak(DecodeChannel(root.driveC() + "/rec/Clip0001.wav", 0));
    ASSERT_GT(normal, 4000);
    struct Case {
        int code;
        const char* file;
        int peak;
    } cases[] = {{SB_BOTTOM, "Clip0002.wav", std::min(2 * normal, 32767)}, {SB_TOP, "Clip0003.wav", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ::PostMessageA(view, WM_HSCROLL, MAKEWPARAM(c.code, 0), reinterpret_cast<LPARAM>(slider));
        RecordFrames(w, "", 30);
        EXPECT_NEAR(Peak(DecodeChannel(root.driveC() + "/rec/" + c.file, 0)), c.peak, 2);
    }
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// Sound-started recording (32845) skips the silence before the first sound and ends by itself
// after a second of silence: the file starts loud, holds the sound and ends within that second.
TEST_F(AudioProgram, SyncCaptureRecordsFromTheFirstSoundToASecondOfSilence)
{
    ASSERT_EQ(std::system(("mkdir -p '" + root.driveC() + "/rec'").c_str()), 0);
    Profile("CreateNewFileName=1\nOpenDir=C:\\rec\n");
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ASSERT_TRUE(Board("Analog.Signal1=0"));
    ::PostMessageA(w, WM_COMMAND, 32845, 0);
    ASSERT_TRUE(WaitFor([&] { return Peer().busy == 1; })) << "no recording: " << BoxLog();
    // Half a second of silence, then a second of sound, then silence again.
    unsigned start = Peer().interrupts;
    ASSERT_TRUE(WaitFor([&] { return Peer().interrupts - start >= 15; }));
    ASSERT_TRUE(Board("Analog.Signal1=1"));
    start = Peer().interrupts;
    ASSERT_TRUE(WaitFor([&] { return Peer().interrupts - start >= 30; }));
    ASSERT_TRUE(Board("Analog.Signal1=0"));
    const unsigned silentFrom = Peer().interrupts;
    ASSERT_TRUE(WaitForBox("Total Time")) << "the silence did not end the recording";
    ASSERT_TRUE(WaitFor([&] { return Peer().busy == 0; }));
    EXPECT_GE(Peer().interrupts - silentFrom, 25u) << "ended before a second of silence";

    const std::vector<int16_t> left = DecodeChannel(root.driveC() + "/rec/Clip0001.wav", 0);
    ASSERT_GT(left.size(), 48000u) << "the sound was not kept";
    // The first frame is the sound's (the tone's peak within its first 48 samples).
    EXPECT_GT(Peak(std::vector<int16_t>(left.begin(), left.begin() + 48)), 4000) << "the silence before was kept";
    // At most the second of silence and the frames to switch the signal follow the sound.
    size_t lastLoud = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs(int(left[i])) > 1000)
            lastLoud = i;
    EXPECT_LE(left.size() - lastLoud, size_t(48000 * 2)) << "silence kept after the sound";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// What the program cannot do, it says, in the machine's language: a file that is no WAVE
// (string 32868: the start ends there), and recording to tape without a DV device.
TEST_F(AudioProgram, SaysWhatItCannotDoInTheMachinesLanguage)
{
    MakeClip();
    std::ofstream(root.driveC() + "/notes.txt") << "not a sound\n";
    ASSERT_TRUE(Board("DV1.Device=none"));
    struct Case {
        int language;
        const char* wrongFile;
    } cases[] = {{1033, "Wrong File"}, {1041, "このファイルは扱えません"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        std::ofstream(root.path() + "/machine.ini") << "[System]\nPlatform=NT\nLanguage=" << c.language << "\n";
        size_t before = BoxLog().size();
        ASSERT_TRUE(Start("C:\\notes.txt"));
        EXPECT_TRUE(WaitForBox(std::string("\t") + c.wrongFile + "\t", before)) << BoxLog();
        // A named file that does not open ends the start, and lets the next program start.
        WaitExit();
        EXPECT_EQ(Peer().starting, 0);

        before = BoxLog().size();
        ASSERT_TRUE(Start("C:\\clip.wav"));
        HWND w = WaitForProgram();
        ASSERT_NE(w, HWND(NULL)) << BoxLog();
        ::PostMessageA(w, WM_COMMAND, kStop, 0);
        ::PostMessageA(w, WM_COMMAND, 32812, 0);  // record to tape
        EXPECT_TRUE(WaitForBox("ＤＶ機器が接続されていません。", before)) << BoxLog();
        ::PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitExit(), 0u);
    }
}

// Every toggle of the menus goes to the program's profile at once.
TEST_F(AudioProgram, EachToggleIsWrittenToTheProfile)
{
    Profile("Repeat=0\nEnableCap34=0\nCreateNewFileName=0\nChkOverwrite=1\nDrawSMPTE=1\nInputAudio=0\n");
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    struct Case {
        UINT command;
        const char* line;
    } cases[] = {
        {32782, "Repeat=1"},           {32846, "EnableCap34=1"}, {32869, "CreateNewFileName=1"},
        {32872, "ChkOverwrite=0"},     {32867, "DrawSMPTE=0"},   {32780, "InputAudio=1"},
        {32764, "AnalogSamples=32000"}, {32761, "AnalogSamples=48000"},
    };
    const std::string ini = root.driveC() + "/Windows/ZunAudio.INI";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ::PostMessageA(w, WM_COMMAND, c.command, 0);
        EXPECT_TRUE(WaitFor([&] {
            std::istringstream text(ReadFile(ini));
            for (std::string line; std::getline(text, line);)
                if (line == c.line || line == std::string(c.line) + "\r")
                    return true;
            return false;
        }))
            << ReadFile(ini);
    }
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// From a tape paused in playback a recording of the DV input follows the tape: the deck plays
// on from the paused frame and the file holds the tape's sound from there.
TEST_F(AudioProgram, RecordsTheDvInputFromATapePausedInPlayback)
{
    ASSERT_EQ(std::system(("mkdir -p '" + root.driveC() + "/rec'").c_str()), 0);
    Profile("CreateNewFileName=1\nOpenDir=C:\\rec\nInputAudio=16\n");
    ASSERT_TRUE(Board("DV1.Transport=pause"));
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    Seen s;
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).deck == 10 && (s.status & 0x40) != 0; }))
        << "deck " << s.deck << " status " << s.status;
    ::PostMessageA(w, WM_COMMAND, kStartCapture, 0);
    ASSERT_TRUE(WaitFor([&] { return Peer().busy == 1; })) << BoxLog();
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).deck != 10; })) << "the deck stayed paused";
    // The recording holds the sound of more than 40 frames (8008 samples every five frames).
    const std::string file = root.driveC() + "/rec/Clip0001.wav";
    ASSERT_TRUE(WaitFor([&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 && st.st_size > 44 + 41 * 8008 / 5 * 4;
    })) << "the recording does not grow";
    ::PostMessageA(w, WM_COMMAND, kStop, 0);
    ASSERT_TRUE(WaitForBox("Total Time")) << BoxLog();
    ASSERT_TRUE(WaitFor([&] { return Peer().busy == 0; }));

    const Probe p = FfprobeWave(file);
    EXPECT_EQ(p.rate, 48000);
    const long frames = CapturedFrames();
    ASSERT_GT(frames, 40) << BoxLog();
    EXPECT_NEAR(double(p.samples), frames * 8008.0 / 5, 2.0) << frames << " frames";
    const std::vector<int16_t> left = DecodeChannel(file, 0);
    // The first frame already carries the tape's tone at its full level (8192).
    ASSERT_GT(left.size(), 48u);
    EXPECT_NEAR(Peak(std::vector<int16_t>(left.begin(), left.begin() + 48)), 8192, 3);
    EXPECT_NEAR(ToneFrequency(left, 48000), 1000.0, 10.0);
    EXPECT_NEAR(ToneFrequency(DecodeChannel(file, 1), 48000), 440.0, 5.0);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// Dragging the position slider while the file plays stops the playback at the dragged frames;
// letting the thumb go plays on from there.
TEST_F(AudioProgram, ADragWhilePlayingPlaysOnFromWhereItEnds)
{
    MakeClip();
    ASSERT_TRUE(Start("C:\\clip.wav"));
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    HWND dock = NULL, holder = NULL;
    HWND bar = FindControl(w, kWavBarId, &dock);
    ASSERT_NE(bar, HWND(NULL)) << "no WAV Controller";
    HWND slider = FindControl(bar, kSliderId, &holder);
    ASSERT_NE(slider, HWND(NULL)) << "no position slider";
    ::PostMessageA(w, WM_COMMAND, kStop, 0);
    Seen s;
    ::PostMessageA(w, WM_COMMAND, kPlay, 0);
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).driver == 18; })) << "not playing: driver " << s.driver;
    // The thumb is taken and moved: the playback stops.
    ::PostMessageA(slider, TBM_SETPOS, TRUE, 60);
    ::PostMessageA(bar, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 60), reinterpret_cast<LPARAM>(slider));
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).driver != 18; })) << "the drag did not stop the playback";
    // Moved on and let go: it plays again.
    ::PostMessageA(slider, TBM_SETPOS, TRUE, 150);
    ::PostMessageA(bar, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 150), reinterpret_cast<LPARAM>(slider));
    ::PostMessageA(bar, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 150), reinterpret_cast<LPARAM>(slider));
    ::PostMessageA(bar, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(slider));
    const int before = MonitorFramesWithSound(48000);
    EXPECT_TRUE(WaitFor([&] { return (s = Peer()).driver == 18; })) << "no playing on: driver " << s.driver;
    EXPECT_TRUE(WaitFor([&] { return MonitorFramesWithSound(48000) - before >= 20; })) << "no sound after the drag";
    ::PostMessageA(w, WM_COMMAND, kStop, 0);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// On the X display, Ctrl+Enter plays from the in point to the out point only, where plain
// Enter plays on to the file's end.
TEST_F(AudioProgram, CtrlEnterPlaysFromInToOutOnly)
{
    if (!OnDisplay())
        GTEST_SKIP() << "holds Ctrl on the X display";
    MakeClip();
    ASSERT_TRUE(Start("C:\\clip.wav"));
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    HWND dock = NULL, holder = NULL;
    HWND bar = FindControl(w, kWavBarId, &dock);
    ASSERT_NE(bar, HWND(NULL));
    HWND slider = FindControl(bar, kSliderId, &holder);
    ASSERT_NE(slider, HWND(NULL));
    ::PostMessageA(w, WM_COMMAND, kStop, 0);
    // In at frame 100, out at 130, each where the thumb was let go.
    for (auto [frame, command] : {std::pair<int, UINT>{100, kSetIn}, {130, kSetOut}}) {
        ::PostMessageA(slider, TBM_SETPOS, TRUE, frame);
        ::PostMessageA(bar, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, frame), reinterpret_cast<LPARAM>(slider));
        ::PostMessageA(w, WM_COMMAND, command, 0);
    }
    auto xdotool = [](const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()); };
    // The frames 100 to 130 (and the still before them): some thirty pictures, where the
    // file's end lies 170 frames further.
    const int before = MonitorLines();
    Seen s;
    ASSERT_EQ(xdotool("search --name 'Zun Audio$' windowfocus --sync key --clearmodifiers ctrl+Return"), 0);
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).driver == 18; })) << "Ctrl+Enter did not play";
    ASSERT_TRUE(WaitFor([&] { return (s = Peer()).driver != 18; })) << "the playback did not end at the out point";
    const size_t played = MonitorPicturesAfter(before);
    EXPECT_GE(played, 28u);
    EXPECT_LE(played, 36u) << "played past the out point";
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// The Deck Controller's buttons drive the deck on DV 1 with the board's code set: each leaves
// the deck in its own transport state (the frame steps in their still states, one frame on or
// back).
TEST_F(AudioProgram, TheDeckButtonsDriveTheDeck)
{
    Profile("InputAudio=16\n");
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    struct Case {
        UINT command;
        const char* name;
        unsigned mode;
        int step;  // frames moved, for the frame steps
    } cases[] = {
        {32791, "pause", 10, 0},   {32794, "next frame", 11, 1}, {32793, "previous frame", 18, -1},
        {32790, "play", 7, 0},     {32890, "play/pause", 10, 0}, {32890, "play/pause", 7, 0},
        {32795, "forward", 8, 0},  {32792, "rewind", 9, 0},      {32789, "stop", 2, 0},
    };
    Seen s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned before = Peer().track;
        ::PostMessageA(w, WM_COMMAND, c.command, 0);
        EXPECT_TRUE(WaitFor([&] { return (s = Peer()).deck == c.mode && (s.status & 0x40) != 0; }))
            << "deck " << s.deck;
        if (c.step != 0) {
            EXPECT_TRUE(WaitFor([&] { return FrameOfTrack((s = Peer()).track) == FrameOfTrack(before) + c.step; }))
                << FrameOfTrack(before) << " -> " << FrameOfTrack(s.track);
        }
    }
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// Recording to tape plays the whole file to the deck on DV 1 under the board's sync
// recording: the deck records from its lead frame to its pause frame, the file's 60 frames.
TEST_F(AudioProgram, RecordingToTapeRecordsTheWholeFile)
{
    const std::string make = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=500:sample_rate=48000 -t 2 "
                             "-ac 2 -c:a pcm_s16le '" + root.driveC() + "/clip.wav'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Profile("InputAudio=16\n");
    ASSERT_TRUE(Start("C:\\clip.wav"));
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    ::PostMessageA(w, WM_COMMAND, kStop, 0);
    ::PostMessageA(w, WM_COMMAND, 32812, 0);  // record to tape
    const std::string log = root.path() + "/kvtxkrnld.log";
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("sync recording done") != std::string::npos; }))
        << ReadFile(log) << BoxLog();
    const std::string text = ReadFile(log);
    const size_t at = text.find("sync recording armed:");
    ASSERT_NE(at, std::string::npos);
    unsigned delay = 0, start = 0, lead = 0, pause = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "sync recording armed: delay %u, start %u, lead %u, pause %u", &delay, &start,
                          &lead, &pause),
              4);
    EXPECT_EQ(pause - lead, 60u) << text.substr(at, 160);
    EXPECT_EQ(text.find("sync recording aborted"), std::string::npos);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

// On the X display the level meter shows the input's peak (the board's tones at 8192: sixteen
// green segments in each bar, 8 x 8 pixels each), scaled by the record level (200 %: eight
// yellow ones more), and nothing lit without a signal.
TEST_F(AudioProgram, TheMeterShowsTheInputsPeakAtTheRecordLevel)
{
    if (!OnDisplay())
        GTEST_SKIP() << "reads the X display";
    ASSERT_TRUE(Start());
    HWND w = WaitForProgram();
    ASSERT_NE(w, HWND(NULL)) << BoxLog();
    HWND frame = NULL, holder = NULL;
    HWND view = FindControl(w, kViewId, &frame);
    ASSERT_NE(view, HWND(NULL));
    HWND slider = FindControl(view, kSliderId, &holder);
    ASSERT_NE(slider, HWND(NULL));
    struct Case {
        const char* what;
        std::function<void()> act;
        int green, yellow;
    } cases[] = {
        {"the tones at 100 %", [] {}, 2 * 16 * 64, 0},
        {"the tones at 200 %",
         [&] { ::PostMessageA(view, WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), reinterpret_cast<LPARAM>(slider)); },
         2 * 16 * 64, 2 * 8 * 64},
        {"no signal", [] { ASSERT_TRUE(Board("Analog.Signal1=0")); }, 0, 0},
    };
    const std::string shot = root.path() + "/screen.xwd";
    win32test::XwdScreen screen;
    // Yellow also stands elsewhere on the screen: the meter's is what the first look lacks.
    int otherYellow = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        int green = -1, yellow = -1;
        EXPECT_TRUE(WaitFor([&] {
            if (!screen.take(shot))
                return false;
            green = screen.count(0x00FF00, 0, 0, int(screen.width), int(screen.height));
            yellow = screen.count(0xFFFF00, 0, 0, int(screen.width), int(screen.height));
            if (otherYellow < 0 && green == c.green)
                otherYellow = yellow;
            return green == c.green && yellow - otherYellow == c.yellow;
        })) << "green " << green << " yellow " << yellow << " of which elsewhere " << otherYellow;
    }
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

}  // namespace
