// Message boxes, the keyboard state and the active, focus and foreground windows.
#include "usertest.h"

#include <win32test/keyboard.h>
#include <win32test/msgbox.h>

#include <fstream>
#include <thread>

using namespace usertest;

namespace {

// Checks message boxes, key state and window activation without a screen or a real keyboard. A box
// goes to the headless presenter, which answers with the default button and adds a line to
// messagebox.log in the machine root, or to a ScriptedMessageBoxes object for as long as one is in
// scope. The log is read back here line by line. Key state comes only from what the tests press
// through win32test, and activation is checked both by the getters and by the messages a Recorder
// collects from its windows.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class MessageBoxes : public UserTest {};

TEST_F(MessageBoxes, HeadlessBoxesAreLoggedAndAnsweredWithTheirDefaultButton)
{
    struct Case {
        UINT style;
        int answer;
    };
    // The MB_DEFBUTTON bits number the button that answers: the second of Abort, Retry, Ignore is
    // IDRETRY. A number past the last button falls back to the first, so MB_DEFBUTTON3 on Retry
    // and Cancel gives IDRETRY.
    const Case cases[] = {
        {MB_OK | MB_ICONSTOP, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 | MB_SYSTEMMODAL, IDRETRY},
        {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button: the first
        {MB_RETRYCANCEL | MB_DEFBUTTON3 | MB_TASKMODAL, IDRETRY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.style), c.answer) << std::hex << c.style;

    EXPECT_EQ(MessageBoxExA(nullptr, "ハードウェアに正しくアクセスできません。\nプログラムを強制終了します。",
                            "Tavik[32]", MB_OK | MB_ICONSTOP | MB_TOPMOST, 1041),
              IDOK);
    // A null caption is logged as "Error".
    MessageBoxA(nullptr, "tab\there, back\\slash", nullptr, MB_OK);
    auto lines = ReadLines(root.path() + "/messagebox.log");
    // Ten cases and the two boxes after them make twelve lines; this holds only because a newline
    // inside a text is written as an escape.
    ASSERT_EQ(lines.size(), std::size(cases) + 2);
    EXPECT_EQ(lines[0], "caption\ttext\t0x00000010");
    EXPECT_EQ(lines[std::size(cases)],
              "Tavik[32]\tハードウェアに正しくアクセスできません。\\nプログラムを強制終了します。\t0x00040010");
    // Tabs and backslashes in the text are escaped as well, so a raw tab can only be a field
    // separator.
    EXPECT_EQ(lines.back(), "Error\ttab\\there, back\\\\slash\t0x00000000");
}

TEST_F(MessageBoxes, ScriptedPresenterRecordsAndAnswersInOrder)
{
    {
        win32test::ScriptedMessageBoxes boxes;
        // One answer for two boxes: the first takes IDNO although its default is Yes, the second
        // finds no answer left and gets its default, IDRETRY.
        boxes.answer(IDNO);
        Recorder r;
        HWND owner = MakeWindow(r);
        EXPECT_EQ(MessageBoxA(owner, "Save?", "Zun Edit", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
        EXPECT_EQ(MessageBoxExA(nullptr, "Again?", "Zun Edit", MB_RETRYCANCEL, 1033), IDRETRY);
        MessageBeep(MB_ICONASTERISK);
        auto seen = boxes.boxes();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].owner, owner);
        EXPECT_EQ(seen[0].text, "Save?");
        EXPECT_EQ(seen[0].caption, "Zun Edit");
        EXPECT_EQ(seen[0].style, (UINT)(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(seen[0].answer, IDNO);
        EXPECT_EQ(seen[1].language, 1033);
        EXPECT_EQ(seen[1].answer, IDRETRY);
        EXPECT_EQ(boxes.beeps(), std::vector<UINT>{MB_ICONASTERISK});
    }
    // Gone with its scope: the headless presenter answers again.
    MessageBoxA(nullptr, "after", "c", MB_OK);
    MessageBeep(0xFFFFFFFF);
    // Only the box shown after the scope is logged; the two scripted ones left no line.
    EXPECT_EQ(ReadLines(root.path() + "/messagebox.log").size(), 1u);
    auto debug = ReadLines(root.path() + "/debug.log");
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.back(), "MessageBeep 0xFFFFFFFF");
}

class Keyboard : public UserTest {
protected:
    // The key state is not part of the fixture, so a key left down or toggled would reach the next
    // test.
    void TearDown() override { win32test::ResetKeyboard(); }
};

TEST_F(Keyboard, AsyncStateFollowsTheKeysTheLayerIsTold)
{
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    {
        win32test::ScopedKeyDown esc(VK_ESCAPE);
        // Kept in a variable because reading clears the low bit; both checks must look at the same
        // read.
        SHORT first = GetAsyncKeyState(VK_ESCAPE);
        EXPECT_TRUE(first & 0x8000);
        EXPECT_TRUE(first & 1);  // pressed since the last look
        EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 1, 0);
        EXPECT_LT(GetKeyState(VK_ESCAPE), 0);
    }
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);

    struct Case {
        int pressed;
        int asked;
    };
    // Pressing a left or right key also holds the key without a side, so both codes must read as
    // down.
    const Case sides[] = {{VK_LSHIFT, VK_SHIFT}, {VK_RCONTROL, VK_CONTROL}, {VK_LMENU, VK_MENU}};
    for (const Case& c : sides) {
        win32test::ScopedKeyDown key(c.pressed);
        EXPECT_TRUE(GetAsyncKeyState(c.asked) & 0x8000) << c.pressed;
        EXPECT_TRUE(GetAsyncKeyState(c.pressed) & 0x8000) << c.pressed;
    }
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);

