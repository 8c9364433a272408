// The editor as a user starts it, for the program tests: the program's process on the machine
// root, what another process sees of it, the X server's screen (xwd) and the timeline on it.
#pragma once

#include <windows.h>

#include <testroot.h>
#include <xwdscreen.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace editortest {

inline bool OnDisplay()
{
    return std::getenv("ZUNEDIT_ON_DISPLAY") != nullptr;
}

// The X server's screen: its image of the root window.
using Screen = win32test::XwdScreen;

inline uint32_t Rgb(COLORREF c)
{
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// What the board peer prints for those arguments ("deck", "audio", "clipboard").
inline std::string PeerSays(const std::string& arguments)
{
    return win32test::RunTestProgram("editor_board_peer " + arguments).output;
}

// A PAL machine with the profile given.
inline void PalMachine(win32test::ScopedMachineRoot& root, const std::string& profile)
{
    root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n");
    std::ofstream(root.path() + "/board.ini") << "[Board]\nStandard=PAL\n";
    ::mkdir((root.driveC() + "/Windows").c_str(), 0755);
    std::ofstream(root.driveC() + "/Windows/sarvico.ini") << "[Tavik]\nVideoStandard=1\nIrqTest=0\n";
    std::ofstream(root.driveC() + "/Windows/zunedit.ini") << "[Config]\n" << profile;
}

// A one-second PAL DV clip on drive C; its path as the editor names it.
inline std::string MakeClip(win32test::ScopedMachineRoot& root, const std::string& name)
{
    ::mkdir((root.driveC() + "/Clips").c_str(), 0755);
    const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi "
                             "-i sine=frequency=1000:sample_rate=48000 -t 1 -c:v dvvideo -pix_fmt yuv420p "
                             "-c:a pcm_s16le -ac 2 '" + root.driveC() + "/Clips/" + name + "'";
    if (std::system(make.c_str()) != 0)
        return "";
    return "C:\\Clips\\" + name;
}

// Waits (at most a minute of the machine's time) until the condition holds.
template <class F>
bool WaitUntil(F condition)
{
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > 60000)
            return false;
        ::Sleep(50);
    }
    return true;
}

class EditorProgram : public win32test::MachineRootTest {
protected:
    void SetUp() override
    {
        if (!OnDisplay())
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
    DWORD WaitExit(DWORD timeoutMs = 60000)
    {
        EXPECT_EQ(::WaitForSingleObject(process, timeoutMs), WAIT_OBJECT_0);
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
    // A value of the editor's profile section Config as the file holds it ("" when absent).
    std::string ProfileValue(const std::string& key) const
    {
        std::ifstream in(root.driveC() + "/Windows/zunedit.ini");
        bool config = false;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line[0] == '[')
                config = line == "[Config]";
            else if (config && line.compare(0, key.size() + 1, key + "=") == 0)
                return line.substr(key.size() + 1);
        }
        return "";
    }
    // Waits (at most a minute) until the profile holds that value.
    bool WaitProfile(const std::string& key, const std::string& value) const
    {
        for (int i = 0; i < 1200; ++i) {
            if (ProfileValue(key) == value)
                return true;
            ::Sleep(50);
        }
        return false;
    }
    // The editor's main window once it exists (the window table is the machine's).
    HWND FindEditorWindow() const
    {
        if (!projectTitle.empty())
            if (HWND w = ::FindWindowA(NULL, (projectTitle + " - Zun Edit").c_str()))
                return w;
        for (const char* title : {"Untitled - Zun Edit", "無題 - Zun Edit", "Zun Edit"})
            if (HWND w = ::FindWindowA(NULL, title))
                return w;
        return NULL;
    }
    // The main window's title of an opened project ("story.tsm").
    std::string projectTitle;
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

inline TimelineOnScreen FindTimeline(const Screen& s)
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

inline int DarkPixels(const Screen& s, int x0, int y0, int x1, int y1)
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

// Real input on the X display, as a user gives it (XTest through xdotool).
inline std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        ::pclose(p);
    }
    return out;
}

// The visible X windows whose name matches the pattern.
inline std::vector<std::string> XWindows(const std::string& pattern)
{
    std::istringstream ids(Shell("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null"));
    std::vector<std::string> out;
    for (std::string id; ids >> id;)
        out.push_back(id);
    return out;
}

// Waits (at most a minute) until a window of that name is shown (or gone); its id.
inline std::string WaitXWindow(const std::string& pattern, bool shown = true)
{
    for (int i = 0; i < 1200; ++i) {
        std::vector<std::string> w = XWindows(pattern);
        if (shown && !w.empty())
            return w.front();
        if (!shown && w.empty())
            return "gone";
        ::Sleep(50);
    }
    return "";
}

inline void XKeys(const std::string& window, const std::string& keys)
{
    Shell("xdotool windowfocus --sync " + window + " key --delay 40 " + keys);
}

inline void XDoubleClick(int x, int y)
{
    Shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 120 1");
}

// The file dialog's completion list: the program's one shown window without a title of its
// own (the window system names it after the program).
inline bool CompletionListShown()
{
    std::string names = Shell("for w in $(xdotool search --onlyvisible --classname zunedit 2>/dev/null); do "
                              "xdotool getwindowname $w; done");
    return ("\n" + names).find("\nzunedit\n") != std::string::npos;
}

// Types a name into the file dialog of that title and confirms it, as a user does: the name
// over the proposed one, then Enter until the dialog goes. False when the dialog never showed
// or never went.
//
// Typing a name that has matches opens the completion list, sometimes a moment after the last
// key, and a loaded program may still be reading the typed keys when the list is looked at.
// While the list is open it takes Enter for itself, and Escape would close it; but Escape
// reaching the dialog after the list closed by itself would cancel the dialog, and nothing
// would be saved. So the list is closed with a click on the dialog's bare margin, which closes
// an open list and does nothing otherwise, and Enter goes only when no list is seen; a list
// opening just after that costs one more round.
inline bool AnswerFileDialog(const std::string& title, const std::string& name)
{
    std::string dialog = WaitXWindow(title);
    if (dialog.empty()) {
        std::fprintf(stderr, "no window \"%s\" among: %s\n", title.c_str(),
                     Shell("for w in $(xdotool search --onlyvisible --name '.*'); do xdotool getwindowname $w; done")
                         .c_str());
        return false;
    }
    // The pointer goes out of the way first: resting where the completion list opens, it would
    // make the entry under it current, and Enter would take that name instead of the typed one.
    Shell("xdotool mousemove 0 0");
    XKeys(dialog, "ctrl+a");
    Shell("xdotool type --delay 20 '" + name + "'");
    for (int i = 0; i < 10 && !XWindows(title).empty(); ++i) {
        for (int k = 0; k < 10 && !CompletionListShown(); ++k)
            ::Sleep(50);
        if (CompletionListShown()) {
            Shell("xdotool mousemove --window " + dialog + " 3 3 click 1");
            for (int k = 0; k < 40 && CompletionListShown(); ++k)
                ::Sleep(50);
            continue;
        }
        XKeys(dialog, "Return");
        for (int k = 0; k < 40 && !XWindows(title).empty(); ++k)
            ::Sleep(50);
    }
    return XWindows(title).empty();
}

}  // namespace editortest
