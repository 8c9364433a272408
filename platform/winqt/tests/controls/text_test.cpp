// Statics and edits: colours from the parent, prefixes, pictures; typing (Japanese through the
// input method too), selection, limits, lines, read-only fields, the clipboard keys, the
// notifications and a subclass that sees the keys first.
#include "controlstest.h"

#include <QApplication>
#include <QInputMethodEvent>

#include <algorithm>

using namespace controlstest;

namespace {

// Creates "Static" and "Edit" windows on a parent and checks them from three sides: the answers to
// messages, the painted pixels, and the notifications recorded from the parent. A test that
// colours a control sets r.handler before Make, so the first paint already asks it, then calls
// Settle before reading pixels. Type and Key name no window, so the typing tests move the focus to
// the field first. The recorder keeps adding up until r.clear, so the expected counts of
// notifications are totals since then.
class StaticControls : public ControlTest {};
class EditControls : public ControlTest {};

// Counts exact matches only, so blended pixels at the edge of a glyph are left out. The colour is
// written 0xRRGGBB, the reverse of a COLORREF: RGB(128, 0, 0) is looked for as 0x800000.
int CountOf(const std::vector<uint32_t>& px, uint32_t rgb)
{
    return static_cast<int>(std::count(px.begin(), px.end(), rgb));
}

TEST_F(StaticControls, TheParentColoursAStaticThroughCtlColorStatic)
{
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    std::vector<HWND> asked;
    // Messages answered with nullopt get their usual handling. For WM_CTLCOLORSTATIC the wParam is
    // the control's DC and the lParam its window; the brush returned fills the background, while
    // the two colours set on the DC apply to the text.
    r.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_CTLCOLORSTATIC)
            return std::nullopt;
        asked.push_back(reinterpret_cast<HWND>(lParam));
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(128, 0, 0));
        SetBkColor(dc, RGB(255, 255, 0));
        return reinterpret_cast<LRESULT>(yellow);
    };
    HWND label = Make("Static", "Start 5 frames early", SS_LEFT, {10, 10, 200, 30}, 2130);
    Settle();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), label);
    auto px = Pixels(label);
    EXPECT_GT(CountOf(px, 0xFFFF00), static_cast<int>(px.size()) / 2); // the background
    EXPECT_GT(CountOf(px, 0x800000), 10);                              // the text
    // The handler hands out this brush whenever the label paints, so the label has to go before
    // the brush is deleted.
    DestroyWindow(label);
    DeleteObject(yellow);
}

TEST_F(StaticControls, NoPrefixShowsTheAmpersandThatAPrefixedTextWritesTwice)
{
    // The three boxes have the same size, so their pixel lists can be compared whole. With
    // SS_NOPREFIX "a&b" is drawn as it stands; without it "&&" draws one ampersand, and a single
    // "&" is dropped and marks the b.
    HWND plain = Make("Static", "a&b", SS_LEFT | SS_NOPREFIX, {10, 10, 110, 30}, 1);
    HWND doubled = Make("Static", "a&&b", SS_LEFT, {10, 40, 110, 60}, 2);
    HWND prefixed = Make("Static", "a&b", SS_LEFT, {10, 70, 110, 90}, 3);
    Settle();
    EXPECT_EQ(Pixels(plain), Pixels(doubled));
    EXPECT_NE(Pixels(plain), Pixels(prefixed));
}

