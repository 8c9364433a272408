// Controls of a program without a screen: a dialog of a headless program still fills, reads
// and clicks its controls, and their painting finds no surface to draw into.
#include "usertest.h"

#include <string>

using namespace usertest;

namespace {

// Each test gets its own visible popup as the parent of its controls, so what the controls tell
// their parent can be read back after every step.
class HeadlessControls : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        parent = MakeWindow(r, "dialog", WS_POPUP | WS_VISIBLE);
        ASSERT_TRUE(parent);
    }
    // Destroying the parent also destroys its child windows, so a test may leave its controls
    // standing.
    void TearDown() override
    {
        DestroyWindow(parent);
    }
    // For a child window the menu argument carries the control's id. That id comes back in the low
    // word of wParam in WM_COMMAND, which is what Codes matches on.
    HWND Make(const char* cls, const char* text, DWORD style, int id)
    {
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 80, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }
    // Gives the notification codes of one control in the order recorded. Nothing here clears the
    // recorder, so the list covers the whole test so far and also proves that no extra
    // notification came.
    std::vector<int> Codes(int id) const
    {
        std::vector<int> out;
        for (auto& s : r.of(WM_COMMAND))
            if (LOWORD(s.wParam) == id)
                out.push_back(HIWORD(s.wParam));
        return out;
    }
    static std::string Text(HWND h)
    {
        char buf[128] = {};
        GetWindowTextA(h, buf, sizeof buf);
        return buf;
    }
    Recorder r;
    HWND parent = nullptr;
};

TEST_F(HeadlessControls, EveryClassIsThereAndAnswersWithoutAForm)
{
    char name[32] = {};
    // The odd mix of upper and lower case is on purpose: class names match without regard to case.
    for (const char* cls : {"Button", "static", "EDIT", "ListBox", "ComboBox", "ScrollBar"}) {
        HWND h = Make(cls, "", 0, 1);
        ASSERT_TRUE(h) << cls;
        GetClassNameA(h, name, sizeof name);
        EXPECT_STRCASEEQ(name, cls);
        EXPECT_NE(SendMessageA(h, WM_GETDLGCODE, 0, 0), 0) << cls;
        DestroyWindow(h);
    }
    // The classes are the layer's: a program cannot register them again.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Button";
    EXPECT_EQ(RegisterClassA(&wc), 0);
}

TEST_F(HeadlessControls, ADialogsControlsFillReadAndClickWithTheirNotifications)
{
    HWND edit = Make("Edit", "", ES_AUTOHSCROLL, 1003);
    HWND check = Make("Button", "Drop", BS_AUTOCHECKBOX, 1002);
    HWND combo = Make("ComboBox", "", CBS_DROPDOWNLIST, 3200);
    HWND list = Make("ListBox", "", LBS_NOTIFY | LBS_SORT, 1700);
    HWND bar = Make("ScrollBar", "", SBS_HORZ, 1200);

    SetWindowTextA(edit, "00:00:01:02");
    EXPECT_EQ(Text(edit), "00:00:01:02");
    EXPECT_EQ(Codes(1003), (std::vector<int>{EN_UPDATE, EN_CHANGE}));

    SendMessageA(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Codes(1002), (std::vector<int>{BN_CLICKED}));

    for (const char* s : {"NTSC", "PAL"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(Text(combo), "PAL");
    // Two items have the indexes 0 and 1, so 2 is refused. The refusal also clears the selection,
    // which is why the text is empty afterwards.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 2, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), -1);
    EXPECT_EQ(Text(combo), "");

    for (const char* s : {"YUV", "S-VIDEO"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // LBS_SORT puts "S-VIDEO" at 0 and "YUV" at 1 although "YUV" was added first. The start index
    // -1 searches from the top, and the exact match still ignores case.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("yuv")), 1);

    // The range is 0 to 255 with no page size, so the position 300 is clamped and the call returns
    // 255.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS, 0, 255, 0, 300, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 255);
    SendMessageA(bar, WM_KEYDOWN, VK_HOME, 0);
    auto scrolls = r.of(WM_HSCROLL);
    // One key press gives two scroll messages; only the order matters here, with SB_LEFT first.
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_LEFT);

    // Painting finds nothing to draw into and validates.
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    PumpPending();
    EXPECT_TRUE(IsWindow(edit));
}

} // namespace
