// The ListBox class: items with texts and data, single or multiple selection,
// sorting, the search messages and the notifications of a click, a double click
// and a changed selection.
#include "list.h"
#include "scrollgeom.h"

#include <win32x/clock.h>

#include <algorithm>
#include <cstring>

namespace win32::controls {

namespace {

// Two keys 400 ms apart build one prefix. At a gap of 1000 ms or more, the later key starts a new
// one.
constexpr uint64_t kTypeAheadMs = 1000;

// Tells where the selection lives: in ListState::current for a single-selection list, in each
// item's selected flag when this is true. Code that reads or sets the selection must ask here
// first.
bool MultiSel(HWND hwnd)
{
    return (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// VisibleRows and IndexAt divide by this height, so the unset value 0 is replaced by the font's
// line height here rather than by the callers. All rows share one height.
int ItemHeight(HWND hwnd, const ListState& s)
{
    return s.itemHeight > 0 ? s.itemHeight : LineHeight(hwnd);
}

// The list of a combo box draws its own frame inside its client area.
int Inset(const ListState& s)
{
    return s.combo ? 1 : 0;
}

// Counts whole rows: a client height of 100 in a combo box's list with rows of 16 gives 98 / 16 =
// 6, and the cut-off seventh row is painted but not counted. The result is at least 1, so that
// paging still moves in a very low window.
int VisibleRows(HWND hwnd, const ListState& s)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    return std::max(1, static_cast<int>(rc.bottom - 2 * Inset(s)) / ItemHeight(hwnd, s));
}

} // namespace

// Goes by way of screen coordinates, as the frame shifts the client area within the window. With
// the window at (100, 50) and its client area starting at (102, 52), client point (0, 0) becomes
// (2, 2).
POINT ClientToWindow(HWND hwnd, POINT client)
{
    RECT wr;
    GetWindowRect(hwnd, &wr);
    POINT pt = client;
    ClientToScreen(hwnd, &pt);
    return POINT{pt.x - wr.left, pt.y - wr.top};
}

namespace {

// The list's scroll bar: in the frame of a list box with WS_VSCROLL, or at the right of the
// client area of a combo box's list that holds more items than it shows. In window
// coordinates; empty when there is none.
RECT BarRect(HWND hwnd, const ListState& s)
{
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    int cx = GetSystemMetrics(SM_CXVSCROLL);
    // A list box with the style has its bar even when all items fit; PaintBar then draws it
    // without a thumb.
    if (!s.combo && (StyleOf(hwnd) & WS_VSCROLL)) {
        // Right of the client area, as the frame leaves room for it.
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT origin = ClientToWindow(hwnd, POINT{0, 0});
        // The client's right edge plus the bar's width, cut off at the window's edge. With the
        // origin at x 2, a client width of 100, a bar of 17 and a window 121 wide, the bar runs
        // from 102 to 119.
        return RECT{origin.x + rc.right, origin.y, std::min<LONG>(w, origin.x + rc.right + cx), origin.y + rc.bottom};
    }
    // One pixel stays free on the outer sides for the frame that Paint draws inside the client
    // area. A window 120 wide with a bar of 17 has it from 102 to 119.
    if (s.combo && static_cast<int>(s.items.size()) > VisibleRows(hwnd, s))
        return RECT{w - 1 - cx, 1, w - 1, h - 1};
    return RECT{};
}

// Follows the Win32 scroll bar convention: max is the last item's index and page the number of
// rows shown. For 20 items and 6 rows that is 0 to 19 with a page of 6, so the last top is 19 - 6
// + 1 = 14, the same limit ScrollTo keeps.
Values BarValues(HWND hwnd, const ListState& s)
{
    Values v;
    v.min = 0;
    v.max = std::max(0, static_cast<int>(s.items.size()) - 1);
    v.page = static_cast<UINT>(VisibleRows(hwnd, s));
    v.pos = s.top;
    Clamp(v);
    return v;
}

// Positions in the layout run along the bar from its own top, so b.top has to be taken off a
// window coordinate before the two are compared.
Layout BarLayout(HWND hwnd, const ListState& s)
{
    RECT b = BarRect(hwnd, s);
    return LayoutOf(BarValues(hwnd, s), b.bottom - b.top, b.right - b.left);
}

void PaintBar(HWND hwnd, const ListState& s)
{
    RECT b = BarRect(hwnd, s);
    if (IsRectEmpty(&b))
        return;
    // A window DC is needed because a list box's bar lies outside the client area.
    HDC wdc = GetWindowDC(hwnd);
    bool scrolls = static_cast<int>(s.items.size()) > VisibleRows(hwnd, s);
    Layout l = BarLayout(hwnd, s);
    if (!scrolls)
        l.thumbLength = 0;
    // Just a dragged thumb is shown pressed; a press on an arrow or on the track scrolls without
    // changing the bar's look.
    Hit pressed = s.barDrag ? Hit::Thumb : Hit::None;
    DrawBar(wdc, b, true, l, pressed, true, !scrolls || !IsWindowEnabled(hwnd));
    ReleaseDC(hwnd, wdc);
}

// Draws frame, rows and scroll bar in one pass, for WM_PAINT as well as for Redraw. It changes
// nothing in the state.
void Paint(HWND hwnd, HDC hdc)
{
    auto s = StateOf<ListState>(hwnd);
    if (!s)
        return;
    DWORD style = StyleOf(hwnd);
    DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
    // This frame lies outside the client area and hdc may not reach it, hence the window DC. A
    // client edge takes the place of a plain border when both styles are set.
    if ((style & WS_BORDER) || (ex & WS_EX_CLIENTEDGE)) {
        RECT wr;
        GetWindowRect(hwnd, &wr);
        HDC wdc = GetWindowDC(hwnd);
        if (ex & WS_EX_CLIENTEDGE) {
            detail::ControlPaint part;
            part.part = detail::ControlPart::EditFrame;
            part.rect = RECT{0, 0, wr.right - wr.left, wr.bottom - wr.top};
            DrawPart(wdc, part);
        } else {
            RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
            FrameRect(wdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        }
        ReleaseDC(hwnd, wdc);
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    HGDIOBJ oldFont = UseFont(hwnd, hdc);
    // Saved after the font was selected, so the end must go in reverse: RestoreDC brings back the
    // colours and the background mode together with the list's font, and only then can the old
    // font be put back.
    int saved = SaveDC(hdc);
    HBRUSH bg = ControlColor(s->combo ? s->combo : hwnd, hdc, WM_CTLCOLORLISTBOX);
    FillRect(hdc, &rc, bg);
    // Read after ControlColor, so that a text colour set on the DC while asking for the brush is
    // used for the unselected rows.
    COLORREF text = GetTextColor(hdc);
    int h = ItemHeight(hwnd, *s);
    // The list of a combo box shows its selection as focused whichever window has the focus, but
    // it gets no focus rectangle at the caret.
    bool focus = GetFocus() == hwnd || s->combo;
    RECT bar = BarRect(hwnd, *s);
    // A combo box's bar takes its width from the rows, as it lies in the client area. A list box's
    // bar lies outside it and takes nothing.
    int inner = s->combo && !IsRectEmpty(&bar) ? bar.right - bar.left : 0;
    SetBkMode(hdc, TRANSPARENT);
    // Stops at the first row that starts at or below the client's bottom, so a partly visible last
    // row is still drawn.
    for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
        int y = Inset(*s) + (i - s->top) * h;
        if (y >= rc.bottom)
            break;
        RECT ir{Inset(*s), y, rc.right - Inset(*s) - inner, y + h};
        bool sel = MultiSel(hwnd) ? s->items[static_cast<size_t>(i)].selected : i == s->current;
        if (sel) {
            detail::ControlPaint part;
            part.part = detail::ControlPart::ListItem;
            part.rect = ir;
            part.focused = focus;
            DrawPart(hdc, part);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(hdc, IsWindowEnabled(hwnd) ? text : GetSysColor(COLOR_GRAYTEXT));
        }
        const std::string& t = s->items[static_cast<size_t>(i)].text;
        RECT tr{2, y, rc.right - 2 - inner, y + h};
        // DT_NOPREFIX keeps an ampersand in an item's text as a plain character instead of an
        // underline mark.
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0);
        if (!t.empty())
            DrawTextA(hdc, t.data(), static_cast<int>(t.size()), &tr, format);
        if (focus && !s->combo && i == s->caret && GetFocus() == hwnd)
            DrawFocusRect(hdc, &ir);
    }
    // Drawn after the rows, since the last one may run over the bottom edge. The bar comes later
    // still, because the background fill and the rows have covered its place.
    if (s->combo)
        FrameRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
    RestoreDC(hdc, saved);
    SelectObject(hdc, oldFont);
    PaintBar(hwnd, *s);
}

void Redraw(HWND hwnd)
{
    PaintNow(hwnd, Paint);
}

// The list of a combo box reports to the combo box whatever its own styles say; a list box reports
// only with LBS_NOTIFY.
void NotifyList(HWND hwnd, ListState& s, int code)
{
    if (s.combo)
        SendMessageA(s.combo, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
    else if (StyleOf(hwnd) & LBS_NOTIFY)
        Notify(hwnd, code);
}

// Moves top as little as needed and leaves the drawing to the caller. With 6 rows and top 0, index
// 9 gives 9 - 6 + 1 = 4, which shows items 4 to 9.
void EnsureVisible(HWND hwnd, ListState& s, int index)
{
    int rows = VisibleRows(hwnd, s);
    if (index < s.top)
        s.top = index;
    else if (index >= s.top + rows)
        s.top = index - rows + 1;
    // Leaves no empty rows below the last item while there are items above to show. With 3 items
    // and 6 rows the limit is -3, which the outer max turns into 0.
    s.top = std::max(0, std::min(s.top, static_cast<int>(s.items.size()) - rows));
    s.top = std::max(0, s.top);
}

// Selects index as the user does; true (and LBN_SELCHANGE) when the selection
// changed.
bool UserSelect(HWND hwnd, ListState& s, int index)
{
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return false;
    s.caret = index;
    bool changed;
    // With multiple selection a pick toggles the item, which is a change each time. With single
    // selection, picking the current item again returns false and sends no LBN_SELCHANGE.
    if (MultiSel(hwnd)) {
        s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
        changed = true;
    } else {
        changed = s.current != index;
        s.current = index;
    }
    EnsureVisible(hwnd, s, index);
    Redraw(hwnd);
    // Sent last, when caret, selection, scroll position and picture agree, because the receiver
    // may query or alter the list before the call returns.
    if (changed)
        NotifyList(hwnd, s, LBN_SELCHANGE);
    return changed;
}

// Takes a client y and ignores x. With top 4 and rows of 16, y 40 gives 4 + 2 = 6; a y past the
// last item gives -1.
int IndexAt(HWND hwnd, ListState& s, int y)
{
    y -= Inset(s);
    int i = s.top + y / ItemHeight(hwnd, s);
    // The test of y is needed because integer division rounds towards zero: y = -5 would otherwise
    // count as the first visible row.
    return y >= 0 && i < static_cast<int>(s.items.size()) ? i : -1;
}

// Takes a position from 0 to the item count, -1 to append, or -2 to add in the list's own order.
// Sorting applies to -2 alone, so an explicit position is kept even in a sorted list.
int InsertAt(HWND hwnd, ListState& s, int index, std::string text)
{
    bool sorted = (StyleOf(hwnd) & LBS_SORT) != 0;
    // For a combo box's list, the combo box's style decides about sorting, not the list's own.
    if (s.combo)
        sorted = (StyleOf(s.combo) & CBS_SORT) != 0;
    if (index == -2) { // LB_ADDSTRING
        index = static_cast<int>(s.items.size());
        if (sorted) {
            index = 0;
            // Passing over equal texts puts a new item after its equals: "b" added to "a", "B",
            // "c" lands at index 2.
            while (index < static_cast<int>(s.items.size()) &&
                   CompareNoCase(s.items[static_cast<size_t>(index)].text, text) <= 0)
                ++index;
        }
    } else if (index == -1) {
        index = static_cast<int>(s.items.size());
    }
    if (index < 0 || index > static_cast<int>(s.items.size()))
        return LB_ERR;
    ListItem item;
    item.text = std::move(text);
    s.items.insert(s.items.begin() + index, item);
    // Keeps the same item selected as it moves down: current 3 becomes 4 when something goes in at
    // 2. No selection, -1, stays as it is, since index is at least 0 here.
    if (s.current >= index)
        ++s.current;
    // Only marks the window for a later WM_PAINT, so that filling a list with many items does not
    // paint once for each.
    InvalidateRect(hwnd, nullptr, TRUE);
    return index;
}

// A null pointer counts as an empty text. The characters are copied, so the sender's buffer need
// not outlive the message.
std::string Arg(LPARAM lParam)
{
    return lParam ? std::string(reinterpret_cast<LPCSTR>(lParam)) : std::string();
}

} // namespace

namespace {

// Callers may pass a top out of range: with 20 items and 6 rows it is brought into 0 to 14, and
// SB_BOTTOM relies on this by passing the item count. Selection and caret stay where they are.
void ScrollTo(HWND hwnd, ListState& s, int top)
{
    int count = static_cast<int>(s.items.size());
    top = std::clamp(top, 0, std::max(0, count - VisibleRows(hwnd, s)));
    if (top != s.top) {
        s.top = top;
        Redraw(hwnd);
    }
}

} // namespace

bool ListBarPress(HWND hwnd, ListState& s, POINT window)
{
    RECT b = BarRect(hwnd, s);
    if (!PtInRect(&b, window))
        return false;
    // Set for a press anywhere on the bar, so that the window procedure ends the press on release
    // even if no thumb was taken.
    s.barPressed = true;
    Layout l = BarLayout(hwnd, s);
    int along = window.y - b.top;
    int rows = VisibleRows(hwnd, s);
    switch (HitAt(l, along)) {
    case Hit::LineUp: ScrollTo(hwnd, s, s.top - 1); break;
    case Hit::LineDown: ScrollTo(hwnd, s, s.top + 1); break;
    case Hit::PageUp: ScrollTo(hwnd, s, s.top - rows); break;
    case Hit::PageDown: ScrollTo(hwnd, s, s.top + rows); break;
    case Hit::Thumb:
        s.barDrag = true;
        // Remembers where on the thumb it was taken: a thumb starting at 30 and pressed at 37
        // gives 7. ListBarMove takes this off again, so the thumb does not jump to the mouse.
        s.barGrab = along - l.thumbStart;
        Redraw(hwnd);
        break;
    default: break;
    }
    return true;
}

void ListBarMove(HWND hwnd, ListState& s, POINT window)
{
    // Moves count for a held thumb only; a press on an arrow or the track has scrolled once and
    // does no more.
    if (!s.barDrag)
        return;
    RECT b = BarRect(hwnd, s);
    ScrollTo(hwnd, s, ThumbPos(BarValues(hwnd, s), b.bottom - b.top, b.right - b.left, window.y - b.top - s.barGrab));
}

void ListBarRelease(HWND hwnd, ListState& s)
{
    bool drag = s.barDrag;
    // Cleared before the redraw, which reads barDrag to decide whether the thumb looks pressed.
    s.barPressed = s.barDrag = false;
    if (drag)
        Redraw(hwnd);
}

// Tests the item at start first and each item once. A start equal to the item count wraps to 0,
// and an empty list never reaches the division by n.
int FindPrefix(const ListState& s, const std::string& prefix, int start)
{
    int n = static_cast<int>(s.items.size());
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        if (i < 0)
            i += n;
        if (StartsWithNoCase(s.items[static_cast<size_t>(i)].text, prefix))
            return i;
    }
    return -1;
}

int FindExact(const ListState& s, const std::string& text, int start)
{
    int n = static_cast<int>(s.items.size());
    for (int k = 0; k < n; ++k) {
        // Adding n before the second remainder makes a negative start wrap too: with 5 items, -2
        // gives (-2 + 5) % 5 = 3.
        int i = ((start + k) % n + n) % n;
        if (EqualsNoCase(s.items[static_cast<size_t>(i)].text, text))
            return i;
    }
    return -1;
}

// Updates the typed prefix and searches, but leaves the selection to the caller. With "Ada",
// "Bea", "Ben" and Ada selected, "b" finds Bea; "e" soon after searches from Bea itself and stays
// there; "n" then moves on to Ben.
int TypeSelect(ListState& s, const std::string& ch)
{
    uint64_t now = win32::detail::ClockNowMs();
    bool extend = !s.typed.empty() && now - s.typedAt < kTypeAheadMs;
    s.typedAt = now;
    int from = s.current;
    if (extend) {
        s.typed += ch;
    } else {
        s.typed = ch;
        ++from; // a new first letter moves on to the next item with it
    }
    // Needed when a prefix is extended while nothing is selected, which leaves from at -1.
    if (from < 0)
        from = 0;
    return FindPrefix(s, s.typed, from);
}

// Answers the LB_ messages for both kinds of list. The index taken from wParam, and valid with it,
// mean something only for messages that carry an item index there.
LRESULT ListMessage(HWND hwnd, ListState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    int count = static_cast<int>(s.items.size());
    int index = static_cast<int>(wParam);
    bool valid = index >= 0 && index < count;
    switch (msg) {
    case LB_ADDSTRING: return InsertAt(hwnd, s, -2, Arg(lParam));
    // Each negative index becomes -1, append, which keeps -2 for LB_ADDSTRING.
    case LB_INSERTSTRING: return InsertAt(hwnd, s, index < 0 ? -1 : index, Arg(lParam));
    case LB_DELETESTRING:
        if (!valid)
            return LB_ERR;
        s.items.erase(s.items.begin() + index);
        if (s.current == index)
            s.current = -1;
        else if (s.current > index)
            --s.current;
        // count is still the number before the removal, so count - 2 is the last index left.
        // Deleting one of 10 items with 6 rows shown limits the caret to 8 and top to 9 - 6 = 3.
        s.caret = std::min(s.caret, std::max(0, count - 2));
        s.top = std::min(s.top, std::max(0, count - 1 - VisibleRows(hwnd, s)));
        s.top = std::max(0, s.top);
        InvalidateRect(hwnd, nullptr, TRUE);
        return count - 1;
    case LB_RESETCONTENT:
        s.items.clear();
        s.current = -1;
        s.caret = 0;
        s.top = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return count;
    case LB_SETCURSEL:
        if (MultiSel(hwnd))
            return LB_ERR;
        // An index out of range, such as -1, clears the selection, and the answer is then LB_ERR
        // although the list has changed. No LBN_SELCHANGE goes out, as the program and not the
        // user made the change.
        s.current = valid ? index : -1;
        if (valid) {
            s.caret = index;
            EnsureVisible(hwnd, s, index);
        }
        Redraw(hwnd);
        return valid ? index : LB_ERR;
    case LB_GETCURSEL: return MultiSel(hwnd) ? s.caret : s.current;
    case LB_GETTEXT:
        if (!valid || !lParam)
            return LB_ERR;
        // Copies the closing zero as well, so the caller's buffer must hold one byte more than
        // LB_GETTEXTLEN reports. The returned length leaves the zero out.
        std::memcpy(reinterpret_cast<char*>(lParam), s.items[static_cast<size_t>(index)].text.c_str(),
                    s.items[static_cast<size_t>(index)].text.size() + 1);
        return static_cast<LRESULT>(s.items[static_cast<size_t>(index)].text.size());
    case LB_GETTEXTLEN: return valid ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return valid ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid)
            return LB_ERR;
        s.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_FINDSTRING:
    case LB_SELECTSTRING:
    case LB_FINDSTRINGEXACT: {
        if (!count || !lParam)
            return LB_ERR;
        // The search starts after the item wParam names (-1: from the first) and
        // wraps round.
        int start = index < 0 || index >= count ? 0 : index + 1;
        // With 5 items and wParam 4, start is 5 and the search wraps to item 0. The item that
        // wParam names is tested last, so it can still be found.
        int found = msg == LB_FINDSTRINGEXACT ? FindExact(s, Arg(lParam), start) : FindPrefix(s, Arg(lParam), start);
        if (found < 0)
            return LB_ERR;
        if (msg == LB_SELECTSTRING) {
            if (MultiSel(hwnd))
                s.items[static_cast<size_t>(found)].selected = true;
            else
                s.current = found;
            s.caret = found;
            EnsureVisible(hwnd, s, found);
            Redraw(hwnd);
        }
        return found;
    }
    case LB_SETSEL: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        // Here the item index comes in lParam and wParam is the new state, so valid does not apply
        // and the range is checked anew. An index of -1 means every item.
        int i = static_cast<int>(lParam);
        if (i == -1) {
            for (auto& it : s.items)
                it.selected = wParam != 0;
        } else if (i >= 0 && i < count) {
            s.items[static_cast<size_t>(i)].selected = wParam != 0;
        } else {
            return LB_ERR;
        }
        Redraw(hwnd);
        return LB_OKAY;
    }
    case LB_GETSEL:
        if (!valid)
            return LB_ERR;
        return MultiSel(hwnd) ? s.items[static_cast<size_t>(index)].selected : index == s.current;
    case LB_GETSELCOUNT: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        return std::count_if(s.items.begin(), s.items.end(), [](const ListItem& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        // wParam is the room in the caller's array, counted in items. With items 1, 4 and 7
        // selected and room for 2, it receives 1 and 4 and the answer is 2.
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        for (int i = 0; i < count && n < index; ++i)
            if (s.items[static_cast<size_t>(i)].selected)
                out[n++] = i;
        return n;
    }
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
        if (!valid)
            return LB_ERR;
        s.top = index;
        Redraw(hwnd);
        return LB_OKAY;
    case LB_GETCARETINDEX: return s.caret;
    case LB_SETCARETINDEX:
        if (!valid)
            return LB_ERR;
        s.caret = index;
        EnsureVisible(hwnd, s, index);
        Redraw(hwnd);
        return LB_OKAY;
    case LB_GETITEMHEIGHT: return ItemHeight(hwnd, s);
    case LB_SETITEMHEIGHT:
        // Zero is refused because in the state it stands for the font's line height.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return LB_ERR;
        s.itemHeight = LOWORD(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return LB_OKAY;
    case LB_GETITEMRECT: {
        if (!valid || !lParam)
            return LB_ERR;
        RECT rc;
        GetClientRect(hwnd, &rc);
        int h = ItemHeight(hwnd, s);
        // A valid item scrolled out of view still gets a rectangle: with top 4 and rows of 16,
        // item 2 of a list box has y = -32.
        int y = Inset(s) + (index - s.top) * h;
        *reinterpret_cast<RECT*>(lParam) = RECT{Inset(s), y, rc.right - Inset(s), y + h};
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        int i = IndexAt(hwnd, s, GET_Y_LPARAM(lParam));
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool outside = !PtInRect(&rc, pt) || i < 0;
        // A point on no item gives the last index, or 0 for an empty list, with 1 in the high word
        // to tell it from a real hit.
        if (i < 0)
            i = std::max(0, count - 1);
        return MAKELONG(i, outside ? 1 : 0);
    }
    default: handled = false; return 0;
    }
}

// Offers each message first to the font handling, then to ListMessage; the switch sees only what
// both leave over.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto s = std::make_shared<ListState>();
        AttachState(hwnd, s);
    }
    auto s = StateOf<ListState>(hwnd);
    // Messages can arrive before WM_NCCREATE has attached the state and after WM_NCDESTROY has
    // dropped it; they get the default handling.
    if (!s)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (FontMessage(hwnd, *s, msg, wParam, lParam, result))
        return result;
    bool handled = false;
    result = ListMessage(hwnd, *s, msg, wParam, lParam, handled);
    if (handled)
        return result;
    switch (msg) {
    case WM_NCDESTROY: DropState(hwnd); break;
    // Asks a dialog to pass arrow keys and characters on to the list instead of using them to move
    // between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Claims the background is done, since Paint fills it itself; erasing it here too would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintMessage(hwnd, Paint); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Redraw(hwnd);
        NotifyList(hwnd, *s, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT wr;
        GetWindowRect(hwnd, &wr);
        RECT b = BarRect(hwnd, *s);
        // The message carries screen coordinates while BarRect works from the window's corner.
        // Answering HTVSCROLL makes a press there arrive as WM_NCLBUTTONDOWN.
        POINT at{pt.x - wr.left, pt.y - wr.top};
        if (!IsRectEmpty(&b) && PtInRect(&b, at))
            return HTVSCROLL;
        break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // The default procedure must not see these, or it would start its own scroll bar tracking.
        // A double click counts as another press, so quick clicks on an arrow each scroll.
        if (wParam == HTVSCROLL) {
            RECT wr;
            GetWindowRect(hwnd, &wr);
            if (ListBarPress(hwnd, *s, POINT{GET_X_LPARAM(lParam) - wr.left, GET_Y_LPARAM(lParam) - wr.top}))
                SetCapture(hwnd);
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        // The press came in window terms but captured moves are in client coordinates, hence the
        // conversion.
        if (s->barPressed)
            ListBarMove(hwnd, *s, ClientToWindow(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (s->barPressed) {
            ListBarRelease(hwnd, *s);
            // ReleaseCapture sends WM_CAPTURECHANGED back to this procedure; barPressed is already
            // false by then, so that message does nothing.
            if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_VSCROLL: {
        int rows = VisibleRows(hwnd, *s);
        int count = static_cast<int>(s->items.size());
        switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(hwnd, *s, s->top - 1); break;
        case SB_LINEDOWN: ScrollTo(hwnd, *s, s->top + 1); break;
        case SB_PAGEUP: ScrollTo(hwnd, *s, s->top - rows); break;
        case SB_PAGEDOWN: ScrollTo(hwnd, *s, s->top + rows); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: ScrollTo(hwnd, *s, HIWORD(wParam)); break;
        case SB_TOP: ScrollTo(hwnd, *s, 0); break;
        case SB_BOTTOM: ScrollTo(hwnd, *s, count); break;
        default: break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // SetFocus runs the focus handling at once, so LBN_SETFOCUS goes out before LBN_SELCHANGE.
        // The item is looked up afterwards, from the list as it then is.
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        int i = IndexAt(hwnd, *s, GET_Y_LPARAM(lParam));
        if (i >= 0)
            UserSelect(hwnd, *s, i);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int i = IndexAt(hwnd, *s, GET_Y_LPARAM(lParam));
        if (i >= 0) {
            // With multiple selection the first click has already toggled the item, and toggling
            // again would undo it.
            if (!MultiSel(hwnd))
                UserSelect(hwnd, *s, i);
            NotifyList(hwnd, *s, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Three rows for each notch, against the sign of the delta: 120, away from the user, gives
        // -3 and -240 gives 6.
        int steps = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        int count = static_cast<int>(s->items.size());
        s->top = std::clamp(s->top + steps, 0, std::max(0, count - VisibleRows(hwnd, *s)));
        Redraw(hwnd);
        return 0;
    }
    case WM_KEYDOWN: {
        int count = static_cast<int>(s->items.size());
        if (!count)
            break;
        // Keys move from the caret in a multiple-selection list and from the selection otherwise.
        // With nothing selected, from is -1 and VK_DOWN picks item 0.
        int from = MultiSel(hwnd) ? s->caret : std::max(s->current, -1);
        int rows = VisibleRows(hwnd, *s);
        // Stays -2 for a key that moves nothing, which then goes to the default handling.
        int to = -2;
        switch (wParam) {
        case VK_UP: to = std::max(0, from - 1); break;
        case VK_DOWN: to = std::min(count - 1, from + 1); break;
        // Paging keeps one row in common: with 6 rows, VK_PRIOR goes from 9 to 4 and VK_NEXT from
        // 4 to 9.
        case VK_PRIOR: to = std::max(0, from - rows + 1); break;
        case VK_NEXT: to = std::min(count - 1, std::max(0, from) + rows - 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        case VK_SPACE:
            if (MultiSel(hwnd))
                UserSelect(hwnd, *s, s->caret);
            return 0;
        default: break;
        }
        if (to == -2)
            break;
        // With multiple selection, moving changes just the caret and sends nothing; VK_SPACE
        // toggles the item there.
        if (MultiSel(hwnd)) {
            s->caret = to;
            EnsureVisible(hwnd, *s, to);
            Redraw(hwnd);
        } else {
            UserSelect(hwnd, *s, to);
        }
        return 0;
    }
    case WM_CHAR: {
        // Unsigned, so that characters from 0x80 up are not taken for negative values and dropped
        // by the test below. Space passes and can be part of a typed prefix.
        unsigned char c = static_cast<unsigned char>(wParam);
        if (c < 0x20 || MultiSel(hwnd))
            return 0;
        int i = TypeSelect(*s, std::string(1, static_cast<char>(c)));
        if (i >= 0)
            UserSelect(hwnd, *s, i);
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace win32::controls
