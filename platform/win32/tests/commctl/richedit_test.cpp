// The rich edit without a screen: its text, selection, character and paragraph formats, limit,
// options and change notifications.
#include "usertest.h"

#include <richedit.h>
#include <win32x/commctl.h>

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace usertest;

namespace {

class RichEditControl : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        parent = MakeWindow(rec, "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // ES_MULTILINE is needed for the tests that set text with line breaks.
        edit = CreateWindowExA(0, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 200, 100, parent,
                               reinterpret_cast<HMENU>(9), nullptr, nullptr);
        ASSERT_TRUE(edit);
    }
    void TearDown() override { DestroyWindow(parent); }

    std::string Text()
    {
        char buf[256];
        GetWindowTextA(edit, buf, sizeof buf);
        return buf;
    }
    // Counts over everything recorded since the test began, so the expected numbers grow from one
    // check to the next.
    int Changes()
    {
        int n = 0;
        for (auto& s : rec.of(WM_COMMAND))
            if (HIWORD(s.wParam) == EN_CHANGE && reinterpret_cast<HWND>(s.lParam) == edit)
                ++n;
        return n;
    }
    // Sends characters only, with no key presses around them. The cast keeps a byte above 127 from
    // turning into a negative character code.
    void Type(const char* s)
    {
        for (; *s; ++s)
            SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*s), 1);
    }

    Recorder rec;
    HWND parent = nullptr, edit = nullptr;
};

TEST_F(RichEditControl, TextSelectionAndChangesThroughTheEventMask)
{
    SetWindowTextA(edit, "line one\r\nline two");
    EXPECT_EQ(Text(), "line one\r\nline two");
    // Window text counts a line break as two characters: 8 + 2 + 8.
    EXPECT_EQ(GetWindowTextLengthA(edit), 18);
    EXPECT_EQ(Changes(), 0);  // no ENM_CHANGE yet

    // The return value is the mask that was replaced. It starts as 0, which is why setting the
    // text above was not reported.
    EXPECT_EQ(SendMessageA(edit, EM_SETEVENTMASK, 0, 0x701), 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETEVENTMASK, 0, 0), 0x701);
    // A paragraph break is one character: "two" starts at 14.
    CHARRANGE cr{14, 17};
    // The first line takes positions 0 to 7, the break is 8, and the second line starts at 9. The
    // range 14 to 17 therefore covers its last word, and the end is returned.
    EXPECT_EQ(SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)), 17);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("2"));
    EXPECT_EQ(Text(), "line one\r\nline 2");
    EXPECT_EQ(Changes(), 1);
    CHARRANGE now{};
    SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&now));
    // The replacement is one character long, so the caret lands at 14 + 1.
    EXPECT_EQ(now.cpMin, 15);
    EXPECT_EQ(now.cpMax, 15);
    Type("x");
    EXPECT_EQ(Text(), "line one\r\nline 2x");
    EXPECT_EQ(Changes(), 2);
    // All, then the caret at the end.
    cr = {0, -1};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    char sel[64];
    // The copied text has the break as two characters, 8 + 2 + 7 = 17, while positions count it as
    // one, so the end of the text below is 16.
    EXPECT_EQ(SendMessageA(edit, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(sel)), 17);
    // A start of -1 drops the selection and puts the caret at its end.
    cr = {-1, 0};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&now));
    EXPECT_EQ(now.cpMin, 16);
    EXPECT_EQ(now.cpMax, 16);
    // Japanese text counts characters.
    SetWindowTextA(edit, "タイトル");
    cr = {0, -1};
    // Four characters, although the string takes more than one byte for each of them.
    EXPECT_EQ(SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)), 4);
}

