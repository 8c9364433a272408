// The list view in report mode: columns under a header it draws itself, rows of an item and its
// subitems. Item state changes (by the user or LVM_SETITEMSTATE) ask the parent first
// (LVN_ITEMCHANGING, non-zero refuses) and tell it after (LVN_ITEMCHANGED); a click tells NM_CLICK
// at the release. With LVS_SINGLESEL selecting one item deselects the others.
#include "common.h"

#include <algorithm>
#include <vector>

namespace win32::commctl {

namespace {

// Runs a report list view from one window procedure over a per-window state of columns, items,
// scroll position and mouse press. Messages edit that state and invalidate the window; Paint
// redraws everything from it, and hit testing uses the same row geometry. State changes to
// existing items, whether from messages, mouse or keys, go through ChangeState, which asks and
// tells the parent. The parent may delete items or destroy the window while it is notified, so
// after a notification neither an index nor the window can be taken for granted.
constexpr int kCellPadding = 6;

struct Column {
    std::string text;
    int width = 50;
    int fmt = LVCFMT_LEFT;
};

struct Item {
    // May be shorter than the number of columns; a missing text draws and reads as empty.
    std::vector<std::string> texts;  // [0] the item, then the subitems
    UINT state = 0;
    LPARAM param = 0;
    int image = -1;
};

struct ListView : State {
    std::vector<Column> columns;
    std::vector<Item> items;
    // Index of the first row shown; RowRect and HitItem both count from it.
    int top = 0;
    // The item last newly selected, or what LVM_SETSELECTIONMARK stored; -1 for none. It moves
    // with its item when others are inserted or deleted before it.
    int mark = -1;
    DWORD exStyle = 0;
    // CLR_INVALID_ means that no colour is set; Paint and LVM_GETBKCOLOR then use COLOR_WINDOW.
    COLORREF background = CLR_INVALID_;
    int pressed = -2;  // the item the left button went down on (-1: none, -2: no press)
    // Where that press happened. NM_CLICK reports this point, not the one of the release.
    POINT pressPoint{};
    static constexpr COLORREF CLR_INVALID_ = 0xFFFFFFFF;
};

int RowHeight(HWND hwnd, const ListView& l)
{
    // A font 13 pixels high gives rows of 17, one of 10 gives the minimum of 16.
    return std::max(16, FontHeight(hwnd, l) + 4);
}

int HeaderHeight(HWND hwnd, const ListView& l)
{
    return (StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : FontHeight(hwnd, l) + 6;
}

int PerPage(HWND hwnd, const ListView& l)
{
    RECT c;
    GetClientRect(hwnd, &c);
    // Only rows that fit whole count: a client area 200 high with a 13 pixel font has a 19 pixel
    // header and 17 pixel rows, so 181 / 17 gives 10. The minimum of 1 keeps the page keys moving
    // in a tiny window.
    return std::max(1, static_cast<int>(c.bottom - c.top - HeaderHeight(hwnd, l)) / RowHeight(hwnd, l));
}

RECT RowRect(HWND hwnd, const ListView& l, int i)
{
    int w = 0;
    for (auto& c : l.columns)
        w += c.width;
    // Rows above top get a position above the header's lower edge. With top 5, a header of 19 and
    // rows of 17, item 7 starts at 19 + 2 * 17 = 53.
    int y = HeaderHeight(hwnd, l) + (i - l.top) * RowHeight(hwnd, l);
    return RECT{0, y, w, y + RowHeight(hwnd, l)};
}

bool SelectionShown(HWND hwnd)
{
    // Without the focus a selection is shown only with LVS_SHOWSELALWAYS, and Paint then fills it
    // with the button face colour instead of the highlight.
    return GetFocus() == hwnd || (StyleOf(hwnd) & LVS_SHOWSELALWAYS);
}

void Paint(HWND hwnd, HDC hdc)
{
    auto l = StateOf<ListView>(hwnd);
    if (!l)
        return;
    RECT c;
    GetClientRect(hwnd, &c);
    // Only a brush created here is deleted after the fill; the system colour brush is not ours to
    // delete.
    HBRUSH field = l->background != ListView::CLR_INVALID_ ? CreateSolidBrush(l->background) : nullptr;
    FillRect(hdc, &c, field ? field : GetSysColorBrush(COLOR_WINDOW));
    if (field)
        DeleteObject(field);
    HGDIOBJ old = UseFont(hdc, *l);
    SetBkMode(hdc, TRANSPARENT);

    int header = HeaderHeight(hwnd, *l);
    if (header) {
        int x = 0;
        for (const Column& col : l->columns) {
            detail::ControlPaint section;
            section.part = detail::ControlPart::HeaderSection;
            section.rect = RECT{x, 0, x + col.width, header};
            DrawPart(hdc, section);
            RECT text{x + kCellPadding, 0, x + col.width - kCellPadding, header};
            SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
            DrawTextA(hdc, col.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            x += col.width;
        }
        // One empty section covers the header bar to the right of the last column.
        if (x < c.right) {
            detail::ControlPaint rest;
            rest.part = detail::ControlPart::HeaderSection;
            rest.rect = RECT{x, 0, c.right, header};
            DrawPart(hdc, rest);
        }
    }

    bool shown = SelectionShown(hwnd);
    bool fullRow = (l->exStyle & LVS_EX_FULLROWSELECT) != 0;
    // One row more than fits whole, so that a row cut off by the bottom edge is drawn too.
    int rows = PerPage(hwnd, *l) + 1;
    for (int i = l->top; i < static_cast<int>(l->items.size()) && i < l->top + rows; ++i) {
        const Item& item = l->items[i];
        RECT row = RowRect(hwnd, *l, i);
        bool selected = shown && (item.state & LVIS_SELECTED);
        if (selected) {
            RECT hi = row;
            // Without full row select only the first column is filled, the same part of the row
            // that HitItem accepts.
            if (!fullRow && !l->columns.empty())
                hi.right = hi.left + l->columns[0].width;
            FillRect(hdc, &hi, GetSysColorBrush(GetFocus() == hwnd ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        }
        int x = 0;
        for (size_t col = 0; col < l->columns.size(); ++col) {
            const Column& column = l->columns[col];
            // The highlight text colour goes only on cells filled with the highlight colour; a
            // selection shown without the focus keeps the normal text colour.
            bool lit = selected && (fullRow || col == 0) && GetFocus() == hwnd;
            SetTextColor(hdc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT cell{x + kCellPadding, row.top, x + column.width - kCellPadding, row.bottom};
            UINT align = column.fmt == LVCFMT_RIGHT ? DT_RIGHT : column.fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
            if (col < item.texts.size())
                DrawTextA(hdc, item.texts[col].c_str(), -1, &cell,
                          align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            x += column.width;
        }
        if ((l->exStyle & LVS_EX_GRIDLINES)) {
            RECT line{0, row.bottom - 1, x, row.bottom};
            FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNFACE));
        }
        if ((item.state & LVIS_FOCUSED) && GetFocus() == hwnd)
            DrawFocusRect(hdc, &row);
    }
    SelectObject(hdc, old);
}

// Changes the state bits of mask of item i to those of state, asking and telling the parent.
// False when refused.
bool ChangeState(HWND hwnd, const std::shared_ptr<ListView>& l, int i, UINT state, UINT mask)
{
    if (i < 0 || i >= static_cast<int>(l->items.size()))
        return false;
    UINT before = l->items[i].state;
    // Bits outside mask stay as they are: a focused and selected item (3) with state 0 and mask
    // LVIS_SELECTED (2) becomes 1.
    UINT after = (before & ~mask) | (state & mask);
    // Setting what is already set counts as success and sends the parent nothing.
    if (after == before)
        return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uNewState = after;
    nm.uOldState = before;
    nm.uChanged = LVIF_STATE;
    nm.lParam = l->items[i].param;
    if (SendNotify(hwnd, LVN_ITEMCHANGING, &nm.hdr))
        return false;
    // The parent may have destroyed the window or removed items while it answered, so both are
    // checked before the item is touched.
    if (!IsWindow(hwnd) || i >= static_cast<int>(l->items.size()))
        return false;
    l->items[i].state = after;
    if ((after & LVIS_SELECTED) && !(before & LVIS_SELECTED))
        l->mark = i;
    InvalidateRect(hwnd, nullptr, FALSE);
    // The parent had access to the struct during the first notification, so it is filled afresh,
    // with lParam read again from the item.
    nm = NMLISTVIEW{};
    nm.iItem = i;
    nm.uNewState = after;
    nm.uOldState = before;
    nm.uChanged = LVIF_STATE;
    nm.lParam = l->items[i].param;
    SendNotify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    return true;
}

// Sets the state of one item (or of all with i = -1), keeping one selection with LVS_SINGLESEL
// and one focused item.
bool SetState(HWND hwnd, const std::shared_ptr<ListView>& l, int i, UINT state, UINT mask)
{
    if (i == -1) {
        bool ok = true;
        if ((StyleOf(hwnd) & LVS_SINGLESEL) && (mask & state & LVIS_SELECTED))
            mask &= ~LVIS_SELECTED;  // all selected is no single selection
        // ChangeState stands before ok in the && so that one refusal does not keep the remaining
        // items from being tried. The size is read on every pass because a notification can change
        // the list.
        for (int k = 0; k < static_cast<int>(l->items.size()); ++k)
            ok = ChangeState(hwnd, l, k, state, mask) && ok;
        return ok;
    }
    if (i < 0 || i >= static_cast<int>(l->items.size()))
        return false;
    bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
    // The old selection goes first, so the parent hears of the deselection before the new
    // selection.
    if (single && (mask & state & LVIS_SELECTED))
        for (int k = 0; k < static_cast<int>(l->items.size()); ++k)
            if (k != i && (l->items[k].state & LVIS_SELECTED))
                ChangeState(hwnd, l, k, 0, LVIS_SELECTED);
    // The focus belongs to one item even where several may be selected, hence no style test here.
    if (mask & state & LVIS_FOCUSED)
        for (int k = 0; k < static_cast<int>(l->items.size()); ++k)
            if (k != i && (l->items[k].state & LVIS_FOCUSED))
                ChangeState(hwnd, l, k, 0, LVIS_FOCUSED);
    return ChangeState(hwnd, l, i, state, mask);
}

int HitItem(HWND hwnd, const ListView& l, POINT pt)
{
    int header = HeaderHeight(hwnd, l);
    if (pt.y < header)
        return -1;
    // With top 5, a header of 19 and rows of 17, y = 60 gives 5 + 41 / 17 = 7.
    int i = l.top + (pt.y - header) / RowHeight(hwnd, l);
    if (i >= static_cast<int>(l.items.size()))
        return -1;
    // The row ends at the last column, so a point to the right of it misses. Without columns the
    // rectangle is empty and no item is ever hit.
    RECT row = RowRect(hwnd, l, i);
    if (!(l.exStyle & LVS_EX_FULLROWSELECT) && !l.columns.empty())
        row.right = row.left + l.columns[0].width;
    return PtInRect(&row, pt) ? i : -1;
}

int HitColumn(const ListView& l, int x)
{
    int at = 0;
    for (size_t i = 0; i < l.columns.size(); ++i) {
        // The left edge belongs to a column and the right edge to the next: with widths 50 and 80,
        // x = 49 is column 0, x = 50 is column 1 and x = 130 is none. A column of width 0 cannot
        // be hit.
        if (x >= at && x < at + l.columns[i].width)
            return static_cast<int>(i);
        at += l.columns[i].width;
    }
    return -1;
}

void EnsureVisible(HWND hwnd, ListView& l, int i)
{
    if (i < 0 || i >= static_cast<int>(l.items.size()))
        return;
    int page = PerPage(hwnd, l);
    // Scrolls no further than needed: an item above the view becomes the top row, one below it the
    // last whole row. With top 0 and 10 rows per page, item 12 gives 12 - 10 + 1 = 3, so rows 3 to
    // 12 are in view.
    int top = l.top;
    if (i < top)
        top = i;
    else if (i >= top + page)
        top = i - page + 1;
    if (top != l.top) {
        l.top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// col must be a valid column index when withHeader is set, as the header text is read by it;
// LVM_SETCOLUMNWIDTH checks it before calling.
int ColumnTextWidth(HWND hwnd, const ListView& l, int col, bool withHeader)
{
    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return 50;
    HGDIOBJ old = UseFont(hdc, l);
    int w = 0;
    for (const Item& item : l.items)
        if (col < static_cast<int>(item.texts.size()))
            w = std::max(w, TextWidth(hdc, item.texts[col]));
    if (withHeader)
        w = std::max(w, TextWidth(hdc, l.columns[col].text));
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    // Paint insets the text by the padding on both sides, so a text 40 pixels wide needs a column
    // of 52.
    return w + 2 * kCellPadding;
}

void SetText(Item& item, int sub, LPCSTR text)
{
    if (sub < 0)
        return;
    // Grows the row with empty texts up to sub: setting subitem 3 of a row that has only its own
    // text leaves subitems 1 and 2 empty.
    if (static_cast<int>(item.texts.size()) <= sub)
        item.texts.resize(sub + 1);
    item.texts[sub] = text ? text : "";
}

void NotifyItem(HWND hwnd, UINT code, int i, LPARAM param)
{
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.lParam = param;
    SendNotify(hwnd, code, &nm.hdr);
}

void NotifyClick(HWND hwnd, UINT code, int item, int sub, POINT pt)
{
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = sub;
    nm.ptAction = pt;
    // GetKeyState holds the "down" flag in its top bit, so the result is negative while the key is
    // pressed.
    if (GetKeyState(VK_SHIFT) < 0)
        nm.uKeyFlags |= 0x0004;  // LVKF_SHIFT
    if (GetKeyState(VK_CONTROL) < 0)
        nm.uKeyFlags |= 0x0002;  // LVKF_CONTROL
    SendNotify(hwnd, code, &nm.hdr);
}

// The user moved to item i with the keyboard or a plain click: it becomes the one selected and
// focused item.
void SelectOnly(HWND hwnd, const std::shared_ptr<ListView>& l, int i)
{
    // There is no style test, so a plain click also reduces a multiple selection to one item. With
    // i = -1 the parent is asked to let all selections go, and the focused item keeps its focus.
    for (int k = 0; k < static_cast<int>(l->items.size()); ++k)
        if (k != i && (l->items[k].state & LVIS_SELECTED))
            ChangeState(hwnd, l, k, 0, LVIS_SELECTED);
    if (i >= 0) {
        SetState(hwnd, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EnsureVisible(hwnd, *l, i);
    }
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    // Held for the whole call, so the state outlives a window that the parent destroys during a
    // notification.
    auto l = StateForMessage<ListView>(hwnd, msg);
    if (!l)
        return DefWindowProcA(hwnd, msg, wp, lp);
    LRESULT result = 0;
    if (FontMessage(hwnd, *l, msg, wp, lp, result))
        return result;
    // Taken before any notification goes out. A case that notifies and then uses an index must
    // compare it with items.size() again, as LVM_DELETEITEM does.
    int count = static_cast<int>(l->items.size());
    switch (msg) {
    case WM_PAINT:
        PaintMessage(hwnd, Paint);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_SIZE:
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The selection colours and the focus rectangle depend on the focus, so gaining or losing
        // it needs a redraw.
        InvalidateRect(hwnd, nullptr, FALSE);
        if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)
            SendNotify(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        // Makes a dialog pass the arrow keys on to the list instead of moving between its controls
        // with them.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;

    case LVM_GETBKCOLOR:
        return l->background == ListView::CLR_INVALID_ ? GetSysColor(COLOR_WINDOW) : l->background;
    case LVM_SETBKCOLOR:
        l->background = static_cast<COLORREF>(lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return l->exStyle;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD before = l->exStyle;
        // A mask of 0 means all bits. Otherwise the unmasked styles stay: 0x21 with mask 0x20 and
        // value 0 becomes 0x01. The old style is the answer.
        DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        l->exStyle = (before & ~mask) | (static_cast<DWORD>(lp) & mask);
        InvalidateRect(hwnd, nullptr, TRUE);
        return before;
    }

    case LVM_INSERTCOLUMNA: {
        if (!lp)
            return -1;
        auto* c = reinterpret_cast<const LVCOLUMNA*>(lp);
        Column col;
        if (c->mask & LVCF_TEXT)
            col.text = c->pszText ? c->pszText : "";
        if (c->mask & LVCF_WIDTH)
            col.width = std::max(0, c->cx);
        // Only the alignment bits are kept, because Paint compares the format for equality and
        // another flag would make a right-aligned column draw to the left.
        if (c->mask & LVCF_FMT)
            col.fmt = c->fmt & 3;
        int at = std::clamp<int>(static_cast<int>(wp), 0, static_cast<int>(l->columns.size()));
        l->columns.insert(l->columns.begin() + at, col);
        // Subitem texts from the new column on move right to stay under their headers: {a, b, c}
        // with a column inserted at 1 becomes {a, empty, b, c}. Shorter rows need no change.
        for (Item& item : l->items)
            if (at > 0 && static_cast<int>(item.texts.size()) > at)
                item.texts.insert(item.texts.begin() + at, std::string());
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case LVM_SETCOLUMNA:
    case LVM_GETCOLUMNA: {
        // wp is unsigned, so an index of -1 arrives as a huge value and is refused by the same
        // test.
        if (!lp || wp >= l->columns.size())
            return FALSE;
        auto* c = reinterpret_cast<LVCOLUMNA*>(lp);
        Column& col = l->columns[wp];
        if (msg == LVM_SETCOLUMNA) {
            if (c->mask & LVCF_TEXT)
                col.text = c->pszText ? c->pszText : "";
            if (c->mask & LVCF_WIDTH)
                col.width = std::max(0, c->cx);
            if (c->mask & LVCF_FMT)
                col.fmt = c->fmt & 3;
            InvalidateRect(hwnd, nullptr, TRUE);
        } else {
            if (c->mask & LVCF_TEXT)
                CopyOut(col.text, c->pszText, c->cchTextMax);
            if (c->mask & LVCF_WIDTH)
                c->cx = col.width;
            if (c->mask & LVCF_FMT)
                c->fmt = col.fmt;
            if (c->mask & LVCF_SUBITEM)
                c->iSubItem = static_cast<int>(wp);
        }
        return TRUE;
    }
    case LVM_DELETECOLUMN:
        if (wp >= l->columns.size())
            return FALSE;
        l->columns.erase(l->columns.begin() + wp);
        // The cell texts go with their column; otherwise the later ones would show under the wrong
        // headers.
        for (Item& item : l->items)
            if (item.texts.size() > wp)
                item.texts.erase(item.texts.begin() + wp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        return wp < l->columns.size() ? l->columns[wp].width : 0;
    case LVM_SETCOLUMNWIDTH: {
        if (wp >= l->columns.size())
            return FALSE;
        // The width is a signed 16-bit value in the low word. The cast through SHORT restores the
        // negative LVSCW codes: 0xFFFF becomes -1.
        int cx = static_cast<int>(static_cast<SHORT>(LOWORD(lp)));
        int col = static_cast<int>(wp);
        if (cx == LVSCW_AUTOSIZE) {
            cx = ColumnTextWidth(hwnd, *l, col, false);
        } else if (cx == LVSCW_AUTOSIZE_USEHEADER) {
            cx = ColumnTextWidth(hwnd, *l, col, true);
            // The last column takes what is left of the list's width.
            if (col == static_cast<int>(l->columns.size()) - 1) {
                RECT c;
                GetClientRect(hwnd, &c);
                int before = 0;
                for (int k = 0; k < col; ++k)
                    before += l->columns[k].width;
                // In a client area 300 wide with 180 taken by the columns before it, the last
                // column gets at least 120, or more if its text needs it.
                cx = std::max<int>(cx, c.right - c.left - before);
            }
        }
        l->columns[col].width = std::max(0, cx);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }

    case LVM_GETITEMCOUNT:
        return count;
    case LVM_INSERTITEMA: {
        if (!lp)
            return -1;
        auto* in = reinterpret_cast<const LVITEMA*>(lp);
        // An insert makes a whole row; subitem texts are set afterwards through LVM_SETITEMA or
        // LVM_SETITEMTEXTA.
        if (in->iSubItem != 0 || in->iItem < 0)
            return -1;
        Item item;
        item.texts.resize(1);
        if (in->mask & LVIF_TEXT)
            SetText(item, 0, in->pszText);
        if (in->mask & LVIF_PARAM)
            item.param = in->lParam;
        if (in->mask & LVIF_IMAGE)
            item.image = in->iImage;
        if (in->mask & LVIF_STATE)
            item.state = in->state & in->stateMask;
        // An index past the end appends, so callers must use the returned index and not the one
        // they passed in.
        int at = std::min(in->iItem, count);
        l->items.insert(l->items.begin() + at, item);
        // The mark follows its item: with mark 3, an insert at 1 makes it 4.
        if (l->mark >= at)
            ++l->mark;
        InvalidateRect(hwnd, nullptr, FALSE);
        NotifyItem(hwnd, LVN_INSERTITEM, at, item.param);
        return at;
    }
    case LVM_SETITEMA: {
        if (!lp)
            return FALSE;
        auto* in = reinterpret_cast<const LVITEMA*>(lp);
        if (in->iItem < 0 || in->iItem >= count)
            return FALSE;
        Item& item = l->items[in->iItem];
        if (in->mask & LVIF_TEXT)
            SetText(item, in->iSubItem, in->pszText);
        // The param and the image belong to the whole row and are left alone when a subitem is
        // addressed.
        if (in->iSubItem == 0) {
            if (in->mask & LVIF_PARAM)
                item.param = in->lParam;
            if (in->mask & LVIF_IMAGE)
                item.image = in->iImage;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        // Comes last because SetState notifies the parent, which may change the items and leave
        // the reference above dangling. A refusal by the parent makes the answer FALSE.
        if (in->iSubItem == 0 && (in->mask & LVIF_STATE))
            return SetState(hwnd, l, in->iItem, in->state, in->stateMask);
        return TRUE;
    }
    case LVM_GETITEMA: {
        if (!lp)
            return FALSE;
        auto* out = reinterpret_cast<LVITEMA*>(lp);
        if (out->iItem < 0 || out->iItem >= count)
            return FALSE;
        const Item& item = l->items[out->iItem];
        // A subitem that has no text yet is no error: the caller gets an empty string.
        if (out->mask & LVIF_TEXT)
            CopyOut(out->iSubItem >= 0 && out->iSubItem < static_cast<int>(item.texts.size()) ? item.texts[out->iSubItem]
                                                                                            : std::string(),
                    out->pszText, out->cchTextMax);
        if (out->mask & LVIF_PARAM)
            out->lParam = item.param;
        if (out->mask & LVIF_IMAGE)
            out->iImage = item.image;
        if (out->mask & LVIF_STATE)
            out->state = item.state & out->stateMask;
        return TRUE;
    }
    case LVM_SETITEMTEXTA: {
        int i = static_cast<int>(wp);
        if (!lp || i < 0 || i >= count)
            return FALSE;
        auto* in = reinterpret_cast<const LVITEMA*>(lp);
        SetText(l->items[i], in->iSubItem, in->pszText);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case LVM_GETITEMTEXTA: {
        int i = static_cast<int>(wp);
        if (!lp || i < 0 || i >= count)
            return 0;
        auto* out = reinterpret_cast<LVITEMA*>(lp);
        const Item& item = l->items[i];
        std::string text = out->iSubItem >= 0 && out->iSubItem < static_cast<int>(item.texts.size())
                               ? item.texts[out->iSubItem] : std::string();
        return CopyOut(text, out->pszText, out->cchTextMax);
    }
    case LVM_DELETEITEM: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= count)
            return FALSE;
        // Sent while the item is still in the list, so the parent can query it by index. The index
        // is checked again afterwards because the parent may have removed items itself.
        NotifyItem(hwnd, LVN_DELETEITEM, i, l->items[i].param);
        if (!IsWindow(hwnd) || i >= static_cast<int>(l->items.size()))
            return FALSE;
        l->items.erase(l->items.begin() + i);
        if (l->mark == i)
            l->mark = -1;
        else if (l->mark > i)
            --l->mark;
        // Keeps top on an existing row: deleting one of 5 items with top 4 gives 3, and an empty
        // list gives 0.
        l->top = std::max(0, std::min(l->top, static_cast<int>(l->items.size()) - 1));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        // A parent answering TRUE to LVN_DELETEALLITEMS wants no LVN_DELETEITEM for each.
        NMLISTVIEW nm{};
        nm.iItem = -1;
        bool each = SendNotify(hwnd, LVN_DELETEALLITEMS, &nm.hdr) == 0;
        if (!IsWindow(hwnd))
            return FALSE;
        // The items stay in the list until the parent has been told of each, and are cleared
        // together afterwards.
        if (each)
            for (size_t i = 0; i < l->items.size(); ++i)
                NotifyItem(hwnd, LVN_DELETEITEM, static_cast<int>(i), l->items[i].param);
        l->items.clear();
        l->top = 0;
        l->mark = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETNEXTITEM: {
        int start = static_cast<int>(wp);
        UINT flags = LOWORD(lp);
        // With both flags an item must have both states. With neither, want is 0, which matches
        // every item, so the answer is simply the next index.
        UINT want = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
        // The search starts after wp, so -1 begins at item 0 and passing each result back in walks
        // through all the matches.
        for (int i = std::max(0, start + 1); i < count; ++i)
            if ((l->items[i].state & want) == want)
                return i;
        return -1;
    }
    case LVM_SETITEMSTATE: {
        if (!lp)
            return FALSE;
        auto* in = reinterpret_cast<const LVITEMA*>(lp);
        return SetState(hwnd, l, static_cast<int>(wp), in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE: {
        int i = static_cast<int>(wp);
        return i >= 0 && i < count ? l->items[i].state & static_cast<UINT>(lp) : 0;
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(l->items.begin(), l->items.end(), [](const Item& i) { return i.state & LVIS_SELECTED; });
    case LVM_GETSELECTIONMARK:
        return l->mark;
    case LVM_SETSELECTIONMARK: {
        int before = l->mark;
        l->mark = static_cast<int>(lp);
        return before;
    }
    case LVM_ENSUREVISIBLE:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count)
            return FALSE;
        EnsureVisible(hwnd, *l, static_cast<int>(wp));
        return TRUE;
    case LVM_GETTOPINDEX:
        return l->top;
    case LVM_GETCOUNTPERPAGE:
        return PerPage(hwnd, *l);
    case LVM_GETITEMRECT: {
        int i = static_cast<int>(wp);
        if (!lp || i < 0 || i >= count)
            return FALSE;
        auto* r = reinterpret_cast<RECT*>(lp);
        // The caller names the wanted part in left, so it has to be read before the rectangle is
        // overwritten.
        int code = r->left;
        RECT row = RowRect(hwnd, *l, i);
        if (code == LVIR_LABEL && !l->columns.empty())
            row.right = row.left + l->columns[0].width;
        else if (code == LVIR_ICON)
            row.right = row.left;
        *r = row;
        return TRUE;
    }
    case LVM_HITTEST: {
        if (!lp)
            return -1;
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
        info->iItem = HitItem(hwnd, *l, info->pt);
        info->iSubItem = info->iItem >= 0 ? std::max(0, HitColumn(*l, info->pt.x)) : 0;
        info->flags = info->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
        return info->iItem;
    }

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        // SetFocus sends WM_SETFOCUS at once, so the parent gets NM_SETFOCUS before any selection
        // change from this click.
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // A press on the header ends here: it neither touches the selection nor records a press,
        // so its release sends no NM_CLICK.
        if (pt.y < HeaderHeight(hwnd, *l)) {
            int col = HitColumn(*l, pt.x);
            if (col >= 0 && msg == WM_LBUTTONDOWN) {
                NMLISTVIEW nm{};
                nm.iItem = -1;
                nm.iSubItem = col;
                SendNotify(hwnd, LVN_COLUMNCLICK, &nm.hdr);
            }
            return 0;
        }
        int i = HitItem(hwnd, *l, pt);
        bool toggle = (wp & MK_CONTROL) && !(StyleOf(hwnd) & LVS_SINGLESEL) && msg == WM_LBUTTONDOWN;
        if (toggle && i >= 0) {
            UINT sel = l->items[i].state & LVIS_SELECTED;
            // The XOR flips the selection of this item alone, while the focus moves to it in both
            // cases.
            SetState(hwnd, l, i, (sel ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        } else if (i < 0 || !(l->items[i].state & LVIS_SELECTED) || msg == WM_LBUTTONDOWN) {
            // A right click on an item that is already selected does not get here, so a multiple
            // selection survives it. A click on empty space arrives with i = -1 and clears the
            // selection.
            SelectOnly(hwnd, l, i);
        }
        if (!IsWindow(hwnd))
            return 0;
        if (msg == WM_LBUTTONDOWN) {
            l->pressed = i;
            l->pressPoint = pt;
            SetCapture(hwnd);
        } else {
            NotifyClick(hwnd, NM_RCLICK, i, i >= 0 ? std::max(0, HitColumn(*l, pt.x)) : -1, pt);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (l->pressed != -2) {
            // The press is copied and reset before the capture goes, because ReleaseCapture sends
            // WM_CAPTURECHANGED back into this procedure and the parent may run its own code
            // during NM_CLICK.
            int i = l->pressed;
            POINT pt = l->pressPoint;
            l->pressed = -2;
            if (GetCapture() == hwnd)
                ReleaseCapture();
            NotifyClick(hwnd, NM_CLICK, i, i >= 0 ? std::max(0, HitColumn(*l, pt.x)) : -1, pt);
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // The second press of a double click arrives as this message and records no press, so the
        // release after it sends no second NM_CLICK.
        int i = HitItem(hwnd, *l, pt);
        NotifyClick(hwnd, NM_DBLCLK, i, i >= 0 ? std::max(0, HitColumn(*l, pt.x)) : -1, pt);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window or to none cancels the press, so a later release is
        // no click.
        if (reinterpret_cast<HWND>(lp) != hwnd)
            l->pressed = -2;
        return 0;
    case WM_KEYDOWN: {
        // With no focused item this stays -1, from which both Up and Down lead to item 0.
        int focus = -1;
        for (int i = 0; i < count; ++i)
            if (l->items[i].state & LVIS_FOCUSED)
                focus = i;
        int to = -1;
        switch (wp) {
        case VK_UP: to = std::max(0, focus - 1); break;
        case VK_DOWN: to = std::min(count - 1, focus + 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        case VK_PRIOR: to = std::max(0, focus - PerPage(hwnd, *l)); break;
        // Page moves stop at the ends: from item 3 with 10 rows per page and 8 items, the target
        // is 7.
        case VK_NEXT: to = std::min(count - 1, focus + PerPage(hwnd, *l)); break;
        case VK_RETURN: SendNotify(hwnd, NM_RETURN); return 0;
        default: break;
        }
        // In an empty list Down and End give -1 but Up and Home give 0, hence the test of count as
        // well. Keys not handled above leave to at -1 and go on to DefWindowProcA.
        if (to >= 0 && count > 0) {
            SelectOnly(hwnd, l, to);
            return 0;
        }
        break;
    }
    case WM_MOUSEWHEEL: {
        // One notch of 120 moves three rows. Turning the wheel up gives a positive delta and must
        // lower top, hence the minus.
        int lines = -GET_WHEEL_DELTA_WPARAM(wp) / 120 * 3;
        // Scrolling stops when the last page is full: 20 items with 8 rows per page limit top to
        // 12, and a list that fits whole is held at 0.
        int top = std::clamp(l->top + lines, 0, std::max(0, count - PerPage(hwnd, *l)));
        if (top != l->top) {
            l->top = top;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace win32::commctl
