// The ComboBox class: a drop-down list (CBS_DROPDOWNLIST) or an edit with a
// list (CBS_DROPDOWN). The list is a popup window of the layer (class
// ComboLBox) that keeps the items; the combo box answers the CB_ messages
// through it and tells its parent CBN_ codes.
#include "list.h"

#include <algorithm>

namespace win32::controls {

namespace {

// The child id of the edit. WM_COMMAND recognises the edit by its window handle, so the dispatch
// does not depend on this number.
constexpr int kEditId = 1001;

// The selected index is not kept here: it lives in the ListState of the popup, and Current reads
// it there. Messages, keys and the mouse change it through LB messages, and ShowSelection then
// copies the item's text into the field. DropDown and CloseUp bracket the time the list is open.
// Both window procedures hold this state by shared_ptr while they work, so it outlives a parent
// that destroys the window inside a notification.
struct Combo : State {
    HWND list = nullptr;
    // Null for CBS_DROPDOWNLIST. Focus, typed characters and WM_SETTEXT choose their path by this
    // handle.
    HWND edit = nullptr;
    // Set by DropDown and cleared at the start of CloseUp, which does nothing when it is false.
    // That is what ends nested calls of CloseUp.
    bool dropped = false;
    bool focus = false;
    bool quietEdit = false; // the combo box itself writes the edit's text
    int dropHeight = 100;   // the height the template gave: field and list together
    // The list's index at the moment it opened, -1 for none. CloseUp compares the current index
    // with it to see a change, and puts it back on a cancel.
    int atDrop = -1;
};

// The low two bits hold the kind as a number, not as flags: CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST
// is 3. A test of a single bit would take one for the other.
DWORD Kind(HWND hwnd)
{
    return StyleOf(hwnd) & 3;
}

bool IsDropList(HWND hwnd)
{
    return Kind(hwnd) == CBS_DROPDOWNLIST;
}

// Null before the list exists and again from WM_DESTROY on, so callers must test the result.
std::shared_ptr<ListState> ListOf(const Combo& c)
{
    return c.list ? StateOf<ListState>(c.list) : nullptr;
}

// Adds four pixels above and four below the text: a line of 13 gives a field of 21, and WM_CREATE
// then makes the edit 15 high.
int FieldHeight(HWND hwnd)
{
    return LineHeight(hwnd) + 8;
}

// The button is as wide as a scroll bar but at most half the client area, with two pixels left
// free at the edge. With a client width of 120 and a scroll bar of 17 it runs from 101 to 118.
// Painting, the hit test and the edit's width use this one rectangle.
RECT ButtonRect(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int w = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), rc.right / 2);
    return RECT{rc.right - w - 2, 2, rc.right - 2, rc.bottom - 2};
}

// An index out of range gives an empty text, so -1 for no selection can be passed in and blanks
// the field.
std::string ItemText(const Combo& c, int index)
{
    auto l = ListOf(c);
    if (!l || index < 0 || index >= static_cast<int>(l->items.size()))
        return {};
    return l->items[static_cast<size_t>(index)].text;
}

int Current(const Combo& c)
{
    auto l = ListOf(c);
    return l ? l->current : -1;
}

