// Zun Edit as a user starts it: the program on the simulated board, seen from another process
// (the shared state block, its main window) and, on an X display, on the screen as the X server
// shows it (the root window read with xwd).
#include <windows.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool OnDisplay()
{
    return std::getenv("ZUNEDIT_ON_DISPLAY") != nullptr;
}

uint32_t Be32(const std::vector<unsigned char>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// The X server's screen, as xwd dumps the root window.
struct Screen {
    std::vector<unsigned char> bytes;
    uint32_t width = 0, height = 0, bitsPerPixel = 0, bytesPerLine = 0, dataAt = 0;
    bool lsbFirst = true;

    bool take(const std::string& file)
    {
        std::remove(file.c_str());
        std::string cmd = "xwd -root -silent -out '" + file + "'";
        (void)std::system(cmd.c_str());
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        bytes.resize(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (bytes.size() < 100)
            return false;
        uint32_t headerSize = Be32(bytes, 0);
        width = Be32(bytes, 16);
        height = Be32(bytes, 20);
        lsbFirst = Be32(bytes, 28) == 0;
        bitsPerPixel = Be32(bytes, 44);
        bytesPerLine = Be32(bytes, 48);
        dataAt = headerSize + Be32(bytes, 76) * 12;
        return bytes.size() >= dataAt + size_t(bytesPerLine) * height;
    }
    // 0xRRGGBB.
    uint32_t rgb(int x, int y) const
    {
        if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height)
            return 0xFFFFFFFF;
        uint32_t step = bitsPerPixel / 8;
        const unsigned char* p = &bytes[dataAt + size_t(y) * bytesPerLine + size_t(x) * step];
        uint32_t v = 0;
        for (uint32_t i = 0; i < step; ++i)
            v |= uint32_t(p[i]) << (lsbFirst ? 8 * i : 8 * (step - 1 - i));
        return v & 0xFFFFFF;
    }
};

uint32_t Rgb(COLORREF c)
{
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

class EditorProgram : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        if (!OnDisplay())
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override
    {
        if (process != NULL) {
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
    }
    bool Start(const std::string& arguments = "")
    {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        std::string line = "zunedit.exe" + (arguments.empty() ? std::string() : " " + arguments);
        if (!::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
            return false;
        ::CloseHandle(pi.hThread);
        process = pi.hProcess;
        return true;
    }
    // Waits until the program ended; its exit code.
    DWORD WaitExit()
    {
        EXPECT_EQ(::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
        DWORD code = 0;
        ::GetExitCodeProcess(process, &code);
        ::CloseHandle(process);
        process = NULL;
        return code;
    }
    // What another program on the board sees in the shared state block.
    struct Seen {
        bool ok = false;
        uint32_t window = 0, callback = 0;
        int starting = -1, users = -1, released = -1;
    };
    static Seen Peer()
    {
        Seen s;
        win32test::ProgramRun run = win32test::RunTestProgram("editor_board_peer");
        s.ok = std::sscanf(run.output.c_str(), "window=%u starting=%d users=%d released=%d callback=%u", &s.window,
                           &s.starting, &s.users, &s.released, &s.callback) == 5;
        return s;
    }
    // The editor's main window once it exists (the window table is the machine's).
    static HWND FindEditorWindow()
    {
        for (const char* title : {"Untitled - Zun Edit", "Zun Edit"})
            if (HWND w = ::FindWindowA(NULL, title))
                return w;
        return NULL;
    }
    // Waits (the program's own pace, at most a minute) until the editor holds the board: its
    // window exists (so its board connection is up: a peer opening the board during the
    // bring-up would race it), then it painted once (the block names the window, the start-up
    // flag is down).
    HWND WaitForEditor()
    {
        HWND w = NULL;
        for (int i = 0; i < 6000 && w == NULL; ++i) {
            w = FindEditorWindow();
            if (w == NULL && ::WaitForSingleObject(process, 10) == WAIT_OBJECT_0)
                return NULL;
        }
        for (int i = 0; i < 600 && w != NULL; ++i) {
            Seen s = Peer();
            if (s.ok && s.window != 0 && s.starting == 0)
                return reinterpret_cast<HWND>(static_cast<uintptr_t>(s.window));
            if (::WaitForSingleObject(process, 100) == WAIT_OBJECT_0)
                return NULL;
        }
        return NULL;
    }
    std::string BoxLog() const
    {
        std::ifstream in(root.path() + "/messagebox.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    HANDLE process = NULL;
};

// The timeline panel on the screen, found by its header column's grooves (two shadow and two
// highlight lines at x = 60..63 from its top).
struct TimelineOnScreen {
    int left = -1, top = -1, stripBottom = -1;
};

TimelineOnScreen FindTimeline(const Screen& s)
{
    const uint32_t shadow = Rgb(GetSysColor(COLOR_BTNSHADOW)), light = Rgb(GetSysColor(COLOR_BTNHIGHLIGHT));
    auto groove = [&](int x, int y) {
        return s.rgb(x, y) == shadow && s.rgb(x + 1, y) == shadow && s.rgb(x + 2, y) == light &&
               s.rgb(x + 3, y) == light;
    };
    TimelineOnScreen t;
    for (int y = 0; y + 200 < int(s.height) && t.left < 0; y += 4)
        for (int x = 60; x + 4 < int(s.width); ++x)
            if (groove(x, y) && groove(x, y + 100) && groove(x, y + 200)) {
                t.left = x - 60;
                int top = y;
                while (top > 0 && groove(x, top - 1))
                    --top;
                // The panel's first row is the ruler's highlight line across the grooves.
                t.top = top - 1;
                break;
            }
    if (t.left < 0)
        return t;
    // B: two shadow rows, then two highlight rows across the panel, below the ruler.
    const int x = t.left + 100;
    for (int y = t.top + 34; y < t.top + 200; ++y)
        if (s.rgb(x, y) == shadow && s.rgb(x, y + 1) == shadow && s.rgb(x, y + 2) == light && s.rgb(x, y + 3) == light) {
            t.stripBottom = y - t.top;
            break;
        }
    return t;
}

int DarkPixels(const Screen& s, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t p = s.rgb(x, y);
            if (((p >> 16) & 0xFF) < 64 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64)
                ++n;
        }
    return n;
}

TEST_F(EditorProgram, StartsOnTheBoardShowsItsTimelineAndLetsTheBoardGoAtTheEnd)
{
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << "the editor did not come up: " << BoxLog();
    // Seen from another process: the window, the start-up flag down, one user of the board, the
    // board's interrupts going to the editor.
    EXPECT_TRUE(::IsWindow(editor));
    Seen s = Peer();
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.starting, 0);
    EXPECT_EQ(s.users, 1);
    EXPECT_EQ(s.released, 0);
    EXPECT_EQ(s.callback, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(editor)));

    if (OnDisplay()) {
        // The timeline as the X server shows it: the header labels in black on the button face,
        // the bands blank (no clips yet).
        Screen screen;
        TimelineOnScreen t;
        const std::string shot = root.path() + "/screen.xwd";
        for (int i = 0; i < 100 && t.stripBottom < 0; ++i) {
            ASSERT_TRUE(screen.take(shot));
            t = FindTimeline(screen);
            if (t.stripBottom < 0)
                ::Sleep(50);
        }
        ASSERT_GE(t.left, 0) << "no timeline on the screen";
        ASSERT_EQ(t.stripBottom, 118) << "large display on NTSC: rows start at 118";
        const uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
        const int B = t.top + t.stripBottom, L = t.left;
        EXPECT_GT(DarkPixels(screen, L + 3, t.top + 36, L + 60, B), 10) << "\"Film\"";
        EXPECT_GT(DarkPixels(screen, L + 3, B, L + 60, B + 75), 10) << "\"Main AV\"";
        EXPECT_GT(DarkPixels(screen, L + 3, B + 77, L + 60, B + 124), 10) << "\"Insert AV\"";
        EXPECT_GT(DarkPixels(screen, L + 3, B + 124, L + 60, B + 151), 10) << "\"Title\"";
        EXPECT_GT(DarkPixels(screen, L + 3, B + 151, L + 60, B + 198), 10) << "\"Ex Audio1\"";
        EXPECT_GT(DarkPixels(screen, L + 3, B + 198, L + 60, B + 245), 10) << "\"Ex Audio2\"";
        // The Main AV band, the transition band and the Insert AV band: button face only.
        int other = 0;
        for (int y : {B + 10, B + 30, B + 47, B + 65, B + 90})
            for (int x = L + 70; x < L + 500; ++x)
                other += screen.rgb(x, y) != face;
        EXPECT_EQ(other, 0);
    }

    // Closing gives the board back: no editor window in the block, no user.
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
    s = Peer();
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.window, 0u);
    EXPECT_EQ(s.users, 0);
    EXPECT_EQ(s.released, 1);
    EXPECT_EQ(s.callback, 0u);
}

// A DV clip named on the command line goes to the end of the timeline once the board is held:
// its Main AV band in the colour of 48 kHz audio across the timeline fitted to it, the total
// time in the status bar.
TEST_F(EditorProgram, AClipNamedOnTheCommandLineLiesOnMainAVInItsAudioColour)
{
    if (!OnDisplay())
        GTEST_SKIP() << "looks at the X display";
    const std::string clip = root.path() + "/clip.avi";
    const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi "
                             "-i sine=frequency=1000:sample_rate=48000 -t 2 -c:v dvvideo -pix_fmt yuv411p "
                             "-c:a pcm_s16le -ac 2 '" + clip + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::string windowsPath = "Z:" + clip;
    for (char& ch : windowsPath)
        if (ch == '/')
            ch = '\\';
    ASSERT_TRUE(Start(windowsPath));
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << BoxLog();
    const uint32_t fill = 0x8BA3F3;  // RGB(139, 163, 243)
    Screen screen;
    TimelineOnScreen t;
    int filled = 0;
    const std::string shot = root.path() + "/screen.xwd";
    for (int i = 0; i < 100 && filled == 0; ++i) {
        ASSERT_TRUE(screen.take(shot));
        t = FindTimeline(screen);
        if (t.stripBottom > 0) {
            const int y = t.top + t.stripBottom + 10;  // inside the clip band, above the 100 % line
            for (int x = t.left + 66; x < t.left + 600; ++x)
                filled += screen.rgb(x, y) == fill;
        }
        if (filled == 0)
            ::Sleep(50);
    }
    ASSERT_GE(t.left, 0);
    // The whole visible width of the fitted timeline is the clip (its frame at x = 65 on).
    EXPECT_EQ(filled, 600 - 66);
    EXPECT_EQ(screen.rgb(t.left + 66, t.top + t.stripBottom + 6 + 21), Rgb(GetSysColor(COLOR_BTNHIGHLIGHT)))
        << "the 100 % level line";

    // Play: every frame of the clip reaches the board's monitor, with its sound.
    const std::string monitor = root.path() + "/monitor.log";
    auto soundFrames = [&] {
        std::ifstream in(monitor);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            n += line.find("rate 48000") != std::string::npos;
        return n;
    };
    const int before = soundFrames();
    ::PostMessageA(editor, WM_COMMAND, 32779, 0);
    int played = before;
    for (int i = 0; i < 600 && played - before < 60; ++i) {
        ::Sleep(50);
        played = soundFrames();
    }
    EXPECT_GE(played - before, 60) << "frames of the clip on the monitor";
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
}

TEST_F(EditorProgram, ABoardThatCannotBeReachedEndsItWithTheStopMessage)
{
    std::ofstream(root.path() + "/board.ini") << "[Faults]\nFpgaDoneNeverHigh=1\n";
    ASSERT_TRUE(Start());
    // The program ends; its exit code is not looked at here: the configuration library's splash
    // clean-up at process exit after a refused bring-up is not the editor's.
    WaitExit();
    const std::string log = BoxLog();
    const std::string line = "Zun Edit\tハードウェアに正しくアクセスできません。\\nプログラムを強制終了します。\t0x00000010";
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

TEST_F(EditorProgram, AStarterThatDiedHoldingTheFlagDoesNotKeepTheEditorOut)
{
    // A program that died while starting left the flag set and nobody holds the interlock.
    win32test::ProgramRun died = win32test::RunTestProgram("editor_board_peer die-starting");
    ASSERT_EQ(died.code, 0) << died.output;
    Seen before = Peer();
    ASSERT_TRUE(before.ok);
    ASSERT_EQ(before.starting, 1);
    ASSERT_TRUE(Start());
    HWND editor = WaitForEditor();
    ASSERT_NE(editor, HWND(NULL)) << "a stale start-up flag kept the editor out";
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitExit(), 0u);
    EXPECT_EQ(BoxLog(), "");
}

}  // namespace