    win32test::SetKeyDown(VK_CAPITAL, true);
    win32test::SetKeyDown(VK_CAPITAL, false);
    // The low bit flips with each press: 1 after the first, 0 after the second. The sign bit would
    // mean held.
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);  // toggled on, not held
    win32test::SetKeyDown(VK_CAPITAL, true);
    win32test::SetKeyDown(VK_CAPITAL, false);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
}

class Activation : public UserTest {};

TEST_F(Activation, ShowingMakesATopLevelWindowActiveForEveryThreadOfTheProcess)
{
    Recorder r;
    HWND main = MakeWindow(r, "main");
    HWND child = MakeWindow(r, "child", WS_CHILD | WS_VISIBLE, main, 1);
    // Making the windows, even a child with WS_VISIBLE, activates nothing yet.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    ShowWindow(main, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(GetFocus(), main);
    HWND seenByWorker = nullptr;
    std::thread([&] { seenByWorker = GetActiveWindow(); }).join();
    EXPECT_EQ(seenByWorker, main);  // a job thread compares its owner with the active window

    // Forgets the messages from showing the window, so that exactly one loss and one gain of focus
    // remain to be counted.
    r.clear();
    EXPECT_EQ(SetFocus(child), main);
    EXPECT_EQ(GetFocus(), child);
    auto kill = r.of(WM_KILLFOCUS);
    auto set = r.of(WM_SETFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(kill[0].hwnd, main);
    EXPECT_EQ(set[0].hwnd, child);

    HWND second = MakeWindow(r, "second");
    r.clear();
    EXPECT_EQ(SetActiveWindow(second), main);
    auto activations = r.of(WM_ACTIVATE);
    ASSERT_EQ(activations.size(), 2u);
    // The old window is told first, then the new one.
    EXPECT_EQ(activations[0].hwnd, main);
    EXPECT_EQ(LOWORD(activations[0].wParam), WA_INACTIVE);
    EXPECT_EQ(activations[1].hwnd, second);
    EXPECT_EQ(LOWORD(activations[1].wParam), WA_ACTIVE);
    EXPECT_TRUE(SetForegroundWindow(main));
    EXPECT_EQ(GetForegroundWindow(), main);
    DestroyWindow(main);
    // The second window still exists but does not take over, and the focus goes with the destroyed
    // window.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
}

}  // namespace