TEST_F(StaticControls, APictureTakesTheSizeOfItsBitmapAndShowsItsPixels)
{
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC because a fresh memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours.
    HBITMAP bm = CreateCompatibleBitmap(screen, 5, 4);
    ReleaseDC(nullptr, screen);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bm);
    // Red follows x and green follows y, so each pixel is unique, for example (4, 3) is RGB(200,
    // 180, 7). A picture that is flipped, shifted or has its axes swapped cannot pass.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            SetPixel(mem, x, y, RGB(x * 50, y * 60, 7));
    // A bitmap can be selected into only one DC at a time, so it is taken out here before the
    // control gets to draw it.
    SelectObject(mem, old);
    DeleteDC(mem);
    // The box is 100 by 100, far from the bitmap's 5 by 4, so the client size checked below can
    // only come from the control resizing itself.
    HWND picture = Make("Static", "", SS_BITMAP, {30, 30, 130, 130}, 1003);
    // STM_SETIMAGE returns the picture it replaces, and 0 says there was none.
    EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bm)), 0);
    EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bm));
    RECT rc;
    GetClientRect(picture, &rc);
    EXPECT_EQ(rc.right, 5);
    EXPECT_EQ(rc.bottom, 4);
    Settle();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Pixel(picture, x, y), Rgb(RGB(x * 50, y * 60, 7))) << x << "," << y;
    EXPECT_EQ(SendMessageA(picture, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // The bitmap still belongs to the test, which deletes it only once the control that shows it
    // is gone.
    DestroyWindow(picture);
    DeleteObject(bm);
}

TEST_F(StaticControls, AnIconPictureLoadsTheProgramsIconResourceAtTheIconSize)
{
    // Both spellings name resource 135: the text "#135", and an ordinal carried in the pointer
    // itself, which must not be read as a string.
    for (LPCSTR name : {static_cast<LPCSTR>("#135"), static_cast<LPCSTR>(MAKEINTRESOURCE(135))}) {
        // Created at 10 by 10 so that taking the system's icon size is visible. The module handle
        // tells the control where to look for the resource.
        HWND picture = CreateWindowExA(0, "Static", name, WS_CHILD | WS_VISIBLE | SS_ICON, 40, 40, 10, 10, parent,
                                       nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(picture);
        made.push_back(picture);
        EXPECT_TRUE(SendMessageA(picture, STM_GETICON, 0, 0));
        // The general and the icon-only message must give the same handle.
        EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_ICON, 0), SendMessageA(picture, STM_GETICON, 0, 0));
        RECT rc;
        GetClientRect(picture, &rc);
        EXPECT_EQ(rc.right, GetSystemMetrics(SM_CXICON));
        EXPECT_EQ(rc.bottom, GetSystemMetrics(SM_CYICON));
    }
    // An icon is not looked for among the bitmaps, nor a bitmap among the icons.
    HWND bitmapAsIcon = CreateWindowExA(0, "Static", "#134", WS_CHILD | WS_VISIBLE | SS_ICON, 40, 40, 10, 10, parent,
                                        nullptr, GetModuleHandleA(nullptr), nullptr);
    made.push_back(bitmapAsIcon);
    EXPECT_FALSE(SendMessageA(bitmapAsIcon, STM_GETICON, 0, 0));
    Settle();
}