TEST_F(RichEditControl, CharacterFormatsKeepFaceHeightColourEffectsAndCharset)
{
    SetWindowTextA(edit, "abcdef");
    CHARRANGE cr{2, 4};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    CHARFORMAT cf{};
    cf.cbSize = sizeof cf;
    // The mask says which fields count. Italic is in it but not in the effects, so it is switched
    // off rather than left as it was.
    cf.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_CHARSET;
    cf.dwEffects = CFE_BOLD;
    // Heights are in twentieths of a point, so 480 / 20 = 24.
    cf.yHeight = 480;  // 24 points
    cf.crTextColor = RGB(200, 10, 20);
    cf.bCharSet = 128;
    std::strcpy(cf.szFaceName, "@Gothic");  // a vertical face keeps its name
    EXPECT_TRUE(SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));

    CHARFORMAT back{};
    back.cbSize = sizeof back;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&back));
    EXPECT_STREQ(back.szFaceName, "@Gothic");
    EXPECT_EQ(back.yHeight, 480);
    EXPECT_EQ(back.crTextColor, RGB(200, 10, 20));
    EXPECT_EQ(back.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_AUTOCOLOR), static_cast<DWORD>(CFE_BOLD));
    EXPECT_EQ(back.bCharSet, 128);
    // Outside the selection the text kept its format.
    cr = {0, 1};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back.dwEffects & CFE_BOLD, 0u);
    // A structure of the wrong size is refused.
    cf.cbSize = 8;
    EXPECT_FALSE(SendMessageA(edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf)));
}

TEST_F(RichEditControl, ParagraphAlignmentAndAtMostThirtyTwoTabStops)
{
    SetWindowTextA(edit, "one\r\ntwo");
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT | PFM_TABSTOPS;
    pf.wAlignment = PFA_CENTER;
    pf.cTabCount = 40;  // more than there is room for: only MAX_TAB_STOPS are read
    for (int i = 0; i < MAX_TAB_STOPS; ++i)
        pf.rgxTabs[i] = 720 * (i + 1);
    // The selection is empty, yet a paragraph format applies to the whole paragraph holding the
    // caret.
    CHARRANGE cr{0, 0};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_TRUE(SendMessageA(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
    PARAFORMAT back{};
    back.cbSize = sizeof back;
    SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back.wAlignment, PFA_CENTER);
    EXPECT_EQ(back.cTabCount, MAX_TAB_STOPS);
    EXPECT_EQ(back.rgxTabs[0], 720);
    EXPECT_EQ(back.rgxTabs[31], 720 * 32);
    // The second paragraph was not in the selection.
    cr = {5, 5};
    SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back.wAlignment, PFA_LEFT);
}

TEST_F(RichEditControl, LimitOptionsAndBackground)
{
    SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    SendMessageA(edit, EM_EXLIMITTEXT, 0, 5);
    // The first five letters fit and the last two are dropped. EN_MAXTEXT arrives although the
    // event mask holds only ENM_CHANGE.
    Type("abcdefg");
    EXPECT_EQ(Text(), "abcde");
    bool maxText = false;
    for (auto& s : rec.of(WM_COMMAND))
        maxText |= HIWORD(s.wParam) == EN_MAXTEXT;
    EXPECT_TRUE(maxText);

    EXPECT_EQ(SendMessageA(edit, EM_SETOPTIONS, ECOOP_OR, ECO_READONLY) & ECO_READONLY, static_cast<LRESULT>(ECO_READONLY));
    // The option and the window style have to agree, since a program may look at either.
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY);
    // Backspace arrives as a character. It is ignored while the control is read-only and works
    // again once the option is cleared.
    SendMessageA(edit, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(Text(), "abcde");
    SendMessageA(edit, EM_SETOPTIONS, ECOOP_AND, ~static_cast<LPARAM>(ECO_READONLY));
    SendMessageA(edit, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(Text(), "abcd");

    // With wParam 0 the colour in lParam is set, with 1 the system's window colour is used and
    // lParam is ignored. Both return the colour in use before.
    EXPECT_EQ(SendMessageA(edit, EM_SETBKGNDCOLOR, 0, RGB(255, 0, 255)), static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(SendMessageA(edit, EM_SETBKGNDCOLOR, 1, 0), static_cast<LRESULT>(RGB(255, 0, 255)));
    EXPECT_TRUE(win32::detail::RichEditDocument(edit));
    // A window that is not a rich edit has no document, so the answer is null.
    EXPECT_FALSE(win32::detail::RichEditDocument(parent));
    UpdateWindow(parent);
}

}  // namespace
