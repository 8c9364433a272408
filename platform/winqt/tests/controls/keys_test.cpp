// The keyboard as controls read it: GetKeyState after an input message was taken answers the keys of
// that message's time, and Ctrl with a letter types its control character.
#include "controlstest.h"

#include <win32x/input.h>

#include <algorithm>

using namespace controlstest;

namespace {

class KeyControls : public ControlTest {};

TEST_F(KeyControls, GetKeyStateAnswersTheModifiersOfTheMessageBeingHandled)
{
    std::vector<std::pair<WPARAM, bool>> seen;
    std::vector<WPARAM> chars;
    r.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_KEYDOWN && wParam != VK_SHIFT && wParam != VK_CONTROL)
            seen.push_back({wParam, GetKeyState(VK_SHIFT) < 0});
        if (msg == WM_CHAR)
            chars.push_back(wParam);
        return std::nullopt;
    };
    SetFocus(parent);
    // The whole click (Shift down, Tab, Shift up) is queued before the first message is taken.
    QTest::keyClick(form, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(form, Qt::Key_Tab);
    QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier);
    Drain();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair<WPARAM, bool>{VK_TAB, true}));
    EXPECT_EQ(seen[1], (std::pair<WPARAM, bool>{VK_TAB, false}));
    EXPECT_FALSE(GetKeyState(VK_SHIFT) < 0); // no message taken since: the keyboard now
    EXPECT_NE(std::find(chars.begin(), chars.end(), WPARAM(3)), chars.end());
    EXPECT_EQ(std::find(chars.begin(), chars.end(), WPARAM('c')), chars.end());
    // A key state set directly is read directly.
    win32::detail::SetKeyDown(VK_SHIFT, true);
    EXPECT_TRUE(GetKeyState(VK_SHIFT) < 0);
    win32::detail::SetKeyDown(VK_SHIFT, false);
}

// What IsDialogMessage and accelerator tables do: look at the key state between taking a
// message and dispatching it; the characters of a key keep its state too.
TEST_F(KeyControls, AMessageLoopSeesTheKeysOfTheMessageItTookAndItsCharacters)
{
    std::vector<bool> ctrlInChar;
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CHAR)
            ctrlInChar.push_back(GetKeyState(VK_CONTROL) < 0);
        return std::nullopt;
    };
    SetFocus(parent);
    QTest::keyClick(form, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(form, Qt::Key_V, Qt::ControlModifier);
    std::vector<bool> shiftAtTab;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_KEYDOWN && m.wParam == VK_TAB)
            shiftAtTab.push_back(GetKeyState(VK_SHIFT) < 0);
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(shiftAtTab, (std::vector<bool>{true}));
    EXPECT_EQ(ctrlInChar, (std::vector<bool>{false, true})); // the Tab, then Ctrl+V
    EXPECT_FALSE(GetKeyState(VK_CONTROL) < 0);
}

} // namespace