TEST_F(StaticControls, APictureNamedByItsTextLoadsTheProgramsBitmapResource)
{
    // Resource 134 is expected to be 3 by 2, while the window asks for 100 by 100.
    HWND picture = CreateWindowExA(0, "Static", "#134", WS_CHILD | WS_VISIBLE | SS_BITMAP, 40, 40, 100, 100, parent,
                                   reinterpret_cast<HMENU>(1003), GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(picture);
    made.push_back(picture);
    HANDLE image = reinterpret_cast<HANDLE>(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_TRUE(image);
    RECT rc;
    GetClientRect(picture, &rc);
    EXPECT_EQ(rc.right, 3);
    EXPECT_EQ(rc.bottom, 2);
    Settle();
    // Rows run from the top, in 0xRRGGBB. The last pixel is (10, 20, 30), three different channel
    // values, so swapped channels show up there too.
    const uint32_t want[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x0A141E}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel(picture, x, y), want[y][x]) << x << "," << y;
    // A name the program does not have leaves the picture empty.
    HWND missing = CreateWindowExA(0, "Static", "#999", WS_CHILD | WS_VISIBLE | SS_BITMAP, 40, 40, 10, 10, parent,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    // The window itself is still created when its picture cannot be found; only the image handle
    // is null.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(SendMessageA(missing, STM_GETIMAGE, IMAGE_BITMAP, 0));
    DestroyWindow(missing);
    // A new name given as text loads that picture; an ordinal names it too.
    HWND byOrdinal = CreateWindowExA(0, "Static", MAKEINTRESOURCE(134), WS_CHILD | WS_VISIBLE | SS_BITMAP, 40, 40, 10,
                                     10, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(byOrdinal);
    EXPECT_TRUE(SendMessageA(byOrdinal, STM_GETIMAGE, IMAGE_BITMAP, 0));
    HWND later = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, 40, 40, 10, 10, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    // No image yet, so the one found after SetWindowTextA must come from the new text.
    EXPECT_FALSE(SendMessageA(later, STM_GETIMAGE, IMAGE_BITMAP, 0));
    SetWindowTextA(later, "#134");
    EXPECT_TRUE(SendMessageA(later, STM_GETIMAGE, IMAGE_BITMAP, 0));
    GetClientRect(later, &rc);
    // The width goes from 10 to 3: loading by text resizes the control just as loading at creation
    // does.
    EXPECT_EQ(rc.right, 3);
    DestroyWindow(byOrdinal);
    DestroyWindow(later);
}

TEST_F(EditControls, SetTextTellsChangesForASingleLineOnlyAndTypingTellsEveryChange)
{
    HWND single = Make("Edit", "", ES_AUTOHSCROLL, {10, 10, 200, 32}, 1210, WS_EX_CLIENTEDGE);
    HWND multi = Make("Edit", "", ES_MULTILINE, {10, 40, 200, 100}, 1211, WS_EX_CLIENTEDGE);
    SetWindowTextA(single, "128");
    SetWindowTextA(multi, "one\r\ntwo");
    auto changes = Commands(EN_CHANGE);
    // Two texts were set but one notification came, and the checks below tie it to the single
    // line.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(LOWORD(changes[0].wParam), 1210);
    EXPECT_EQ(reinterpret_cast<HWND>(changes[0].lParam), single);

    r.clear();
    SetFocus(single);
    // 0 to -1 selects all of "128", so the first typed character replaces it.
    SendMessageA(single, EM_SETSEL, 0, -1);
    Type("42");
    EXPECT_EQ(Text(single), "42");
    // Replacing the selection with '4' counts as one change, not a deletion plus an insertion; '2'
    // is the second.
    EXPECT_EQ(Commands(EN_CHANGE).size(), 2u);
    EXPECT_EQ(SendMessageA(single, EM_GETMODIFY, 0, 0), TRUE);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(single), "4");
    EXPECT_EQ(Commands(EN_CHANGE).size(), 3u);

    // Leaving the field tells EN_KILLFOCUS.
    SetFocus(multi);
    auto kill = Commands(EN_KILLFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    EXPECT_EQ(LOWORD(kill[0].wParam), 1210);
    // Commands filters by notification code and not by control, so this counts both fields: the
    // focus given to the single line, then to the other one.
    EXPECT_EQ(Commands(EN_SETFOCUS).size(), 2u);
}

TEST_F(EditControls, JapaneseFromTheInputMethodArrivesAsWholeCharacters)
{
    HWND edit = Make("Edit", "", ES_AUTOHSCROLL, {10, 10, 300, 32}, 1005, WS_EX_CLIENTEDGE);
    SetFocus(edit);
    Type("AVI ");
    // Text still being composed must not reach the edit. If it did, the count of EN_CHANGE below
    // would be higher.
    QInputMethodEvent preedit(QString::fromUtf8("きゃぷちゃ"), {});
    QApplication::sendEvent(form, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("キャプチャ設定"));
    QApplication::sendEvent(form, &commit);
    // Four ASCII bytes and seven characters of three UTF-8 bytes each, 25 bytes in all.
    const std::string want = "AVI \xE3\x82\xAD\xE3\x83\xA3\xE3\x83\x97\xE3\x83\x81\xE3\x83\xA3\xE8\xA8\xAD\xE5\xAE\x9A";
    ASSERT_TRUE(guitest::PumpGui([&] { return Text(edit) == want; })) << Text(edit);
    // One change a character, never a text with half a character.
    EXPECT_EQ(Commands(EN_CHANGE).size(), 4u + 7u);
    DWORD s0 = 0, s1 = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s0), reinterpret_cast<LPARAM>(&s1));
    // Positions are bytes, so the caret after eleven characters stands at 25.
    EXPECT_EQ(s0, want.size());
    EXPECT_EQ(s1, want.size());
    // Backspace takes a whole character.
    Key(Qt::Key_Backspace);
    // One Backspace takes three bytes, from 25 to 22; taking one byte would leave a broken
    // sequence.
    EXPECT_EQ(Text(edit), want.substr(0, want.size() - 3));
    Settle();
    auto px = Pixels(edit);
    EXPECT_GT(std::count_if(px.begin(), px.end(), [](uint32_t p) { return p == 0; }), 20); // black text drawn
}

TEST_F(EditControls, SelectionReplaceLimitAndLinesWorkOnBytes)
{
    HWND edit = Make("Edit", "00:00:01:02", ES_AUTOHSCROLL, {10, 10, 200, 32}, 1003, WS_EX_CLIENTEDGE);
    // Bytes 3 and 4 are the second "00"; the end position 5 is not included.
    SendMessageA(edit, EM_SETSEL, 3, 5);
    DWORD s0 = 0, s1 = 0;
    LRESULT packed = SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s0), reinterpret_cast<LPARAM>(&s1));
    EXPECT_EQ(s0, 3u);
    EXPECT_EQ(s1, 5u);
    // The return value carries the same pair, start in the low word and end in the high word.
    EXPECT_EQ(packed, MAKELONG(3, 5));
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("59"));
    EXPECT_EQ(Text(edit), "00:59:01:02");
    EXPECT_EQ(Commands(EN_CHANGE).size(), 1u); // the creation text told nothing; the replacement does

    // A limit cuts what is typed and tells EN_MAXTEXT.
    SendMessageA(edit, EM_LIMITTEXT, 12, 0);
    SetFocus(edit);
    // The caret goes to the end of 11 bytes, and the limit of 12 leaves room for one more: '3'
    // fits, '4' and '5' are refused.
    SendMessageA(edit, EM_SETSEL, 11, 11);
    Type("345");
    EXPECT_EQ(Text(edit), "00:59:01:023");
    EXPECT_FALSE(Commands(EN_MAXTEXT).empty());
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 12);

    HWND multi = Make("Edit", "", ES_MULTILINE | ES_WANTRETURN, {10, 40, 300, 140}, 1, WS_EX_CLIENTEDGE);
    SetFocus(multi);
    Type("first");
    Key(Qt::Key_Return);
    Type("second line");
    EXPECT_EQ(Text(multi), "first\r\nsecond line");
    EXPECT_EQ(SendMessageA(multi, EM_GETLINECOUNT, 0, 0), 2);
    // EM_GETLINE takes the buffer's size from its first WORD. The copied line overwrites that
    // WORD, so it is set again before each call. No terminator is promised, hence the strings
    // built with an explicit length.
    char buf[32] = {};
    *reinterpret_cast<WORD*>(buf) = sizeof buf;
    EXPECT_EQ(SendMessageA(multi, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 11);
    EXPECT_EQ(std::string(buf, 11), "second line");
    *reinterpret_cast<WORD*>(buf) = 3; // the buffer's size bounds the copy
    EXPECT_EQ(SendMessageA(multi, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buf)), 3);
    EXPECT_EQ(std::string(buf, 3), "fir");
    EXPECT_EQ(SendMessageA(multi, EM_LINEINDEX, 1, 0), 7);

    // A single line takes no line break.
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    Type("ab");
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(edit), "ab");
}

