// Buttons: clicks with the mouse and the keyboard, the automatic check boxes and radio groups,
// states and styles, owner drawing, pictures, group boxes and the dialog codes of all classes.
#include "controlstest.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

using namespace controlstest;

namespace {

// Each test creates child windows under one parent, drives them by mouse, keyboard or direct
// messages, and judges the outcome in three ways: the notifications the parent received, the state
// the control answers, and the pixels it painted. The recorded notifications add up through a
// test, so the expected BN_CLICKED counts are running totals unless the recorder is cleared. Mouse
// and key input is followed by PumpGui, which waits for its effect, while a click sent with
// BM_CLICK is checked as soon as SendMessageA returns. Reference pictures are taken after Settle,
// so that later comparisons start from a finished drawing.
class ButtonControls : public ControlTest {};

TEST_F(ButtonControls, AClickChecksAnAutomaticBoxTellsTheParentAndChangesItsPicture)
{
    HWND box = Make("Button", "Check", BS_AUTOCHECKBOX, {10, 10, 150, 30}, 101);
    Settle();
    auto unchecked = Pixels(box);
    Click(box, 6, 10);
    ASSERT_TRUE(guitest::PumpGui([&] { return Commands(BN_CLICKED).size() == 1; }));
    auto note = Commands(BN_CLICKED)[0];
    EXPECT_EQ(LOWORD(note.wParam), 101);
    EXPECT_EQ(reinterpret_cast<HWND>(note.lParam), box);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The click has to leave the focus on the box, because the Space key below is sent without
    // naming a window.
    EXPECT_EQ(GetFocus(), box);
    Settle();
    auto checked = Pixels(box);
    EXPECT_NE(checked, unchecked);

    // Space clicks it again; + and - set it whatever it was.
    Key(Qt::Key_Space);
    ASSERT_TRUE(guitest::PumpGui([&] { return Commands(BN_CLICKED).size() == 2; }));
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(box, WM_CHAR, '+', 0);
    // The second plus finds the box already checked and must not notify again: one click by mouse,
    // one by Space and one for the first plus make the total of 3 below.
    SendMessageA(box, WM_CHAR, '+', 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Commands(BN_CLICKED).size(), 3u);
    Settle();
    // Equal pixels here show that the picture follows the check state alone, not the way the box
    // came to be checked.
    EXPECT_EQ(Pixels(box), checked);
}

TEST_F(ButtonControls, APushIsAClickOnlyWhenReleasedOverTheButton)
{
    HWND push = Make("Button", "Push", BS_PUSHBUTTON, {10, 10, 110, 40}, 102);
    Settle();
    auto up = Pixels(push);
    Press(push, 20, 10);
    EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    // The capture keeps mouse moves coming to the button once the pointer has left it, which is
    // how it learns to spring back.
    EXPECT_EQ(GetCapture(), push);
    EXPECT_NE(Pixels(push), up);
    // The button is 100 wide, so x = 200 in its own coordinates is well outside. A move has no
    // button that caused it, hence NoButton, but the left one must be listed as still held for
    // this to be a drag.
    QMouseEvent away(QEvent::MouseMove, At(push, 200, 10), form->mapToGlobal(At(push, 200, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &away);
    Drain();
    EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    Release(push, 200, 10);
    EXPECT_TRUE(Commands(BN_CLICKED).empty());
    EXPECT_NE(GetCapture(), push);

    Click(push, 20, 10);
    ASSERT_TRUE(guitest::PumpGui([&] { return Commands(BN_CLICKED).size() == 1; }));
    // BM_CLICK stands for a whole press and release, so it adds exactly one notification without
    // any pointer position.
    SendMessageA(push, BM_CLICK, 0, 0);
    EXPECT_EQ(Commands(BN_CLICKED).size(), 2u);
    // A disabled button takes no BM_CLICK.
    EnableWindow(push, FALSE);
    SendMessageA(push, BM_CLICK, 0, 0);
    EXPECT_EQ(Commands(BN_CLICKED).size(), 2u);
}

TEST_F(ButtonControls, AutomaticRadioButtonsKeepOneCheckPerGroupAndTheCheckedOneIsTheTabStop)
{
    // WS_GROUP on A opens a group that runs in creation order up to the next control with
    // WS_GROUP, so A, B and C belong together and D starts another.
    HWND a = Make("Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 100, 30}, 1);
    HWND b = Make("Button", "B", BS_AUTORADIOBUTTON, {10, 30, 100, 50}, 2);
    HWND c = Make("Button", "C", BS_AUTORADIOBUTTON, {10, 50, 100, 70}, 3);
    HWND other = Make("Button", "D", BS_AUTORADIOBUTTON | WS_GROUP, {10, 70, 100, 90}, 4);
    SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    // A was created without WS_TABSTOP; checking it by message is enough to add the style.
    EXPECT_TRUE(GetWindowLongA(a, GWL_STYLE) & WS_TABSTOP);

    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(c, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED); // another group
    EXPECT_FALSE(GetWindowLongA(a, GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongA(b, GWL_STYLE) & WS_TABSTOP);

    Click(c, 5, 10);
    ASSERT_TRUE(guitest::PumpGui([&] { return SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // One click on B and one on C make two. The BM_SETCHECK messages above changed checks without
    // notifying, so index 1 is C with its id 3.
    ASSERT_EQ(Commands(BN_CLICKED).size(), 2u);
    EXPECT_EQ(LOWORD(Commands(BN_CLICKED)[1].wParam), 3);

    // A plain radio button changes only when told.
    HWND plain = Make("Button", "P", BS_RADIOBUTTON | WS_GROUP, {200, 10, 300, 30}, 5);
    // The parent is still told of the click, which raises the total to 3, but without the
    // automatic style the check stays as it was.
    SendMessageA(plain, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Commands(BN_CLICKED).size(), 3u);
}

TEST_F(ButtonControls, ThreeStateBoxesCycleAndTwoStateBoxesTakeIndeterminateAsChecked)
{
    HWND three = Make("Button", "3", BS_AUTO3STATE, {10, 10, 100, 30}, 1);
    HWND two = Make("Button", "2", BS_CHECKBOX, {10, 40, 100, 60}, 2);
    std::vector<LRESULT> seen;
    // Three clicks from unchecked go once round the cycle, so the last one also proves the wrap
    // back to the start.
    for (int i = 0; i < 3; ++i) {
        SendMessageA(three, BM_CLICK, 0, 0);
        seen.push_back(SendMessageA(three, BM_GETCHECK, 0, 0));
    }
    EXPECT_EQ(seen, (std::vector<LRESULT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}));
    SendMessageA(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(two, BM_CLICK, 0, 0); // not automatic: the parent decides
    EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(ButtonControls, SetStyleMakesADefaultButtonAndSetStateShowsItPushed)
{
    HWND push = Make("Button", "OK", BS_PUSHBUTTON, {10, 10, 110, 40}, IDOK);
    EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    // Only the type bits of the style are replaced; the window styles above them, such as
    // WS_VISIBLE, have to survive, or the button would vanish from the screen.
    SendMessageA(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLongA(push, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(GetWindowLongA(push, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    Settle();
    auto normal = Pixels(push);
    // BM_SETSTATE changes the look only. Setting and clearing it is not a click, so no BN_CLICKED
    // may follow.
    SendMessageA(push, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_NE(Pixels(push), normal);
    SendMessageA(push, BM_SETSTATE, FALSE, 0);
    EXPECT_EQ(Pixels(push), normal);
    EXPECT_TRUE(Commands(BN_CLICKED).empty());
}

// The owner paints a pressed button red and a released one blue.
TEST_F(ButtonControls, AnOwnerDrawnButtonIsPaintedByItsParentWithItsPressedState)
{
    std::vector<DRAWITEMSTRUCT> draws;
    r.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // Other messages are left to the usual handling, so the parent still records the
        // BN_CLICKED awaited further down.
        if (msg != WM_DRAWITEM)
            return std::nullopt;
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // The structure belongs to the sender and is valid only during the message, so it is
        // copied for the checks made later. The copy's hDC must not be drawn on afterwards.
        draws.push_back(*dis);
        EXPECT_EQ(wParam, dis->CtlID);
        HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 0, 255));
        FillRect(dis->hDC, &dis->rcItem, b);
        DeleteObject(b);
        return TRUE;
    };
    HWND owner = Make("Button", "", BS_OWNERDRAW, {20, 20, 32, 32}, 103);
    Settle();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, (UINT)ODT_BUTTON);
    EXPECT_EQ(draws.back().CtlID, 103u);
    EXPECT_EQ(draws.back().hwndItem, owner);
    // The item rectangle is relative to the button: 32 - 20 gives 12, not the parent's coordinate
    // 32.
    EXPECT_EQ(draws.back().rcItem.right, 12);
    EXPECT_EQ(draws.back().rcItem.bottom, 12);
    EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
    for (uint32_t p : Pixels(owner))
        ASSERT_EQ(p, 0x0000FFu);

    Press(owner, 5, 5);
    EXPECT_TRUE(draws.back().itemState & ODS_SELECTED);
    EXPECT_TRUE(draws.back().itemState & ODS_FOCUS);
    for (uint32_t p : Pixels(owner))
        ASSERT_EQ(p, 0xFF0000u);
    // The neighbourhood stays the parent's.
    EXPECT_EQ(guitest::SurfacePixel(parent, 19, 19), guitest::SurfacePixel(parent, 60, 60));
    Release(owner, 5, 5);
    ASSERT_TRUE(guitest::PumpGui([&] { return Commands(BN_CLICKED).size() == 1; }));
    EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
    for (uint32_t p : Pixels(owner))
        ASSERT_EQ(p, 0x0000FFu);
    EXPECT_EQ(SendMessageA(owner, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
}

TEST_F(ButtonControls, ABitmapButtonShowsItsImageCentredAndAnswersThePreviousOne)
{
    // The bitmaps are made from the screen's DC because a new memory DC holds a monochrome bitmap,
    // and one compatible with that would have no colours.
    HDC screen = GetDC(nullptr);
    HBITMAP green = CreateCompatibleBitmap(screen, 8, 6);
    HBITMAP red = CreateCompatibleBitmap(screen, 8, 6);
    ReleaseDC(nullptr, screen);
    for (auto [bm, color] : {std::pair{green, RGB(0, 200, 0)}, std::pair{red, RGB(200, 0, 0)}}) {
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, bm);
        HBRUSH b = CreateSolidBrush(color);
        RECT all{0, 0, 8, 6};
        FillRect(mem, &all, b);
        DeleteObject(b);
        // The bitmap is taken out of the DC before the DC goes, since a bitmap can be selected
        // into only one DC at a time and the button has to draw it later.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    HWND button = Make("Button", "Stop", BS_PUSHBUTTON | BS_BITMAP, {10, 10, 50, 40}, 1013);
    // No image was set before, so the previous one is answered as 0; the later call with red gets
    // green back.
    EXPECT_EQ(SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(green)), 0);
    EXPECT_EQ(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(green));
    Settle();
    // 40 x 30: the picture lies at 16..23, 12..17.
    EXPECT_EQ(Pixel(button, 16, 12), 0x00C800u);
    // Centring gives (40 - 8) / 2 = 16 and (30 - 6) / 2 = 12, so the last pixel inside is 16 + 7 =
    // 23 across and 12 + 5 = 17 down.
    EXPECT_EQ(Pixel(button, 23, 17), 0x00C800u);
    EXPECT_NE(Pixel(button, 15, 12), 0x00C800u);
    EXPECT_NE(Pixel(button, 24, 17), 0x00C800u);
    EXPECT_EQ(SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(red)),
              reinterpret_cast<LRESULT>(green));
    Settle();
    EXPECT_EQ(Pixel(button, 20, 15), 0xC80000u);
    // Pressed, the picture moves with the face.
    Press(button, 5, 5);
    // At rest the picture ends at 23, 17, so red at 24, 18 can only come from a shift right and
    // down.
    EXPECT_EQ(Pixel(button, 24, 18), 0xC80000u);
    Release(button, 5, 5);
    // The button goes first, as it still refers to the red bitmap; the test created both bitmaps
    // and deletes them itself.
    DestroyWindow(button);
    DeleteObject(green);
    DeleteObject(red);
}

TEST_F(ButtonControls, AGroupBoxLetsTheMouseThroughAndDrawsItsFrameAndText)
{
    HWND group = Make("Button", "Deck Control", BS_GROUPBOX, {10, 10, 200, 120}, 1032);
    Settle();
    EXPECT_EQ(SendMessageA(group, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    // Messages from creation and drawing are dropped, so the single WM_LBUTTONDOWN counted below
    // is from this click.
    r.clear();
    Click(group, 100, 60);
    ASSERT_TRUE(guitest::PumpGui([&] { return !r.of(WM_LBUTTONUP).empty(); }));
    EXPECT_EQ(r.of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(r.of(WM_LBUTTONDOWN)[0].hwnd, parent);
    EXPECT_TRUE(Commands(BN_CLICKED).empty());
    // Its frame and text are drawn; the middle is left alone.
    auto px = Pixels(group);
    // The middle pixel serves as the background colour, and the pixels that differ from it are
    // counted as frame and text.
    uint32_t face = Pixel(group, 100, 60);
    EXPECT_GT(std::count_if(px.begin(), px.end(), [&](uint32_t p) { return p != face; }), 200);
}

TEST_F(ButtonControls, EachClassAnswersTheDialogCodesOfItsKind)
{
    struct Case {
        const char* cls;
        DWORD style;
        LRESULT code;
    } cases[] = {
        {"Button", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"Button", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {"Button", BS_AUTOCHECKBOX, DLGC_BUTTON},
        {"Button", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {"Button", BS_GROUPBOX, DLGC_STATIC},
        {"Static", SS_LEFT, DLGC_STATIC},
        {"Edit", ES_AUTOHSCROLL, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
        {"Edit", ES_MULTILINE, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS},
        {"ListBox", LBS_NOTIFY, DLGC_WANTARROWS | DLGC_WANTCHARS},
        {"ComboBox", CBS_DROPDOWNLIST, DLGC_WANTARROWS | DLGC_WANTCHARS},
        {"ScrollBar", SBS_VERT, DLGC_WANTARROWS},
    };
    int id = 200;
    for (const Case& c : cases) {
        HWND h = Make(c.cls, "", c.style, {0, 0, 80, 20}, id++);
        // No key message is passed here, so a multiline edit answers with DLGC_WANTALLKEYS; with a
        // message in lParam, as below, the answer depends on the key.
        EXPECT_EQ(SendMessageA(h, WM_GETDLGCODE, 0, 0), c.code) << c.cls << " " << std::hex << c.style;
    }
    // A multiline edit leaves Enter to the dialog unless it wants it, and Esc always.
    HWND multi = Make("Edit", "", ES_MULTILINE, {0, 0, 80, 40}, 300);
    HWND wants = Make("Edit", "", ES_MULTILINE | ES_WANTRETURN, {0, 0, 80, 40}, 301);
    MSG enter{multi, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    MSG esc{multi, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // Only the one bit is tested, because the edit's other codes stay in the answer whatever the
    // key.
    EXPECT_FALSE(SendMessageA(multi, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
    EXPECT_TRUE(SendMessageA(wants, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
    EXPECT_FALSE(SendMessageA(wants, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&esc)) & DLGC_WANTALLKEYS);
}

} // namespace