// For CBS_DROPDOWN this draws the field and button alone, because the child edit paints the text.
// For a drop-down list it also draws the selected item, highlighted while the control has the
// focus and the list is closed.
void Paint(HWND hwnd, HDC hdc)
{
    auto c = StateOf<Combo>(hwnd);
    if (!c)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool disabled = !IsWindowEnabled(hwnd);
    HGDIOBJ oldFont = UseFont(hwnd, hdc);
    // The font was selected before the save, so RestoreDC brings back colours and modes but keeps
    // that font. The old font therefore has to be selected again at the end.
    int saved = SaveDC(hdc);
    // Called for the text and background colours it sets in the DC; the brush is not used because
    // DrawPart paints the field.
    HBRUSH bg = ControlColor(hwnd, hdc, WM_CTLCOLOREDIT);
    (void)bg;
    detail::ControlPaint part;
    part.part = detail::ControlPart::ComboField;
    part.rect = rc;
    part.editable = !IsDropList(hwnd);
    part.pressed = c->dropped;
    part.focused = c->focus;
    part.disabled = disabled;
    DrawPart(hdc, part);
    if (IsDropList(hwnd)) {
        RECT br = ButtonRect(hwnd);
        // The text area ends one pixel before the button and serves for the highlight, the text
        // and the focus frame alike.
        RECT tr{3, 3, br.left - 1, rc.bottom - 3};
        std::string text = ItemText(*c, Current(*c));
        if (c->focus && !c->dropped) {
            FillRect(hdc, &tr, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else if (disabled) {
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
        }
        SetBkMode(hdc, TRANSPARENT);
        RECT inner = tr;
        inner.left += 2;
        if (!text.empty())
            DrawTextA(hdc, text.data(), static_cast<int>(text.size()), &inner,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (c->focus && !c->dropped)
            DrawFocusRect(hdc, &tr);
    }
    RestoreDC(hdc, saved);
    SelectObject(hdc, oldFont);
}

void Redraw(HWND hwnd)
{
    PaintNow(hwnd, Paint);
}

// The field shows the selected item: the edit's text, the window's text.
void ShowSelection(HWND hwnd, Combo& c)
{
    std::string text = ItemText(c, Current(c));
    if (c.edit) {
        // SetWindowText makes the edit send EN_UPDATE and EN_CHANGE before it returns. The flag
        // stops WM_COMMAND from passing them on as if the user had typed.
        c.quietEdit = true;
        SetWindowTextA(c.edit, text.c_str());
        SendMessageA(c.edit, EM_SETSEL, 0, -1);
        c.quietEdit = false;
    }
    // The text goes straight to DefWindowProc. Sent as WM_SETTEXT to the window itself, it would
    // enter ComboBoxProc and start another search and selection.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Redraw(hwnd);
}

// An index out of range leaves everything as it is. The field is updated before CBN_SELCHANGE goes
// out, so a parent that reads the text in its handler finds the new one.
void Select(HWND hwnd, Combo& c, int index, bool notify)
{
    auto l = ListOf(c);
    if (!l || index < 0 || index >= static_cast<int>(l->items.size()))
        return;
    // Compared before LB_SETCURSEL, since afterwards the two would be equal. Choosing the selected
    // item again refreshes the field but sends no code.
    bool changed = l->current != index;
    SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowSelection(hwnd, c);
    if (changed && notify)
        Notify(hwnd, CBN_SELCHANGE);
}

// Closes the list and settles the selection: accept keeps the list's index and shows it, a cancel
// returns to atDrop. Either way CBN_CLOSEUP goes first and CBN_SELENDOK or CBN_SELENDCANCEL last,
// with CBN_SELCHANGE between them when an accepted index differs from atDrop.
void CloseUp(HWND hwnd, Combo& c, bool accept)
{
    if (!c.dropped)
        return;
    // Cleared before anything else, because ReleaseCapture below sends WM_CAPTURECHANGED to the
    // list. With the flag still set, ComboListProc would call CloseUp again as a cancel and undo
    // the choice.
    c.dropped = false;
    if (auto l = ListOf(c))
        l->tracking = false;
    ShowWindow(c.list, SW_HIDE);
    // When the list closes because another window took the capture, that window must keep it,
    // hence the test.
    if (GetCapture() == c.list)
        ReleaseCapture();
    Notify(hwnd, CBN_CLOSEUP);
    if (accept) {
        if (Current(c) != c.atDrop) {
            ShowSelection(hwnd, c);
            Notify(hwnd, CBN_SELCHANGE);
        }
        Notify(hwnd, CBN_SELENDOK);
    } else {
        if (Current(c) != c.atDrop) {
            // With atDrop at -1 this removes the selection, and ShowSelection then empties the
            // field.
            SendMessageA(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.atDrop), 0);
            ShowSelection(hwnd, c);
        }
        Notify(hwnd, CBN_SELENDCANCEL);
    }
    Redraw(hwnd);
}

// Opens the list below the field. The call does nothing when the list is open already or does not
// exist, so CB_SHOWDROPDOWN may be repeated.
void DropDown(HWND hwnd, Combo& c)
{
    auto l = ListOf(c);
    if (c.dropped || !l)
        return;
    // The parent may fill the list in answer to this code. The index and the item height are read
    // after it for that reason.
    Notify(hwnd, CBN_DROPDOWN);
    c.atDrop = l->current;
    // The list keeps the height the template gave below the field (so that a hidden popup is not
    // resized each time); it opens under the field.
    RECT wr, lr;
    GetWindowRect(hwnd, &wr);
    GetWindowRect(c.list, &lr);
    int itemH = static_cast<int>(SendMessageA(c.list, LB_GETITEMHEIGHT, 0, 0));
    // At least one item stays visible. With a dropHeight of 100 and a field of 21 the list gets 79
    // pixels; if the field had grown to 95, an item height of 13 would still give 15.
    int h = std::max(itemH + 2, c.dropHeight - static_cast<int>(wr.bottom - wr.top));
    UINT flags = SWP_NOACTIVATE;
    if (lr.right - lr.left == wr.right - wr.left && lr.bottom - lr.top == h)
        flags |= SWP_NOSIZE;
    SetWindowPos(c.list, HWND_TOPMOST, wr.left, wr.bottom, wr.right - wr.left, h, flags);
    // Brings the selected item into view without changing the selection.
    if (l->current >= 0)
        SendMessageA(c.list, LB_SETCARETINDEX, static_cast<WPARAM>(l->current), 0);
    c.dropped = true;
    // No button has been pressed in the list yet. The release of the click that opened it must not
    // count as the end of a press there.
    l->tracking = false;
    ShowWindow(c.list, SW_SHOWNA);
    // With the capture, presses outside the list reach ComboListProc too, which closes the list on
    // them. The list is shown without being activated, so the keyboard focus stays with the combo
    // box or its edit.
    SetCapture(c.list);
    Redraw(hwnd);
}

// The keys that move the selection of a closed combo box; true when the key was
// one of them.
bool SelectionKey(HWND hwnd, Combo& c, WPARAM vk)
{
    auto l = ListOf(c);
    if (!l)
        return false;
    if (vk == VK_F4 || ((vk == VK_DOWN || vk == VK_UP) && GetKeyState(VK_MENU) < 0)) {
        if (c.dropped)
            CloseUp(hwnd, c, true);
        else
            DropDown(hwnd, c);
        return true;
    }
    // Enter accepts and Esc cancels, but just while the list is open; otherwise both fall through
    // and the function returns false.
    if (c.dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
        CloseUp(hwnd, c, vk == VK_RETURN);
        return true;
    }
    int count = static_cast<int>(l->items.size());
    int cur = l->current;
    // -2 marks a key that is not handled. -1 cannot serve, because with an empty list Down gives
    // min(-1, 0), which is -1.
    int to = -2;
    switch (vk) {
    // Without a selection cur is -1, and Up, Down and Page Up then choose item 0. Page Down counts
    // from 0 and goes to item 8, or to the last item of a shorter list.
    case VK_UP: to = std::max(0, cur - 1); break;
    case VK_DOWN: to = std::min(count - 1, cur + 1); break;
    case VK_PRIOR: to = std::max(0, cur - 8); break;
    case VK_NEXT: to = std::min(count - 1, std::max(0, cur) + 8); break;
    case VK_HOME:
        // With an edit, Home and End belong to the text caret, so they are left alone here.
        if (IsDropList(hwnd))
            to = 0;
        break;
    case VK_END:
        if (IsDropList(hwnd))
            to = count - 1;
        break;
    default: break;
    }
    if (to == -2)
        return false;
    // In an empty list the key counts as handled although there is nothing to select.
    if (count)
        Select(hwnd, c, to, true);
    return true;
}

// Null until WM_CREATE of the combo box has stored its handle in the list's state. Messages during
// the list's creation therefore go to ListBoxProc unchanged.
HWND ComboOf(HWND list)
{
    auto l = StateOf<ListState>(list);
    return l ? l->combo : nullptr;
}

} // namespace

// The popup list: the list box's messages, with the mouse as a dropped list
// takes it.
LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND combo = ComboOf(hwnd);
    auto c = combo ? StateOf<Combo>(combo) : nullptr;
    auto l = StateOf<ListState>(hwnd);
    if (c && l) {
        switch (msg) {
        // A click must not activate the popup, or the focus would leave the combo box and its loss
        // would close the list.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_MOUSEMOVE: {
            RECT rc;
            GetClientRect(hwnd, &rc);
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // While the scroll bar is held, the moves belong to it, even when the pointer has left
            // the bar.
            if (l->barPressed) {
                ListBarMove(hwnd, *l, ClientToWindow(hwnd, pt));
                return 0;
            }
            if (PtInRect(&rc, pt)) {
                LRESULT at = SendMessageA(hwnd, LB_ITEMFROMPOINT, 0, lParam);
                // The high word is nonzero for a point outside the client area. The second test
                // avoids selecting the same item again on each small move.
                if (!HIWORD(at) && static_cast<int>(LOWORD(at)) != l->current)
                    SendMessageA(hwnd, LB_SETCURSEL, LOWORD(at), 0);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            RECT rc;
            GetClientRect(hwnd, &rc);
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Such presses arrive here because the list holds the capture; a press on the combo
            // box's own field is one of them.
            if (!PtInRect(&rc, pt)) {
                // A press outside the list closes it without a choice.
                CloseUp(combo, *c, false);
                return 0;
            }
            // The list's scroll bar scrolls; the rest of the list chooses.
            if (ListBarPress(hwnd, *l, ClientToWindow(hwnd, pt)))
                return 0;
            LRESULT at = SendMessageA(hwnd, LB_ITEMFROMPOINT, 0, lParam);
            if (!HIWORD(at))
                SendMessageA(hwnd, LB_SETCURSEL, LOWORD(at), 0);
            l->tracking = true;
            return 0;
        }
        case WM_LBUTTONUP: {
            RECT rc;
            GetClientRect(hwnd, &rc);
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (l->barPressed) {
                ListBarRelease(hwnd, *l);
                return 0;
            }
            // A release inside accepts, even when the press was on the field, so one drag from the
            // field to an item chooses it. A release outside leaves the list open and just ends
            // the tracking.
            if (l->tracking || PtInRect(&rc, pt)) {
                if (PtInRect(&rc, pt))
                    CloseUp(combo, *c, true);
                l->tracking = false;
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            // CloseUp clears dropped before it releases the capture, so an orderly close passes by
            // here. What remains is a capture taken by another window, which cancels.
            if (c->dropped && reinterpret_cast<HWND>(lParam) != hwnd)
                CloseUp(combo, *c, false);
            return 0;
        case WM_KEYDOWN:
        // Keys that reach the popup are handed to the combo box, so SelectionKey and the type
        // search work alike wherever they arrive.
        case WM_CHAR: return SendMessageA(combo, msg, wParam, lParam);
        default: break;
        }
    }
    return ListBoxProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state is attached before the lookup below, so WM_NCCREATE itself already finds it.
    // Messages before that go to DefWindowProc.
    if (msg == WM_NCCREATE)
        AttachState(hwnd, std::make_shared<Combo>());
    auto c = StateOf<Combo>(hwnd);
    if (!c)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The height from the template covers the open list as well. It must be kept here because
        // the window is shrunk to the height of the field below.
        c->dropHeight = cs->cy;
        DWORD listStyle = WS_POPUP | LBS_NOTIFY | LBS_HASSTRINGS; // it draws its frame itself
        // A popup window: its menu parameter would name a menu, so the list has no id.
        int listHeight = std::max(LineHeight(hwnd) + 2, cs->cy - FieldHeight(hwnd));
        // The combo box is the owner of this popup, so GetParent of the list gives the combo box,
        // and the list's notifications arrive in WM_COMMAND.
        c->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ComboLBox", "", listStyle, 0, 0,
                                  cs->cx, listHeight, hwnd, nullptr, cs->hInstance, nullptr);
        // -1 makes the creation of the combo box fail; without a list it would have no place for
        // its items.
        if (!c->list)
            return -1;
        if (auto l = StateOf<ListState>(c->list))
            l->combo = hwnd;
        int h = FieldHeight(hwnd);
        SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!IsDropList(hwnd)) {
            RECT br = ButtonRect(hwnd);
            DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (cs->style & CBS_UPPERCASE ? ES_UPPERCASE : 0) |
                       (cs->style & CBS_LOWERCASE ? ES_LOWERCASE : 0);
            // The edit starts 3 pixels in and is br.left - 4 wide. With the button at 101 it is 97
            // wide and ends at 100, one pixel before the button. A name that is a resource ordinal
            // is no string and gives an empty text.
            c->edit = CreateWindowExA(0, "Edit", cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "", es,
                                      3, 3, br.left - 4, h - 6, hwnd,
                                      reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), cs->hInstance, nullptr);
        }
        return 0;
    }
    case WM_DESTROY:
        if (c->list) {
            HWND list = c->list;
            // Handle and flag are cleared before DestroyWindow. Messages sent during the
            // destruction then find no open list and cannot start CloseUp.
            c->list = nullptr;
            c->dropped = false;
            DestroyWindow(list);
        }
        break;
    case WM_NCDESTROY: DropState(hwnd); break;
    case WM_SETFONT:
        c->font = reinterpret_cast<HFONT>(wParam);
        if (c->list)
            SendMessageA(c->list, WM_SETFONT, wParam, 0);
        if (c->edit)
            SendMessageA(c->edit, WM_SETFONT, wParam, lParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
        // Claims Enter and Esc while the list is open, so that a dialog passes them on instead of
        // pressing its default or cancel button.
        if (auto* m = reinterpret_cast<const MSG*>(lParam);
            c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintMessage(hwnd, Paint); return 0;
    case WM_ENABLE:
        if (c->edit)
            EnableWindow(c->edit, static_cast<BOOL>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        // The edit takes the focus over. CBN_SETFOCUS is then sent when its EN_SETFOCUS arrives,
        // not here, so the parent hears of it once.
        if (c->edit) {
            SetFocus(c->edit);
            SendMessageA(c->edit, EM_SETSEL, 0, -1);
            return 0;
        }
        c->focus = true;
        Redraw(hwnd);
        Notify(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // With an edit, this loss is the step of handing the focus to the edit. The real loss
        // comes as EN_KILLFOCUS.
        if (c->edit)
            return 0;
        c->focus = false;
        CloseUp(hwnd, *c, false);
        Redraw(hwnd);
        Notify(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The focus is settled before the list opens, because a focus change with the list open
        // would close it again.
        if (c->edit) {
            if (GetFocus() != c->edit)
                SetFocus(c->edit);
        } else if (GetFocus() != hwnd) {
            SetFocus(hwnd);
        }
        RECT br = ButtonRect(hwnd);
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // In a drop-down list the whole field acts as the button.
        if (IsDropList(hwnd) || PtInRect(&br, pt)) {
            if (c->dropped)
                CloseUp(hwnd, *c, true);
            else
                DropDown(hwnd, *c);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (SelectionKey(hwnd, *c, wParam))
            return 0;
        break;
    case WM_CHAR: {
        unsigned char ch = static_cast<unsigned char>(wParam);
        if (c->edit) {
            // Enter and Esc are withheld from the edit while the list is open; other characters
            // are typed into it.
            if (!c->dropped || (ch != '\r' && ch != 27))
                return SendMessageA(c->edit, WM_CHAR, wParam, lParam);
            return 0;
        }
        auto l = ListOf(*c);
        if (!l || ch < 0x20)
            return 0;
        // A drop-down list has no edit, so a character searches the items instead. A negative
        // result keeps the selection.
        int i = TypeSelect(*l, std::string(1, static_cast<char>(ch)));
        if (i >= 0)
            Select(hwnd, *c, i, true);
        return 0;
    }
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        int code = HIWORD(wParam);
        if (from && from == c->edit) {
            // The text is copied to the combo box's own window before the parent is told, so
            // GetWindowText gives the typed text in its handler. The buffer has one byte more than
            // the length for the terminator.
            if (code == EN_CHANGE && !c->quietEdit) {
                std::string text(static_cast<size_t>(GetWindowTextLengthA(c->edit)) + 1, '\0');
                text.resize(static_cast<size_t>(GetWindowTextA(c->edit, text.data(), static_cast<int>(text.size()))));
                DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
                Notify(hwnd, CBN_EDITCHANGE);
            } else if (code == EN_UPDATE && !c->quietEdit) {
                Notify(hwnd, CBN_EDITUPDATE);
            } else if (code == EN_SETFOCUS) {
                c->focus = true;
                Notify(hwnd, CBN_SETFOCUS);
            } else if (code == EN_KILLFOCUS) {
                c->focus = false;
                CloseUp(hwnd, *c, false);
                Notify(hwnd, CBN_KILLFOCUS);
            }
            return 0;
        }
        // While the list is open, the edit follows the item that the list reports as selected.
        if (from && from == c->list && code == LBN_SELCHANGE && c->dropped && c->edit)
            ShowSelection(hwnd, *c);
        return 0;
    }
    case WM_SETTEXT: {
        LPCSTR text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (c->edit) {
            c->quietEdit = true;
            SetWindowTextA(c->edit, text);
            c->quietEdit = false;
        } else if (auto l = ListOf(*c)) {
            // A drop-down list can show nothing but its items, so a text that matches none is
            // refused and the old selection stays.
            int i = FindExact(*l, text, 0);
            if (i < 0)
                return CB_ERR;
            SendMessageA(c->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            Redraw(hwnd);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_DELETESTRING:
    case CB_GETCOUNT:
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_GETITEMDATA:
    case CB_SETITEMDATA: {
        static const std::pair<UINT, UINT> map[] = {
            {CB_ADDSTRING, LB_ADDSTRING},       {CB_INSERTSTRING, LB_INSERTSTRING},
            {CB_DELETESTRING, LB_DELETESTRING}, {CB_GETCOUNT, LB_GETCOUNT},
            {CB_GETLBTEXT, LB_GETTEXT},         {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
            {CB_FINDSTRING, LB_FINDSTRING},     {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT},
            {CB_GETITEMDATA, LB_GETITEMDATA},   {CB_SETITEMDATA, LB_SETITEMDATA}};
        UINT lb = 0;
        for (auto& [cb, l] : map)
            if (cb == msg)
                lb = l;
        // Read before the message goes to the list, so that a deletion that took the selected item
        // can be told from one without any selection.
        int before = Current(*c);
        // CB_ERR and LB_ERR are both -1, so the list's result is returned as it is.
        LRESULT r = c->list ? SendMessageA(c->list, lb, wParam, lParam) : CB_ERR;
        if (msg == CB_DELETESTRING && before >= 0 && Current(*c) < 0)
            ShowSelection(hwnd, *c);
        else if ((msg == CB_ADDSTRING || msg == CB_INSERTSTRING || msg == CB_DELETESTRING) && IsDropList(hwnd))
            Redraw(hwnd);
        return r;
    }
    case CB_RESETCONTENT:
        if (c->list)
            SendMessageA(c->list, LB_RESETCONTENT, 0, 0);
        // The list is empty now, so ItemText gives an empty string and the field is cleared.
        ShowSelection(hwnd, *c);
        return CB_OKAY;
    case CB_GETCURSEL: return Current(*c);
    case CB_SETCURSEL: {
        auto l = ListOf(*c);
        if (!l)
            return CB_ERR;
        int index = static_cast<int>(wParam);
        SendMessageA(c->list, LB_SETCURSEL, wParam, 0);
        ShowSelection(hwnd, *c);
        // An index of -1 removes the selection and still answers CB_ERR, as the message is
        // defined. No CBN_SELCHANGE goes out, since the program made the change itself.
        return index >= 0 && index < static_cast<int>(l->items.size()) ? index : CB_ERR;
    }
    case CB_SELECTSTRING: {
        LRESULT r = c->list ? SendMessageA(c->list, LB_SELECTSTRING, wParam, lParam) : CB_ERR;
        if (r != CB_ERR)
            ShowSelection(hwnd, *c);
        return r;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            DropDown(hwnd, *c);
        else
            CloseUp(hwnd, *c, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lParam)
            return CB_ERR;
        RECT wr;
        GetWindowRect(hwnd, &wr);
        // The rectangle covers field and open list, whether or not the list is open: a field of 21
        // with a dropHeight of 100 reports 100.
        wr.bottom = wr.top + std::max<int>(c->dropHeight, wr.bottom - wr.top);
        *reinterpret_cast<RECT*>(lParam) = wr;
        return CB_OKAY;
    }
    case CB_LIMITTEXT:
        if (c->edit)
            SendMessageA(c->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL: return c->edit ? SendMessageA(c->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        if (!c->edit)
            return CB_ERR;
        // Both ends come packed in lParam as 16-bit values. The cast through short turns 0xFFFF
        // back into -1, which EM_SETSEL needs to mean the end of the text or no selection.
        SendMessageA(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                     static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
        return TRUE;
    case CB_GETITEMHEIGHT:
        // -1 asks for the field instead of a list item. CB_SETITEMHEIGHT below follows the same
        // rule.
        if (static_cast<int>(wParam) == -1) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            return rc.bottom;
        }
        return c->list ? SendMessageA(c->list, LB_GETITEMHEIGHT, 0, 0) : CB_ERR;
    case CB_SETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1) {
            RECT wr;
            GetWindowRect(hwnd, &wr);
            SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, LOWORD(lParam),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return CB_OKAY;
        }
        return c->list ? SendMessageA(c->list, LB_SETITEMHEIGHT, 0, lParam) : CB_ERR;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace win32::controls