TEST_F(EditControls, ReadOnlyFieldsTakeNoTypingAndColourAsStatics)
{
    std::vector<UINT> asked;
    // Notes which colour message is sent but answers neither, so the field keeps its default
    // colours.
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC)
            asked.push_back(msg);
        return std::nullopt;
    };
    HWND edit = Make("Edit", "fixed", ES_READONLY | ES_AUTOHSCROLL, {10, 10, 200, 32}, 1, WS_EX_CLIENTEDGE);
    Settle();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), (UINT)WM_CTLCOLORSTATIC);
    SetFocus(edit);
    Type("x");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(edit), "fixed");
    EXPECT_TRUE(Commands(EN_CHANGE).empty());
    SendMessageA(edit, EM_SETREADONLY, FALSE, 0);
    // Forgets the messages from the read-only time, so the last entry below belongs to the repaint
    // after the switch.
    asked.clear();
    InvalidateRect(edit, nullptr, TRUE);
    Settle();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), (UINT)WM_CTLCOLOREDIT);
}

TEST_F(EditControls, ParentBrushFillsTheField)
{
    HBRUSH cyan = CreateSolidBrush(RGB(0, 255, 255));
    r.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_CTLCOLOREDIT)
            return std::nullopt;
        // Text is drawn on the DC's background colour and the rest is filled with the brush, so
        // both are set to the same cyan.
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 255, 255));
        return reinterpret_cast<LRESULT>(cyan);
    };
    HWND edit = Make("Edit", "", ES_AUTOHSCROLL, {10, 10, 200, 32}, 1, WS_EX_CLIENTEDGE);
    Settle();
    RECT rc;
    GetClientRect(edit, &rc);
    EXPECT_EQ(Pixel(edit, 5, 5), 0x00FFFFu);
    // The last pixel of the client area, far from where the text starts: the brush has to cover
    // the whole field.
    EXPECT_EQ(Pixel(edit, rc.right - 1, rc.bottom - 1), 0x00FFFFu);
    // The field goes first, since the handler gives it this brush at every paint.
    DestroyWindow(edit);
    DeleteObject(cyan);
}

