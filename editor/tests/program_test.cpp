// Zun Edit as a user starts it: the program on the simulated board, seen from another process
// (the shared state block, its main window) and, on an X display, on the screen as the X server
// shows it (the root window read with xwd).
#include "program_fixture.h"

namespace {

using namespace editortest;

TEST_F(EditorProgram, StartsOnTheBoardShowsItsTimelineAndLetsTheBoardGoAtTheEnd)
{
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
    // The block lives with the board's daemon: it stays for the peer that looks after the close
    // (the daemon's usual 3 s without a client can pass before the peer starts).
    std::ofstream(root.path() + "/board.ini") << "[Daemon]\nLinger=20\n";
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
    // The clip's envelope, flat at 100 %, in black over the band's 100 % line.
    EXPECT_EQ(screen.rgb(t.left + 300, t.top + t.stripBottom + 6 + 21), 0u) << "the envelope at 100 %";
    EXPECT_EQ(screen.rgb(t.left + 300, t.top + t.stripBottom + 6 + 20), fill);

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
    // The clip made the untitled project a changed one: closing asks to save it, and No goes.
    ::PostMessageA(editor, WM_CLOSE, 0, 0);
    const std::string ask = WaitXWindow("^Zun Edit$");
    ASSERT_FALSE(ask.empty()) << "no question before the changed project goes";
    XKeys(ask, "alt+n");
    EXPECT_EQ(WaitExit(), 0u);
}

TEST_F(EditorProgram, ABoardThatCannotBeReachedEndsItWithTheStopMessage)
{
    std::ofstream(root.path() + "/board.ini") << "[Faults]\nFpgaDoneNeverHigh=1\n";
    ASSERT_TRUE(Start());
    // The program ends, and ends cleanly: the configuration library's splash is taken down at
    // process exit without touching what the exit already freed. The bring-up first polls the
    // FPGA's DONE line through the kernel driver 65535 times, which takes minutes on a loaded
    // machine.
    EXPECT_EQ(WaitExit(240000), 0u);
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
