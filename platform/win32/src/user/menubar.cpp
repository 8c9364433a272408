// The menu bar in a window's strip above its client area, the popup menus as layer windows, and
// the menu loop that the bar (mouse, Alt, F10, mnemonics) and TrackPopupMenu run on the layer's
// modal loop, with WM_INITMENU, WM_INITMENUPOPUP and WM_MENUSELECT on the way and WM_COMMAND
// posted after it.
#include "menu.h"
#include "user.h"

#include <win32/wingdi.h>
#include <win32x/surface.h>
#include <win32x/windows.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <map>

namespace win32::user {
namespace {

constexpr int kBarPad = 6;       // either side of a bar item's text
constexpr int kCheckColumn = 18; // left of a popup item's text: the check mark
constexpr int kArrowColumn = 16; // right of it: the submenu arrow
constexpr int kTabGap = 16;      // between the text and its accelerator part
constexpr int kSeparator = 8;
constexpr const char* kPopupClass = "#32768";
constexpr UINT kNcMouseLast = 0x00A9;  // WM_NCMBUTTONDBLCLK

HFONT MenuFont()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The text before and after the tab, and the width of a text as drawn (without its '&').
void SplitText(const std::string& text, std::string& left, std::string& right)
{
    // Without a tab, find returns npos and substr(0, npos) is the whole text. "Open\tCtrl+O" gives
    // "Open" and "Ctrl+O".
    size_t tab = text.find('\t');
    left = text.substr(0, tab);
    right = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

SIZE TextSize(HDC dc, const std::string& text)
{
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT measures without drawing. DrawTextA handles '&' here just as it does when
    // drawing, so the width matches what appears on screen.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Draws a text with its mnemonic underlined.
void DrawItemText(HDC dc, const std::string& text, RECT r, UINT align)
{
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | align);
    size_t amp = std::string::npos;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        amp = i;
        break;
    }
    // Only left-aligned text is underlined, because the position below is measured from the left
    // edge of r.
    if (amp == std::string::npos || align != DT_LEFT)
        return;
    std::string before = text.substr(0, amp);
    // The letter may take several UTF-8 bytes, so the bytes of the form 10xxxxxx after the first
    // are added: in "&É" the letter is C3 89 and len becomes 2.
    size_t len = 1;
    while (amp + 1 + len < text.size() && (static_cast<unsigned char>(text[amp + 1 + len]) & 0xC0) == 0x80)
        ++len;
    std::string letter = text.substr(amp + 1, len);
    SIZE b = TextSize(dc, before), l = TextSize(dc, letter);
    // The lower edge of a line centred in r: with r from 0 to 20 and a text 14 high it covers 3 to
    // 17, and y is (20 + 14) / 2 = 17.
    int y = r.top + (r.bottom - r.top + l.cy) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, r.left + b.cx, y, nullptr);
    LineTo(dc, r.left + b.cx + l.cx, y);
    // The old pen goes back first, because GDI does not delete an object that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// ---- the bar ----

struct Bar {
    // Owned by this entry and deleted when the bar is resized or dropped. bits points into its
    // pixel memory and is valid only as long as the bitmap is.
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    int width = 0, height = 0;
    std::vector<RECT> items;  // bar coordinates
};

// The lock guards the map and the bitmaps in it. DrawBar replaces them and WithMenuBarImage lends
// them out, so both hold it while they work on the pixels.
struct Bars {
    std::mutex lock;
    std::map<HWND, Bar> byWindow;
};

Bars& B()
{
    static Bars* b = new Bars;
    return *b;
}

// One open popup. items is a copy taken when it opened, and rects has one entry for each item at
// the same index, so later edits of the menu cannot put the two out of step.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    std::vector<MenuItem> items;
    std::vector<RECT> rects;  // client coordinates of the popup
    int sel = -1;
};

// The state of one run of the menu loop. levels runs from the outermost popup to the deepest, each
// opened from the selected item of the one before. Handlers end the loop by setting done; chosen
// stays 0 unless a command was picked.
struct Tracker {
    HWND owner = nullptr;
    HMENU bar = nullptr;   // null for TrackPopupMenu
    int barSel = -1;
    std::vector<Level> levels;
    UINT flags = 0;        // TPM_ flags
    bool done = false;
    UINT chosen = 0;
};

// Points to a Tracker on the stack of TrackBar or TrackPopupMenu and is reset before they return.
// While it is set, this thread starts no second menu.
thread_local Tracker* t_tracker = nullptr;

// The bar's item rectangles in screen coordinates' origin: the strip's top left.
POINT BarOrigin(HWND hwnd)
{
    RECT c{};
    win32::detail::ClientScreenRect(hwnd, c);
    return POINT{c.left, c.top - GetSystemMetrics(SM_CYMENU)};
}

// Lays the bar out and paints it into the window's own bitmap; putting it on screen is the
// backend's part. BarItemAt and BarItemScreenRect answer from the rectangles stored here, so this
// has to run before them.
void DrawBar(HWND hwnd)
{
    HMENU menu = GetMenu(hwnd);
    std::vector<MenuItem> items;
    RECT client{};
    GetClientRect(hwnd, &client);
    int width = std::max<int>(1, client.right - client.left);
    int height = GetSystemMetrics(SM_CYMENU);
    // A window without a menu gives up its bitmap and layout, and from then on there are no bar
    // items to hit.
    if (!menu || !MenuItems(menu, items)) {
        std::lock_guard<std::mutex> guard(B().lock);
        auto it = B().byWindow.find(hwnd);
        if (it != B().byWindow.end()) {
            DeleteObject(it->second.bitmap);
            B().byWindow.erase(it);
        }
        return;
    }
    int hot = -1;
    bool open = false;
    // The tracker belongs to the thread, so an item is shown as hot only when the drawing is done
    // by the thread that runs the loop for this window.
    if (t_tracker && t_tracker->owner == hwnd && t_tracker->bar) {
        hot = t_tracker->barSel;
        open = !t_tracker->levels.empty();
    }
    // The items were copied before this lock is taken, so the menu lock and the bar lock are not
    // held together while painting.
    std::lock_guard<std::mutex> guard(B().lock);
    Bar& bar = B().byWindow[hwnd];
    // The bitmap is kept while the size stays the same, so hovering and key presses repaint it in
    // place.
    if (!bar.bitmap || bar.width != width || bar.height != height) {
        if (bar.bitmap)
            DeleteObject(bar.bitmap);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        // A negative height makes the rows run from top to bottom. With 32 bits a pixel a row is
        // width * 4 bytes without padding, which WithMenuBarImage relies on for its stride.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        bar.bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bar.bits, nullptr, 0);
        bar.width = width;
        bar.height = height;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bar.bitmap);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    bar.items.assign(items.size(), RECT{});
    // Left to right; from a right-justified (MF_HELP) item on, the rest sit at the right edge.
    int x = 0;
    size_t help = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        std::string left, right;
        SplitText(items[i].text, left, right);
        int w = TextSize(dc, left).cx + 2 * kBarPad;
        if ((items[i].flags & MF_HELP) && help == items.size())
            help = i;
        bar.items[i] = RECT{x, 0, x + w, height};
        x += w;
    }
    if (help < items.size()) {
        // In a bar 400 wide whose items end at x = 150, the items from help on move right by 250.
        // When the items are wider than the bar they keep their places.
        int shift = std::max(0, width - x);
        for (size_t i = help; i < items.size(); ++i)
            OffsetRect(&bar.items[i], shift, 0);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        RECT r = bar.items[i];
        bool grey = (items[i].flags & (MF_GRAYED | MF_DISABLED)) != 0;
        // A selected item looks sunken while its popup is open and highlighted while it is only
        // selected by the keyboard.
        if (static_cast<int>(i) == hot) {
            if (open)
                DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
            else
                FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT
                                          : static_cast<int>(i) == hot && !open ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        std::string left, right;
        SplitText(items[i].text, left, right);
        RECT tr{r.left + kBarPad, r.top, r.right - kBarPad, r.bottom};
        DrawItemText(dc, left, tr, DT_LEFT);
    }
    // The font and bitmap are taken out again before the device context goes, since the stored
    // bitmap is used further.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
}

// The bar item at a screen point, -1 when none.
int BarItemAt(HWND hwnd, POINT screen)
{
    POINT o = BarOrigin(hwnd);
    // The stored rectangles count from the strip's top left corner, so the screen point is brought
    // to that origin first.
    POINT p{screen.x - o.x, screen.y - o.y};
    std::lock_guard<std::mutex> guard(B().lock);
    auto it = B().byWindow.find(hwnd);
    if (it == B().byWindow.end())
        return -1;
    for (size_t i = 0; i < it->second.items.size(); ++i)
        if (PtInRect(&it->second.items[i], p))
            return static_cast<int>(i);
    return -1;
}

RECT BarItemScreenRect(HWND hwnd, int index)
{
    POINT o = BarOrigin(hwnd);
    std::lock_guard<std::mutex> guard(B().lock);
    auto it = B().byWindow.find(hwnd);
    // With no such item the result is an empty-width rectangle at the left end of the strip.
    RECT r{0, 0, 0, GetSystemMetrics(SM_CYMENU)};
    if (it != B().byWindow.end() && index >= 0 && static_cast<size_t>(index) < it->second.items.size())
        r = it->second.items[static_cast<size_t>(index)];
    OffsetRect(&r, o.x, o.y);
    return r;
}

// ---- popups ----

bool Selectable(const MenuItem& it)
{
    return !(it.flags & MF_SEPARATOR);
}

bool Enabled(const MenuItem& it)
{
    return !(it.flags & (MF_GRAYED | MF_DISABLED));
}

// The pointer leads into the levels vector and is good only until a popup is opened or closed.
Level* LevelOf(HWND popup)
{
    if (!t_tracker)
        return nullptr;
    for (auto& l : t_tracker->levels)
        if (l.window == popup)
            return &l;
    return nullptr;
}

void PaintPopup(HWND hwnd)
{
    // BeginPaint and EndPaint run even when no level is found, because they are what clears the
    // update region; without them WM_PAINT would keep coming.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    Level* level = LevelOf(hwnd);
    if (level) {
        HGDIOBJ oldFont = SelectObject(dc, MenuFont());
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; i < level->items.size(); ++i) {
            const MenuItem& it = level->items[i];
            RECT r = level->rects[i];
            if (it.flags & MF_SEPARATOR) {
                RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
                DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
                continue;
            }
            bool hot = static_cast<int>(i) == level->sel;
            if (hot)
                FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            COLORREF ink = GetSysColor(!Enabled(it) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
            SetTextColor(dc, ink);
            if (it.flags & MF_CHECKED) {
                // A tick, or a dot for a radio item, in the check column.
                int cx = r.left + kCheckColumn / 2, cy = (r.top + r.bottom) / 2;
                HBRUSH brush = CreateSolidBrush(ink);
                HPEN pen = CreatePen(PS_SOLID, 1, ink);
                HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
                if (it.flags & MFT_RADIOCHECK) {
                    Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
                } else {
                    // The tick is drawn twice, one pixel apart, to make its stroke two pixels
                    // high.
                    for (int d = 0; d < 2; ++d) {
                        MoveToEx(dc, cx - 4, cy - 1 + d, nullptr);
                        LineTo(dc, cx - 1, cy + 2 + d);
                        LineTo(dc, cx + 5, cy - 4 + d);
                    }
                }
                SelectObject(dc, ob);
                SelectObject(dc, op);
                DeleteObject(brush);
                DeleteObject(pen);
            }
            std::string left, right;
            SplitText(it.text, left, right);
            RECT tr{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
            DrawItemText(dc, left, tr, DT_LEFT);
            if (!right.empty())
                DrawItemText(dc, right, tr, DT_RIGHT);
            if (it.flags & MF_POPUP) {
                // The arrow points right in the middle of its column: for r.right = 200 its base
                // is at x = 190 and its tip at 194.
                int ax = r.right - kArrowColumn / 2 - 2, ay = (r.top + r.bottom) / 2;
                POINT tri[3] = {{ax, ay - 4}, {ax + 4, ay}, {ax, ay + 4}};
                HBRUSH brush = CreateSolidBrush(ink);
                HPEN pen = CreatePen(PS_SOLID, 1, ink);
                HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
                Polygon(dc, tri, 3);
                SelectObject(dc, ob);
                SelectObject(dc, op);
                DeleteObject(brush);
                DeleteObject(pen);
            }
        }
        SelectObject(dc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: PaintPopup(hwnd); return 0;
    // PaintPopup fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    // A click on the popup must not activate it, so that the owner remains the active window
    // during the menu.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void EnsurePopupClass()
{
    // Registered again after the classes were reset; a second registration fails harmlessly.
    WNDCLASSA wc{};
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
}

// Tells the owner what is selected. An item with a submenu is named by its index, any other by its
// command id: a popup at index 2 puts 2 into the low word and MF_POPUP among the flags of the high
// word.
void SendSelect(Tracker& t, HMENU menu, int index, const MenuItem* item, bool mouse)
{
    if (t.flags & TPM_NONOTIFY)
        return;
    UINT flags = item ? ((item->flags & 0xFFFF) | MF_HILITE | (mouse ? MF_MOUSESELECT : 0)) : 0;
    UINT id = item ? ((item->flags & MF_POPUP) ? static_cast<UINT>(index) : item->id) : 0;
    if (!item)
        flags = 0xFFFF;
    SendMessageA(t.owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(item ? menu : nullptr));
}

// Closes from the deepest popup up and keeps the first `from` levels; 0 closes them all. The level
// is removed before its window is destroyed, so messages sent by DestroyWindow no longer find it.
void CloseLevelsFrom(Tracker& t, size_t from)
{
    while (t.levels.size() > from) {
        HWND w = t.levels.back().window;
        t.levels.pop_back();
        if (w)
            DestroyWindow(w);
    }
}

void Select(Tracker& t, size_t level, int index, bool mouse)
{
    Level& l = t.levels[level];
    // Mouse moves within one item end here, so the owner is told once for each change of
    // selection.
    if (l.sel == index)
        return;
    l.sel = index;
    if (l.window)
        InvalidateRect(l.window, nullptr, FALSE);
    if (index >= 0)
        SendSelect(t, l.menu, index, &l.items[static_cast<size_t>(index)], mouse);
}

// Opens a popup: its owner prepares it (WM_INITMENUPOPUP with its index in the parent), then it
// shows at the screen point (flags: the TPM_ alignment of TrackPopupMenu).
void OpenLevel(Tracker& t, HMENU menu, int index, POINT at, UINT align, bool selectFirst)
{
    // Sent before the items are read, because owners use this message to enable, check or fill in
    // the entries that are about to show.
    if (!(t.flags & TPM_NONOTIFY))
        SendMessageA(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(index, FALSE));
    // The handler may have called EndMenu, in which case nothing more opens. An empty menu opens
    // no popup either.
    if (t.done)
        return;
    Level l;
    l.menu = menu;
    if (!MenuItems(menu, l.items) || l.items.empty())
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    int leftW = 0, rightW = 0, itemH = GetSystemMetrics(SM_CYMENU);
    for (auto& it : l.items) {
        std::string left, right;
        SplitText(it.text, left, right);
        SIZE a = TextSize(dc, left), b = TextSize(dc, right);
        leftW = std::max<int>(leftW, a.cx);
        rightW = std::max<int>(rightW, b.cx);
        itemH = std::max<int>(itemH, a.cy + 4);
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    // With a left part of 60 and accelerators of 40 the width is 18 + 60 + 16 + 40 + 16 = 150;
    // without accelerators the gap goes too and it is 94.
    int width = kCheckColumn + leftW + (rightW ? kTabGap + rightW : 0) + kArrowColumn;
    int y = 0;
    for (auto& it : l.items) {
        int h = (it.flags & MF_SEPARATOR) ? kSeparator : itemH;
        l.rects.push_back(RECT{0, y, width, y + h});
        y += h;
    }
    // The sizes so far are those of the client area; the insets add the border that the window
    // gets around it.
    RECT in = InsetsFor(WS_POPUP | WS_BORDER, 0, false);
    int cx = width + in.left + in.right, cy = y + in.top + in.bottom;
    int x0 = at.x, y0 = at.y;
    if (align & TPM_RIGHTALIGN)
        x0 -= cx;
    else if (align & TPM_CENTERALIGN)
        x0 -= cx / 2;
    if (align & TPM_BOTTOMALIGN)
        y0 -= cy;
    else if (align & TPM_VCENTERALIGN)
        y0 -= cy / 2;
    RECT screen{0, 0, 1024, 768};
    if (auto* backend = win32::detail::GetWindowBackend())
        screen = backend->screenRect();
    // Keeps the popup on the screen: 150 wide at x = 950 on a 1024 wide screen, it moves to 874.
    // One larger than the screen keeps its top left corner visible, as the outer max wins.
    x0 = std::max<int>(screen.left, std::min<int>(x0, screen.right - cx));
    y0 = std::max<int>(screen.top, std::min<int>(y0, screen.bottom - cy));
    EnsurePopupClass();
    if (selectFirst)
        for (size_t i = 0; i < l.items.size(); ++i)
            if (Selectable(l.items[i])) {
                l.sel = static_cast<int>(i);
                break;
            }
    // Adding a level can move the vector's storage, so references to other levels taken before
    // this call are no longer good. Callers keep the index and copy the items they need.
    t.levels.push_back(std::move(l));
    Level& placed = t.levels.back();
    placed.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, "",
                                    WS_POPUP | WS_BORDER, x0, y0, cx, cy, t.owner, nullptr, nullptr, nullptr);
    if (placed.window)
        ShowWindow(placed.window, SW_SHOWNA);
    // The selection made above is reported only now, after the popup was created and shown.
    if (placed.sel >= 0)
        SendSelect(t, placed.menu, placed.sel, &placed.items[static_cast<size_t>(placed.sel)], false);
}

void OpenSubmenu(Tracker& t, size_t level, bool selectFirst)
{
    Level& l = t.levels[level];
    if (l.sel < 0)
        return;
    // A copy and not a reference, as the code below closes and opens levels and the owner's
    // handlers run in between.
    const MenuItem it = l.items[static_cast<size_t>(l.sel)];
    if (!(it.flags & MF_POPUP) || !Enabled(it))
        return;
    RECT wr{};
    GetWindowRect(l.window, &wr);
    RECT c{};
    win32::detail::ClientScreenRect(l.window, c);
    // The submenu overlaps its parent's right edge by 2 pixels, with its top one pixel above the
    // selected row.
    POINT at{wr.right - 2, c.top + l.rects[static_cast<size_t>(l.sel)].top - 1};
    // Whatever hangs below this level belongs to an earlier selection and goes first, so the open
    // popups remain a single chain.
    CloseLevelsFrom(t, level + 1);
    OpenLevel(t, it.sub, l.sel, at, 0, selectFirst);
}

// Moves the bar's selection to another item, closing all popups first. With open set it drops that
// item's popup; a greyed item or one without a submenu is only selected. Callers that pass
// !t.levels.empty() have it evaluated before the popups close.
void SetBar(Tracker& t, int index, bool open, bool selectFirst, bool mouse)
{
    CloseLevelsFrom(t, 0);
    t.barSel = index;
    std::vector<MenuItem> items;
    MenuItems(t.bar, items);
    if (index >= 0 && static_cast<size_t>(index) < items.size()) {
        SendSelect(t, t.bar, index, &items[static_cast<size_t>(index)], mouse);
        const MenuItem& it = items[static_cast<size_t>(index)];
        if (open && (it.flags & MF_POPUP) && Enabled(it)) {
            // Shows the new selection before the owner's WM_INITMENUPOPUP handler runs, which may
            // take time, and refreshes the layout that the popup's position is read from.
            DrawBar(t.owner);
            if (auto* backend = win32::detail::GetWindowBackend())
                backend->menuBarChanged(t.owner);
            RECT r = BarItemScreenRect(t.owner, index);
            OpenLevel(t, it.sub, index, POINT{r.left, r.bottom}, 0, selectFirst);
        }
    }
    // Drawn once more because a popup may now be open, which turns the highlighted item into a
    // sunken one.
    MenuBarChanged(t.owner);
}

void Choose(Tracker& t, const MenuItem& it)
{
    // Picking a greyed item, a separator or an item with a submenu does nothing, and the menu
    // stays open.
    if (!Enabled(it) || (it.flags & (MF_SEPARATOR | MF_POPUP)))
        return;
    t.chosen = it.id;
    t.done = true;
}

int NextSelectable(const std::vector<MenuItem>& items, int from, int step)
{
    int n = static_cast<int>(items.size());
    for (int k = 1; k <= n; ++k) {
        // The double remainder wraps in both directions: of 4 items, 3 with step 1 gives 0, and 0
        // with step -1 gives (-1 % 4 + 4) % 4 = 3. The last round comes back to the start, so a
        // single item finds itself; -1 means there is nothing but separators, or no items.
        int i = ((from + step * k) % n + n) % n;
        if (from < 0 && step > 0)
            i = (k - 1) % n;
        if (Selectable(items[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

// Both sides are lower case for ASCII, so Shift makes no difference, and the first match wins. ch
// must not be 0, which MenuMnemonic returns for texts without a mnemonic; the callers sort that
// out beforehand.
int ByMnemonic(const std::vector<MenuItem>& items, unsigned ch)
{
    if (ch < 0x80)
        ch = static_cast<unsigned>(std::tolower(static_cast<int>(ch)));
    for (size_t i = 0; i < items.size(); ++i)
        if (Selectable(items[i]) && MenuMnemonic(items[i].text) == ch)
            return static_cast<int>(i);
    return -1;
}

bool IsMouse(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= kNcMouseLast);
}

void OnMouse(Tracker& t, const MSG& m)
{
    POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    UINT msg = m.message;
    if (msg >= WM_NCMOUSEMOVE && msg <= kNcMouseLast)
        msg = msg - WM_NCMOUSEMOVE + WM_MOUSEMOVE;  // already screen coordinates
    else
        ClientToScreen(m.hwnd, &pt);
    bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
    bool up = msg == WM_LBUTTONUP || (msg == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
    // Which popup, deepest first.
    for (size_t li = t.levels.size(); li-- > 0;) {
        Level& l = t.levels[li];
        RECT c{};
        if (!l.window || !win32::detail::ClientScreenRect(l.window, c))
            continue;
        RECT wr{};
        GetWindowRect(l.window, &wr);
        // The window rectangle decides whether the point belongs to this popup, the client area
        // which item it hits. A press on the border or on a separator thus hits no item but still
        // does not count as a click outside.
        if (!PtInRect(&wr, pt))
            continue;
        POINT p{pt.x - c.left, pt.y - c.top};
        int hit = -1;
        for (size_t i = 0; i < l.rects.size(); ++i)
            if (PtInRect(&l.rects[i], p) && Selectable(l.items[i]))
                hit = static_cast<int>(i);
        if (msg == WM_MOUSEMOVE || down) {
            // Staying on the selected item leaves its submenu open. A new item closes the deeper
            // popups, is selected, and opens its own submenu if it has one.
            if (hit >= 0 && hit != l.sel) {
                CloseLevelsFrom(t, li + 1);
                Select(t, li, hit, true);
                OpenSubmenu(t, li, false);
            }
        } else if (up && hit >= 0) {
            Choose(t, l.items[static_cast<size_t>(hit)]);
        }
        return;
    }
    int barHit = t.bar ? BarItemAt(t.owner, pt) : -1;
    if (barHit >= 0) {
        // Moving along the bar switches popups only while one is open. A button release over the
        // bar does nothing, so the release after the opening press leaves the menu open.
        if (down && barHit == t.barSel && !t.levels.empty()) {
            t.done = true;  // a click on the open item closes the menu
        } else if (down || (msg == WM_MOUSEMOVE && !t.levels.empty() && barHit != t.barSel)) {
            SetBar(t, barHit, true, false, true);
        }
        return;
    }
    if (down)
        t.done = true;  // a click elsewhere ends the menu without a command
}

void OnKey(Tracker& t, const MSG& m)
{
    if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
        unsigned ch = static_cast<unsigned>(m.wParam);
        // Enter and Escape also arrive as control characters; they were already handled by their
        // key-down message.
        if (ch < 0x20)
            return;
        // No open popup means that the bar alone is active, so the character is matched against
        // the bar's items and opens the popup it finds.
        if (t.levels.empty()) {
            std::vector<MenuItem> items;
            MenuItems(t.bar, items);
            int i = ByMnemonic(items, ch);
            if (i >= 0)
                SetBar(t, i, true, true, false);
            return;
        }
        size_t li = t.levels.size() - 1;
        int i = ByMnemonic(t.levels[li].items, ch);
        if (i < 0)
            return;
        Select(t, li, i, false);
        const MenuItem it = t.levels[li].items[static_cast<size_t>(i)];
        if (it.flags & MF_POPUP)
            OpenSubmenu(t, li, true);
        else
            Choose(t, it);
        return;
    }
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN)
        return;
    std::vector<MenuItem> barItems;
    if (t.bar)
        MenuItems(t.bar, barItems);
    int barCount = static_cast<int>(barItems.size());
    switch (m.wParam) {
    case VK_ESCAPE:
        // Escape goes back one step. A nested popup closes alone, the only popup of a bar closes
        // and leaves the bar item selected, and with nothing open, or after the only popup of
        // TrackPopupMenu, the menu ends.
        if (t.levels.size() > 1 || (!t.bar && !t.levels.empty())) {
            CloseLevelsFrom(t, t.levels.size() - 1);
            if (t.levels.empty())
                t.done = true;
        } else if (!t.levels.empty()) {
            CloseLevelsFrom(t, 0);
            MenuBarChanged(t.owner);
        } else {
            t.done = true;
        }
        break;
    case VK_MENU:
    case VK_F10: t.done = true; break;
    case VK_UP:
    case VK_DOWN:
        if (t.levels.empty()) {
            if (t.bar && t.barSel >= 0)
                SetBar(t, t.barSel, true, true, false);
        } else {
            Level& l = t.levels.back();
            int i = NextSelectable(l.items, l.sel, m.wParam == VK_DOWN ? 1 : -1);
            if (i >= 0) {
                CloseLevelsFrom(t, t.levels.size());
                Select(t, t.levels.size() - 1, i, false);
            }
        }
        break;
    case VK_LEFT:
        // From a nested popup Left returns to the parent. Otherwise it moves along the bar and
        // wraps: from item 0 of 4, (0 - 1 + 4) % 4 = 3. The next popup drops down only if one was
        // open.
        if (t.levels.size() > 1)
            CloseLevelsFrom(t, t.levels.size() - 1);
        else if (t.bar && barCount)
            SetBar(t, (t.barSel - 1 + barCount) % barCount, !t.levels.empty(), true, false);
        break;
    case VK_RIGHT: {
        // Right enters the selected item's submenu if it has an enabled one. In all other cases it
        // goes to the next bar item, which closes the whole chain of popups.
        if (!t.levels.empty()) {
            Level& l = t.levels.back();
            if (l.sel >= 0 && (l.items[static_cast<size_t>(l.sel)].flags & MF_POPUP) &&
                Enabled(l.items[static_cast<size_t>(l.sel)])) {
                OpenSubmenu(t, t.levels.size() - 1, true);
                break;
            }
        }
        if (t.bar && barCount)
            SetBar(t, (t.barSel + 1) % barCount, !t.levels.empty(), true, false);
        break;
    }
    case VK_RETURN:
        if (t.levels.empty()) {
            if (t.bar && t.barSel >= 0)
                SetBar(t, t.barSel, true, true, false);
        } else {
            Level& l = t.levels.back();
            if (l.sel >= 0) {
                const MenuItem it = l.items[static_cast<size_t>(l.sel)];
                if (it.flags & MF_POPUP)
                    OpenSubmenu(t, t.levels.size() - 1, true);
                else
                    Choose(t, it);
            }
        }
        break;
    default: break;
    }
}

// Runs the loop of a tracker whose first state is set; returns the chosen command (0: none).
UINT RunMenuLoop(Tracker& t)
{
    HWND oldCapture = GetCapture();
    // With the capture set, mouse input outside the popups comes to the owner as well, which is
    // how a click elsewhere can close the menu.
    SetCapture(t.owner);
    // The loop also ends when the owner is destroyed, for example by one of its own handlers. The
    // handler returns true for messages the menu has used and false for the others.
    win32::detail::RunModalLoop(nullptr, [&] { return t.done || !IsWindow(t.owner); }, [&](MSG& m) {
        if (IsMouse(m.message)) {
            OnMouse(t, m);
            return true;
        }
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
            // This posts WM_CHAR or WM_SYSCHAR, which come back through this handler as messages
            // of their own and reach the mnemonic branch of OnKey.
            TranslateMessage(&m);  // the characters pick items by their mnemonics
            OnKey(t, m);
            return true;
        }
        if (m.message == WM_CANCELMODE) {
            t.done = true;
            return true;
        }
        return false;
    });
    // The capture is released only if the owner still has it, as a handler may have moved it; the
    // former holder gets it back if its window still exists.
    if (GetCapture() == t.owner)
        ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture))
        SetCapture(oldCapture);
    CloseLevelsFrom(t, 0);
    return t.chosen;
}

}  // namespace

// The image is redrawn before the backend is told, so that it picks up the new one. Windows
// without a form of their own have no bar to draw.
void MenuBarChanged(HWND hwnd)
{
    if (!win32::detail::WindowHasForm(hwnd))
        return;
    DrawBar(hwnd);
    if (auto* backend = win32::detail::GetWindowBackend())
        backend->menuBarChanged(hwnd);
}

void ForgetMenuBar(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(B().lock);
    auto it = B().byWindow.find(hwnd);
    if (it == B().byWindow.end())
        return;
    DeleteObject(it->second.bitmap);
    B().byWindow.erase(it);
}

namespace {

// The bar's loop from its first state: opened at a bar item, or in keyboard mode with an item
// selected and nothing open.
void TrackBar(HWND hwnd, int index, bool open, bool selectFirst, bool mouse)
{
    HMENU bar = GetMenu(hwnd);
    if (!bar || t_tracker || GetMenuItemCount(bar) <= 0)
        return;
    Tracker t;
    t.owner = hwnd;
    t.bar = bar;
    Tracker* outer = t_tracker;
    // Set before the first message is sent, so that a handler of WM_ENTERMENULOOP or WM_INITMENU
    // can already end the menu through EndMenu; t.done is checked after both.
    t_tracker = &t;
    SendMessageA(hwnd, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if (IsWindow(hwnd) && !t.done) {
        SetBar(t, index, open, selectFirst, mouse);
        RunMenuLoop(t);
    }
    // Reset before the redraw below, which then shows the bar without a selected item, and before
    // the owner hears that the loop is over.
    t_tracker = outer;
    if (IsWindow(hwnd)) {
        MenuBarChanged(hwnd);
        SendMessageA(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(hwnd, WM_EXITMENULOOP, FALSE, 0);
        // Posted and not sent, so the command runs after the menu loop has returned and its
        // handler can open dialogs or menus of its own.
        if (t.chosen)
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
    }
}

}  // namespace

void TrackMenuBarWithMouse(HWND hwnd, POINT screen)
{
    hwnd = win32::detail::TopLevelWindowOf(hwnd);
    MenuBarChanged(hwnd);  // the layout the point is read against
    int i = BarItemAt(hwnd, screen);
    if (i >= 0)
        TrackBar(hwnd, i, true, false, true);
}

void TrackMenuBarWithKey(HWND hwnd, UINT ch)
{
    hwnd = win32::detail::TopLevelWindowOf(hwnd);
    HMENU bar = GetMenu(hwnd);
    std::vector<MenuItem> items;
    if (!bar || !MenuItems(bar, items) || items.empty())
        return;
    // Character 0 enters keyboard mode with the first item selected and nothing open. Any other
    // character opens the item with that mnemonic, or does nothing if there is none.
    if (!ch) {
        TrackBar(hwnd, 0, false, false, false);
        return;
    }
    int i = ByMnemonic(items, ch);
    if (i >= 0)
        TrackBar(hwnd, i, true, true, false);
}

}  // namespace win32::user

using namespace win32::user;

namespace win32::detail {

bool WithMenuBarImage(HWND topLevel, const std::function<void(SurfaceView&)>& fn)
{
    // fn runs under the lock, which keeps DrawBar from replacing the bitmap meanwhile. It must not
    // call anything that changes the bar, and the view is not to be kept after it returns.
    std::lock_guard<std::mutex> guard(B().lock);
    auto it = B().byWindow.find(topLevel);
    if (it == B().byWindow.end() || !it->second.bits || !GetMenu(topLevel))
        return false;
    SurfaceView v;
    v.bits = static_cast<unsigned char*>(it->second.bits);
    v.width = it->second.width;
    v.height = it->second.height;
    v.stride = it->second.width * 4;
    v.qtFormat = QImage::Format_RGB32;
    fn(v);
    return true;
}

}  // namespace win32::detail

WIN32_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*)
{
    if (!IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (t_tracker) {
        SetLastError(1446);  // ERROR_POPUP_ALREADY_ACTIVE
        return FALSE;
    }
    Tracker t;
    t.owner = hWnd;
    t.flags = uFlags;
    t_tracker = &t;
    if (!(uFlags & TPM_NONOTIFY)) {
        SendMessageA(hWnd, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(hMenu), 0);
    }
    // uFlags supplies the alignment of the first popup to the point. If the owner ended the menu
    // or it has no items, no level opens and the loop is skipped, but the closing messages are
    // still sent.
    OpenLevel(t, hMenu, 0, POINT{x, y}, uFlags, false);
    if (!t.levels.empty())
        RunMenuLoop(t);
    CloseLevelsFrom(t, 0);
    t_tracker = nullptr;
    if (IsWindow(hWnd) && !(uFlags & TPM_NONOTIFY)) {
        SendMessageA(hWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(hWnd, WM_EXITMENULOOP, TRUE, 0);
    }
    // With TPM_RETURNCMD the caller gets the command id, 0 when nothing was chosen, and no
    // WM_COMMAND is posted. Without it TRUE says only that the menu was shown or tried, not that
    // something was picked.
    if (uFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(t.chosen);
    if (t.chosen && IsWindow(hWnd))
        PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(t.chosen, 0), 0);
    return TRUE;
}

WIN32_API BOOL WINAPI EndMenu(void)
{
    if (!t_tracker)
        return FALSE;
    // Only sets the flag of this thread's menu; the popups are closed when the loop sees it and
    // returns.
    t_tracker->done = true;
    return TRUE;
}

WIN32_API BOOL WINAPI GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem)
{
    if (!lprcItem)
        return FALSE;
    if (hWnd && GetMenu(hWnd) == hMenu) {
        if (static_cast<int>(uItem) >= GetMenuItemCount(hMenu))
            return FALSE;
        // Lays the bar out again, so the rectangle reflects edits made since it was last drawn.
        MenuBarChanged(hWnd);
        *lprcItem = BarItemScreenRect(hWnd, static_cast<int>(uItem));
        return TRUE;
    }
    if (!t_tracker)
        return FALSE;
    // For a menu that is not the window's bar, only popups open on this thread have a rectangle;
    // their stored ones count from the popup's client area and are moved to screen coordinates.
    for (auto& l : t_tracker->levels) {
        RECT c{};
        if (l.menu != hMenu || uItem >= l.rects.size() || !l.window || !win32::detail::ClientScreenRect(l.window, c))
            continue;
        *lprcItem = l.rects[uItem];
        OffsetRect(lprcItem, c.left, c.top);
        return TRUE;
    }
    return FALSE;
}
