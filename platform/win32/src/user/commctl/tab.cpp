// The tab control: a row of tabs over a display area. A click or an arrow key that changes the
// selection asks the parent first (TCN_SELCHANGING; non-zero keeps the selection), then tells it
// (TCN_SELCHANGE); TCM_SETCURSEL tells nobody. Tabs may carry an image of the image list.
#include "common.h"

#include <algorithm>
#include <vector>

namespace win32::commctl {

namespace {

// Used both as the space left and right of a tab's text and as the height added to the text or
// image.
constexpr int kPadding = 6;
// Also the left edge of the first tab. The 2 pixels leave room for the selected tab, which Paint
// inflates by 2 on each side.
constexpr int kRowTop = 2;

struct TabItem {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

// sel is an index into items, or -1 when no tab is selected. Code that inserts or removes tabs has
// to shift it so that it still names the same tab.
struct Tab : State {
    std::vector<TabItem> items;
    int sel = -1;
    int focus = -1;
    HIMAGELIST images = nullptr;
};

// The taller of text and image decides, each with the padding: a font height of 13 gives 19, and
// an image 16 high raises the row to 22.
int RowHeight(HWND hwnd, const Tab& t)
{
    int h = FontHeight(hwnd, t) + kPadding;
    if (t.images)
        h = std::max<int>(h, ImageSize(t.images).cy + kPadding);
    return h;
}

// Measures the row from scratch at each call and keeps nothing, so a changed text, font or image
// list needs no cache reset. The result has one rectangle per tab, in the order of items.
std::vector<RECT> ItemRects(HWND hwnd, const Tab& t)
{
    std::vector<RECT> out;
    HDC hdc = GetDC(hwnd);
    HGDIOBJ old = hdc ? UseFont(hdc, t) : nullptr;
    int row = RowHeight(hwnd, t);
    int x = kRowTop;
    for (const TabItem& item : t.items) {
        // Without a DC a character counts as 8 pixels: a text of 4 characters gives 12 + 32 = 44,
        // and an image 16 wide makes that 63.
        int w = 2 * kPadding + (hdc ? TextWidth(hdc, item.text) : 8 * static_cast<int>(item.text.size()));
        if (t.images && item.image >= 0)
            w += ImageSize(t.images).cx + 3;
        out.push_back(RECT{x, kRowTop, x + w, kRowTop + row});
        x += w;
    }
    if (hdc) {
        SelectObject(hdc, old);
        ReleaseDC(hwnd, hdc);
    }
    return out;
}

// The display area of a window rectangle (larger false), or the reverse.
void Adjust(HWND hwnd, const Tab& t, bool larger, RECT& r)
{
    // The same sum is used in both directions, so one undoes the other while the row height stays.
    // With a row of 19, top is 21, and the window rectangle 0,0,200,100 becomes the display area
    // 4,25,196,96.
    int top = kRowTop + RowHeight(hwnd, t);
    if (larger) {
        r.left -= 4;
        r.right += 4;
        r.top -= top + 4;
        r.bottom += 4;
    } else {
        r.left += 4;
        r.right -= 4;
        r.top += top + 4;
        r.bottom -= 4;
    }
}

// The focus, the selection and the tabs' texts show in the row of tabs only: that row is drawn
// again, never the display area, where a page may lie (a page made after the tabs lies below
// them and is not clipped out of their painting).
void InvalidateRow(HWND hwnd, const Tab& t, bool erase = true)
{
    RECT row;
    GetClientRect(hwnd, &row);
    // The 2 extra pixels take in the top edge of the pane, over which the selected tab reaches by
    // one pixel.
    row.bottom = std::min<LONG>(row.bottom, kRowTop + RowHeight(hwnd, t) + 2);
    InvalidateRect(hwnd, &row, erase);
}

void Paint(HWND hwnd, HDC hdc)
{
    auto t = StateOf<Tab>(hwnd);
    if (!t)
        return;
    RECT c;
    GetClientRect(hwnd, &c);
    // The whole client area is filled here because WM_ERASEBKGND erases nothing. The pane comes
    // next and the tabs last, so that the selected tab can cover the pane's edge.
    FillRect(hdc, &c, BackgroundBrush(hwnd, hdc));
    int top = kRowTop + RowHeight(hwnd, *t);
    detail::ControlPaint pane;
    pane.part = detail::ControlPart::TabPane;
    pane.rect = RECT{c.left, top, c.right, c.bottom};
    DrawPart(hdc, pane);

    HGDIOBJ old = UseFont(hdc, *t);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    auto rects = ItemRects(hwnd, *t);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        bool selected = static_cast<int>(i) == t->sel;
        if (selected)
            InflateRect(&r, 2, 2);
        else
            r.top += 2;
        // The selected tab ends one pixel lower than the others, which opens the line between it
        // and the pane.
        r.bottom = top + (selected ? 1 : 0);
        detail::ControlPaint tab;
        tab.part = detail::ControlPart::Tab;
        tab.rect = r;
        tab.selected = selected;
        tab.focused = selected && GetFocus() == hwnd;
        tab.disabled = !IsWindowEnabled(hwnd);
        DrawPart(hdc, tab);
        // Starts from the measured rectangle, not the inflated one, so text and image stay in
        // place when the selection changes.
        RECT text = rects[i];
        text.left += kPadding;
        if (t->images && t->items[i].image >= 0) {
            SIZE s = ImageSize(t->images);
            DrawImage(t->images, t->items[i].image, hdc, text.left, (text.top + text.bottom - s.cy) / 2);
            text.left += s.cx + 3;
        }
        DrawTextA(hdc, t->items[i].text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(hdc, old);
}

// The user chose item i: asks, changes, tells.
void Choose(HWND hwnd, const std::shared_ptr<Tab>& t, int i)
{
    // The range check also serves the arrow keys, which may ask for a tab before the first or
    // after the last. Choosing the selected tab again notifies nobody.
    if (i < 0 || i >= static_cast<int>(t->items.size()) || i == t->sel)
        return;
    if (SendNotify(hwnd, TCN_SELCHANGING))
        return;
    // The parent may have destroyed the control while it handled the notification. The shared
    // pointer keeps the state alive, but the window has to be checked.
    if (!IsWindow(hwnd))
        return;
    // Set before TCN_SELCHANGE, so that a parent calling TCM_GETCURSEL sees the old tab during
    // TCN_SELCHANGING and the new one here.
    t->sel = t->focus = i;
    InvalidateRow(hwnd, *t);
    SendNotify(hwnd, TCN_SELCHANGE);
}

// PtInRect leaves out the right and bottom edges, so a point on the border of two tabs belongs to
// the right one only.
int HitTest(HWND hwnd, const Tab& t, POINT pt)
{
    auto rects = ItemRects(hwnd, t);
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], pt))
            return static_cast<int>(i);
    return -1;
}

// Copies only the fields named by the mask, so TCM_SETITEMA leaves the others as they were. A null
// text with TCIF_TEXT clears the text.
void Fill(TabItem& item, const TCITEMA& in)
{
    if (in.mask & TCIF_TEXT)
        item.text = in.pszText ? in.pszText : "";
    if (in.mask & TCIF_IMAGE)
        item.image = in.iImage;
    if (in.mask & TCIF_PARAM)
        item.param = in.lParam;
    // Bits outside dwStateMask survive: state 5 with mask 1 and new state 0 becomes 4.
    if (in.mask & TCIF_STATE)
        item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

}  // namespace

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto t = StateForMessage<Tab>(hwnd, msg);
    if (!t)
        return DefWindowProcA(hwnd, msg, wp, lp);
    LRESULT result = 0;
    if (FontMessage(hwnd, *t, msg, wp, lp, result))
        return result;
    switch (msg) {
    case WM_PAINT:
        PaintMessage(hwnd, Paint);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // No erase is needed, since Paint fills the background itself.
        InvalidateRow(hwnd, *t, false);
        return 0;
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move between its controls.
        return DLGC_WANTARROWS;

    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(t->images);
    case TCM_SETIMAGELIST: {
        HIMAGELIST before = t->images;
        t->images = reinterpret_cast<HIMAGELIST>(lp);
        // The whole control, not just the row: the images may change the row height and with it
        // the top of the pane.
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(before);
    }
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(t->items.size());
    case TCM_INSERTITEMA: {
        if (!lp || static_cast<int>(wp) < 0)
            return -1;
        TabItem item;
        Fill(item, *reinterpret_cast<const TCITEMA*>(lp));
        // An index past the end appends. The return value is the place the tab really got.
        int at = std::min<int>(static_cast<int>(wp), static_cast<int>(t->items.size()));
        t->items.insert(t->items.begin() + at, item);
        if (t->sel < 0)
            t->sel = t->focus = 0;
        else if (at <= t->sel)
            ++t->sel;
        InvalidateRow(hwnd, *t);
        return at;
    }
    case TCM_SETITEMA: {
        if (!lp || wp >= t->items.size())
            return FALSE;
        Fill(t->items[wp], *reinterpret_cast<const TCITEMA*>(lp));
        InvalidateRow(hwnd, *t);
        return TRUE;
    }
    case TCM_GETITEMA: {
        if (!lp || wp >= t->items.size())
            return FALSE;
        auto* out = reinterpret_cast<TCITEMA*>(lp);
        const TabItem& item = t->items[wp];
        if (out->mask & TCIF_TEXT)
            CopyOut(item.text, out->pszText, out->cchTextMax);
        if (out->mask & TCIF_IMAGE)
            out->iImage = item.image;
        if (out->mask & TCIF_PARAM)
            out->lParam = item.param;
        if (out->mask & TCIF_STATE)
            out->dwState = item.state & out->dwStateMask;
        return TRUE;
    }
    case TCM_DELETEITEM: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= static_cast<int>(t->items.size()))
            return FALSE;
        t->items.erase(t->items.begin() + i);
        // Deleting the selected tab leaves nothing selected and tells nobody. Deleting one before
        // it moves the index down: sel 2 becomes 1 when tab 0 goes.
        if (t->sel == i)
            t->sel = -1;
        else if (t->sel > i)
            --t->sel;
        if (t->focus >= static_cast<int>(t->items.size()))
            t->focus = t->sel;
        InvalidateRow(hwnd, *t);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        t->items.clear();
        t->sel = t->focus = -1;
        InvalidateRow(hwnd, *t);
        return TRUE;
    case TCM_GETITEMRECT: {
        auto rects = ItemRects(hwnd, *t);
        if (!lp || wp >= rects.size())
            return FALSE;
        *reinterpret_cast<RECT*>(lp) = rects[wp];
        return TRUE;
    }
    case TCM_GETCURSEL:
        return t->sel;
    case TCM_SETCURSEL: {
        int i = static_cast<int>(wp);
        // An index out of range leaves the selection alone. The -1 is also what a valid call
        // returns when nothing was selected before.
        if (i < 0 || i >= static_cast<int>(t->items.size()))
            return -1;
        int before = t->sel;
        t->sel = t->focus = i;
        if (before != i)
            InvalidateRow(hwnd, *t);
        return before;
    }
    case TCM_GETCURFOCUS:
        return t->focus;
    case TCM_SETCURFOCUS:
        // Goes through Choose, so unlike TCM_SETCURSEL this asks and tells the parent.
        if (static_cast<int>(wp) >= 0 && wp < t->items.size())
            Choose(hwnd, t, static_cast<int>(wp));
        return 0;
    case TCM_GETROWCOUNT:
        return t->items.empty() ? 0 : 1;
    case TCM_HITTEST: {
        if (!lp)
            return -1;
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
        int i = HitTest(hwnd, *t, info->pt);
        info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
        return i;
    }
    case TCM_ADJUSTRECT:
        if (lp)
            Adjust(hwnd, *t, wp != 0, *reinterpret_cast<RECT*>(lp));
        return 0;

    case WM_LBUTTONDOWN: {
        int i = HitTest(hwnd, *t, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (!(StyleOf(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd)
            SetFocus(hwnd);
        // NM_CLICK goes out for the selected tab too, and before the selection changes. Choose
        // checks the index again against the tabs present after the parent has handled the click.
        if (i >= 0) {
            SendNotify(hwnd, NM_CLICK);
            Choose(hwnd, t, i);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_LEFT || wp == VK_RIGHT) {
            int from = t->sel < 0 ? 0 : t->sel;
            // There is no wrapping: Left on tab 0 asks for -1, which Choose ignores, as it does
            // one past the last tab.
            Choose(hwnd, t, from + (wp == VK_LEFT ? -1 : 1));
            return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace win32::commctl