TEST_F(EditControls, ClipboardKeysCopyCutAndPaste)
{
    HWND from = Make("Edit", "clip0001.avi", ES_AUTOHSCROLL, {10, 10, 200, 32}, 1, WS_EX_CLIENTEDGE);
    HWND to = Make("Edit", "", ES_AUTOHSCROLL, {10, 40, 200, 62}, 2, WS_EX_CLIENTEDGE);
    SetFocus(from);
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    SetFocus(to);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(to), "clip0001.avi");
    // Selects "clip". Cutting it leaves "0001.avi", 8 bytes, which is why the caret is set to 8
    // next.
    SendMessageA(to, EM_SETSEL, 0, 4);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(to), "0001.avi");
    SendMessageA(to, EM_SETSEL, 8, 8);
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Text(to), "0001.aviclip");
    // Shift+Left selects; Shift+Delete cuts.
    Key(Qt::Key_Left, Qt::ShiftModifier);
    // The second step extends the selection to "ip", which the cut then removes.
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Text(to), "0001.avicl");
    // Pastes "ip" back, which shows that Shift+Delete put it on the clipboard and did not merely
    // erase it.
    SendMessageA(to, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(to), "0001.aviclip");
}

TEST_F(EditControls, WithoutAutoScrollALineStopsAtTheEdge)
{
    // The two fields differ only in ES_AUTOHSCROLL and their place, and are too narrow for twenty
    // w's.
    HWND fixed = Make("Edit", "", 0, {10, 10, 60, 32}, 1, WS_EX_CLIENTEDGE);
    HWND scrolls = Make("Edit", "", ES_AUTOHSCROLL, {10, 40, 60, 62}, 2, WS_EX_CLIENTEDGE);
    SetFocus(fixed);
    Type("wwwwwwwwwwwwwwwwwwww");
    SetFocus(scrolls);
    Type("wwwwwwwwwwwwwwwwwwww");
    // How many letters fit depends on the font, so only the bounds are checked: some, but fewer
    // than 20.
    EXPECT_LT(Text(fixed).size(), 20u);
    EXPECT_FALSE(Text(fixed).empty());
    EXPECT_EQ(Text(scrolls).size(), 20u);
}

// A subclass that swallows 'x' and passes everything else on.
WNDPROC g_editProc = nullptr;
// A window procedure cannot capture, so what it saw is kept in a global, which the test empties
// before it subclasses.
std::vector<WPARAM> g_subclassSaw;
// Records the key first and decides afterwards, so a swallowed key is in the list too. Returning 0
// ends the message here; everything else goes on to the procedure kept in g_editProc.
LRESULT CALLBACK SwallowX(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The list mixes virtual key codes from WM_KEYDOWN with characters from WM_CHAR. The X key is
    // 'X' (0x58) as a key code, so a lower-case 'x' (0x78) found after typing comes from WM_CHAR.
    if (msg == WM_CHAR || msg == WM_KEYDOWN)
        g_subclassSaw.push_back(wParam);
    if (msg == WM_CHAR && wParam == 'x')
        return 0;
    if (msg == WM_KEYDOWN && wParam == VK_RETURN)
        return 0;
    return CallWindowProcA(g_editProc, hwnd, msg, wParam, lParam);
}

TEST_F(EditControls, ASubclassSeesTheKeysBeforeTheEdit)
{
    HWND edit = Make("Edit", "", ES_MULTILINE | ES_WANTRETURN, {10, 10, 200, 80}, 1012, WS_EX_CLIENTEDGE);
    g_subclassSaw.clear();
    // SetWindowLongPtrA returns the procedure it replaces. SwallowX forwards to it, so it must be
    // stored before the next message arrives.
    g_editProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SwallowX)));
    ASSERT_TRUE(g_editProc);
    SetFocus(edit);
    Type("axb");
    EXPECT_EQ(Text(edit), "ab");
    EXPECT_NE(std::find(g_subclassSaw.begin(), g_subclassSaw.end(), WPARAM('x')), g_subclassSaw.end());
    // Puts the edit's own procedure back, so the messages of its destruction no longer pass
    // through SwallowX.
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editProc));
}

} // namespace
