// Every control in one window: each paints its own rectangle. With CONTROLS_GALLERY set to a
// file name the window's picture is written there (PNG) for a look.
#include "controlstest.h"

#include <win32x/windows.h>

#include <QImage>

#include <algorithm>

#include <cstdlib>

using namespace controlstest;

namespace {

class GalleryControls : public ControlTest {};

TEST_F(GalleryControls, EveryControlPaintsItsRectangle)
{
    // The parent's face, as a dialog has it.
    guitest::FillSurface(parent, RECT{0, 0, 420, 320}, Rgb(GetSysColor(COLOR_BTNFACE)));
    // A negative height asks for a character height of 12 rather than a cell height. The controls
    // share this one font, so it has to outlive them.
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    // Later steps pick controls by their place here: 1 and 3 are checked, 7 takes the focus, 9 to
    // 11 get items, 12 and 13 get scroll values. A new entry belongs at the end, or those indices
    // shift. The combo boxes' heights include their dropped lists.
    std::vector<HWND> all = {
        Make("Button", "Capture Method", BS_GROUPBOX, {8, 4, 200, 84}, 1),
        Make("Button", "Ba&tch", BS_AUTORADIOBUTTON | WS_GROUP, {16, 22, 110, 40}, 1010),
        Make("Button", "Sea&mless", BS_AUTORADIOBUTTON, {16, 42, 110, 60}, 1011),
        Make("Button", "&Expand RGB range", BS_AUTOCHECKBOX, {16, 62, 190, 80}, 1017),
        Make("Button", "&Capture", BS_DEFPUSHBUTTON, {220, 10, 310, 34}, 1025),
        Make("Button", "Cancel", BS_PUSHBUTTON, {320, 10, 410, 34}, 2),
        Make("Static", "AVI &FIle :", SS_LEFT, {220, 44, 290, 60}, 3),
        Make("Edit", "clip0001.avi", ES_AUTOHSCROLL, {290, 42, 410, 62}, 1005, WS_EX_CLIENTEDGE),
        Make("Edit", "キャプチャ設定\r\nsecond line", ES_MULTILINE | ES_WANTRETURN, {220, 70, 410, 120}, 1012,
             WS_EX_CLIENTEDGE),
        Make("ListBox", "", LBS_NOTIFY, {8, 92, 200, 170}, 1700, WS_EX_CLIENTEDGE),
        Make("ComboBox", "", CBS_DROPDOWNLIST, {8, 180, 120, 300}, 1039),
        Make("ComboBox", "", CBS_DROPDOWN, {130, 180, 240, 300}, 1021),
        Make("ScrollBar", "", SBS_HORZ, {8, 214, 240, 231}, 4),
        Make("ScrollBar", "", SBS_VERT, {392, 130, 409, 300}, 5),
        Make("Static", "", SS_ETCHEDHORZ, {250, 140, 380, 142}, 6),
        Make("Static", "Total Time :  00:00:28:01", SS_LEFT | SS_NOPREFIX, {250, 150, 390, 170}, 1036),
    };
    for (HWND h : all)
        SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessageA(all[1], BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(all[3], BM_SETCHECK, BST_CHECKED, 0);
    for (const char* s : {"AUDIO IN1", "AUDIO IN2", "DIGITAL AUDIO IN1", "DIGITAL AUDIO IN2"})
        SendMessageA(all[9], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(all[9], LB_SETCURSEL, 1, 0);
    for (const char* s : {"-1 sec", "0 sec", "1 sec"})
        SendMessageA(all[10], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(all[10], CB_SETCURSEL, 1, 0);
    for (const char* s : {"C", "D"})
        SendMessageA(all[11], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(all[11], CB_SETCURSEL, 0, 0);
    // With a range of 0 to 200 and a page of 16 the greatest position is 200 - 16 + 1 = 185, so 40
    // puts the thumb clear of both ends.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 200, 16, 40, 0};
    SetScrollInfo(all[12], SB_CTL, &si, TRUE);
    SetScrollInfo(all[13], SB_CTL, &si, TRUE);
    SetFocus(all[7]);
    Settle();
    // No control reaches past x 410 or y 300, so this corner shows the parent's own background.
    uint32_t background = guitest::SurfacePixel(parent, 415, 315);
    for (HWND h : all) {
        auto px = Pixels(h);
        // One pixel that differs from the background is enough; a control that drew nothing on the
        // plain face would give a count of 0.
        EXPECT_GT(std::count_if(px.begin(), px.end(), [&](uint32_t p) { return p != background; }), 0)
            << GetDlgCtrlID(h);
    }
    if (const char* path = std::getenv("CONTROLS_GALLERY")) {
        QImage shot = guitest::ScreenOf(parent);
        EXPECT_TRUE(shot.save(path));
    }
    // WM_SETFONT hands over the font without its ownership, so the controls go before the font is
    // deleted.
    for (HWND h : all)
        DestroyWindow(h);
    DeleteObject(font);
}

// A dialog leaves WM_PAINT to the default and draws its face in WM_ERASEBKGND.
TEST_F(GalleryControls, AWindowLeavingItsPaintToTheDefaultGetsItsBackground)
{
    // Messages other than the parent's own WM_ERASEBKGND get an empty optional, so WM_PAINT is
    // left to the default handling.
    r.handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_ERASEBKGND || hwnd != parent)
            return std::nullopt;
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(reinterpret_cast<HDC>(wParam), &rc, b);
        DeleteObject(b);
        // A nonzero result reports the background as erased.
        return 1;
    };
    // Black goes in first, so that magenta at the points read below has to come from the erase
    // handler.
    guitest::FillSurface(parent, RECT{0, 0, 420, 320}, 0x000000);
    HWND label = Make("Static", "Rec Level ( % )", SS_LEFT, {20, 20, 200, 40}, 1);
    // The label waits to paint already; the parent, invalidated after it, still paints first.
    ASSERT_TRUE(win32::detail::WindowNeedsPaint(label));
    // TRUE asks for the erase. The parent is made without WS_CLIPCHILDREN and its fill covers the
    // label's area too, so the label has to paint after it to be seen.
    InvalidateRect(parent, nullptr, TRUE);
    Settle();
    // Both points lie outside the label, which spans x 20 to 200 and y 20 to 40.
    EXPECT_EQ(guitest::SurfacePixel(parent, 5, 5), 0xFF00FFu);
    EXPECT_EQ(guitest::SurfacePixel(parent, 300, 300), 0xFF00FFu);
    EXPECT_NE(Pixel(label, 2, 2), 0xFF00FFu); // the child paints itself over it
    EXPECT_FALSE(r.of(WM_ERASEBKGND).empty());
}

} // namespace
