// The Button class: push buttons (default or not), check boxes and radio
// buttons with their automatic forms and groups, group boxes, owner-drawn
// buttons and pictures.
#include "common.h"

#include "user/user.h"

namespace win32::controls {

namespace {

struct Button : State {
    // One of the BST_ check values 0, 1 or 2; SetCheck keeps it in that range and allows 2 just
    // for the three-state types.
    int check = BST_UNCHECKED;
    // Whether the button is shown held down. It is separate from tracking: dragging the pointer
    // off the control clears this one while tracking stays set.
    bool pushed = false;
    bool focus = false;
    bool tracking = false; // the left button went down on the control and is held
    // Set from the space key's press to its release, so keyboard repeats do not press again and a
    // release without a press does not click.
    bool spaceDown = false;
    HANDLE image = nullptr;
    int imageType = IMAGE_BITMAP;
};

DWORD TypeOf(DWORD style)
{
    // The type is a number in the low bits, not a set of flags, so it must be masked out and
    // compared whole.
    return style & BS_TYPEMASK;
}

bool IsCheck(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool IsRadio(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsPush(DWORD type)
{
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type == BS_PUSHBOX;
}

// h is the horizontal alignment for a style that names none: push buttons pass centre, check boxes
// and radio buttons left.
UINT TextFormat(DWORD style, UINT h)
{
    UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask and also as one of the
    // cases.
    switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: f |= h; break;
    }
    // DrawText honours the vertical flags for single-line text only, so multi-line labels get
    // none.
    if (!(style & BS_MULTILINE)) {
        switch (style & BS_VCENTER) {
        case BS_TOP: f |= DT_TOP; break;
        case BS_BOTTOM: f |= DT_BOTTOM; break;
        default: f |= DT_VCENTER; break;
        }
    }
    return f;
}

std::string TextOf(HWND hwnd)
{
    int n = GetWindowTextLengthA(hwnd);
    // One byte more than the length, for the terminator GetWindowTextA writes; the resize below
    // cuts it off again and follows the count really copied.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

// The label or picture of a button in r.
void DrawLabel(HWND hwnd, HDC hdc, const Button& b, RECT r, UINT format, bool disabled)
{
    DWORD style = StyleOf(hwnd);
    // A picture style without a picture set falls through to the text.
    if ((style & (BS_BITMAP | BS_ICON)) && b.image) {
        SIZE s = BitmapSize(b.image);
        // Centred unless the style asks for left or right: a 16 pixel wide picture in 0..100
        // starts at 42. Vertically it stays centred whatever the style.
        int x = (r.left + r.right - s.cx) / 2, y = (r.top + r.bottom - s.cy) / 2;
        if ((style & BS_CENTER) == BS_LEFT)
            x = r.left;
        else if ((style & BS_CENTER) == BS_RIGHT)
            x = r.right - s.cx;
        DrawBitmap(hdc, b.image, x, y);
        return;
    }
    std::string text = TextOf(hwnd);
    if (text.empty())
        return;
    SetBkMode(hdc, TRANSPARENT);
    if (disabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(hdc, text.data(), static_cast<int>(text.size()), &r, format);
}

void Paint(HWND hwnd, HDC hdc)
{
    auto b = StateOf<Button>(hwnd);
    if (!b)
        return;
    DWORD style = StyleOf(hwnd);
    DWORD type = TypeOf(style);
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool disabled = !IsWindowEnabled(hwnd);
    HGDIOBJ oldFont = UseFont(hwnd, hdc);
    // The DC is saved after the font is selected, so RestoreDC undoes the colours and modes
    // changed while painting, and the old font is put back separately at the end. Both steps must
    // stay in that order.
    int saved = SaveDC(hdc);

    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (b->pushed ? ODS_SELECTED : 0) | (b->focus ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = rc;
        // The returned brush is not used, since drawing the item is left to the parent through
        // WM_DRAWITEM.
        ControlColor(hwnd, hdc, WM_CTLCOLORBTN);
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else if (IsPush(type) || ((IsCheck(type) || IsRadio(type)) && (style & BS_PUSHLIKE))) {
        HBRUSH bg = ControlColor(hwnd, hdc, WM_CTLCOLORBTN);
        FillRect(hdc, &rc, bg);
        // A push-like check box or radio button stays down while its check is non-zero, which
        // includes the indeterminate state.
        bool down = b->pushed || ((style & BS_PUSHLIKE) && b->check);
        detail::ControlPaint part;
        part.part = detail::ControlPart::PushButton;
        part.rect = rc;
        part.pressed = down;
        part.focused = b->focus;
        part.disabled = disabled;
        part.isDefault = type == BS_DEFPUSHBUTTON;
        DrawPart(hdc, part);
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        RECT tr = rc;
        InflateRect(&tr, -4, -3);
        // The label moves one pixel right and down along with the pressed button.
        if (down)
            OffsetRect(&tr, 1, 1);
        DrawLabel(hwnd, hdc, *b, tr, TextFormat(style, DT_CENTER), disabled);
        if (b->focus) {
            RECT fr = rc;
            InflateRect(&fr, -4, -4);
            DrawFocusRect(hdc, &fr);
        }
    } else if (IsCheck(type) || IsRadio(type)) {
        HBRUSH bg = ControlColor(hwnd, hdc, WM_CTLCOLORSTATIC);
        FillRect(hdc, &rc, bg);
        const int box = 13;
        // The box is centred by default: in a control 21 pixels high its top is at 4.
        int top = (rc.top + rc.bottom - box) / 2;
        if ((style & BS_VCENTER) == BS_TOP)
            top = rc.top;
        else if ((style & BS_VCENTER) == BS_BOTTOM)
            top = rc.bottom - box;
        // With BS_LEFTTEXT the box sits at the right edge and the text takes the space to its
        // left.
        bool right = (style & BS_LEFTTEXT) != 0;
        RECT br = right ? RECT{rc.right - box, top, rc.right, top + box} : RECT{rc.left, top, rc.left + box, top + box};
        detail::ControlPaint part;
        part.part = IsRadio(type) ? detail::ControlPart::RadioButton : detail::ControlPart::CheckBox;
        part.rect = br;
        part.pressed = b->pushed;
        part.focused = b->focus;
        part.disabled = disabled;
        part.check = b->check;
        DrawPart(hdc, part);
        // Leaves four pixels between box and text, so with the box at the left the text starts 17
        // pixels in.
        RECT tr = right ? RECT{rc.left, rc.top, rc.right - box - 4, rc.bottom}
                        : RECT{rc.left + box + 4, rc.top, rc.right, rc.bottom};
        DrawLabel(hwnd, hdc, *b, tr, TextFormat(style, DT_LEFT), disabled);
        if (b->focus) {
            std::string text = TextOf(hwnd);
            RECT calc = tr;
            // DT_CALCRECT measures without drawing, so the focus rectangle can fit the text
            // instead of the whole control.
            DrawTextA(hdc, text.data(), static_cast<int>(text.size()), &calc, TextFormat(style, DT_LEFT) | DT_CALCRECT);
            // One pixel is added around the centred text, kept inside the control. For a height of
            // 20 and text 16 high, the top is (20 - 16) / 2 - 1 = 1 and the bottom 1 + 16 + 2 =
            // 19.
            RECT fr{tr.left - 1, std::max(rc.top, (rc.top + rc.bottom - (calc.bottom - calc.top)) / 2 - 1),
                    std::min(tr.right, calc.right + 1), 0};
            fr.bottom = std::min(rc.bottom, fr.top + (calc.bottom - calc.top) + 2);
            if (!text.empty())
                DrawFocusRect(hdc, &fr);
        }
    } else if (type == BS_GROUPBOX) {
        HBRUSH bg = ControlColor(hwnd, hdc, WM_CTLCOLORSTATIC);
        std::string text = TextOf(hwnd);
        TEXTMETRICA tm{};
        GetTextMetricsA(hdc, &tm);
        RECT frame = rc;
        // The frame starts half a text height down, so its top line runs at the middle of the
        // caption: 8 pixels for a 16 pixel font.
        frame.top += tm.tmHeight / 2;
        detail::ControlPaint part;
        part.part = detail::ControlPart::GroupFrame;
        part.rect = frame;
        part.disabled = disabled;
        DrawPart(hdc, part);
        if (!text.empty()) {
            RECT tr{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
            RECT calc = tr;
            DrawTextA(hdc, text.data(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
            // The background is filled over the frame, two pixels wider than the caption on either
            // side, to open a gap in the line. The frame must therefore be drawn first and the
            // caption last.
            calc.left -= 2;
            calc.right = std::min(calc.right + 2, tr.right);
            FillRect(hdc, &calc, bg);
            DrawLabel(hwnd, hdc, *b, tr, DT_SINGLELINE | DT_LEFT | DT_TOP, disabled);
        }
    }
    RestoreDC(hdc, saved);
    SelectObject(hdc, oldFont);
}

void Redraw(HWND hwnd)
{
    PaintNow(hwnd, Paint);
}

// Brings the value into what the type allows, then stores it without notifying the parent. On a
// two-state box a 2 becomes checked, while a 7 becomes unchecked on any type; buttons that hold no
// check ignore the call.
void SetCheck(HWND hwnd, Button& b, int check)
{
    DWORD style = StyleOf(hwnd);
    DWORD type = TypeOf(style);
    if (!(type == BS_3STATE || type == BS_AUTO3STATE) && check == BST_INDETERMINATE)
        check = BST_CHECKED;
    if (check > BST_INDETERMINATE || check < 0)
        check = BST_UNCHECKED;
    if (!IsCheck(type) && !IsRadio(type))
        return;
    // A radio button is a tab stop while it is checked, so that Tab reaches the
    // group's choice.
    if (IsRadio(type)) {
        // Done even when the check itself does not change, so the tab stop agrees with the check
        // after each call.
        DWORD ns = check ? (style | WS_TABSTOP) : (style & ~DWORD(WS_TABSTOP));
        if (ns != style)
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(ns));
    }
    // An unchanged check costs no repaint.
    if (b.check != check) {
        b.check = check;
        Redraw(hwnd);
    }
}

// The siblings of an automatic radio button in its group: from the nearest
// sibling at or before it with WS_GROUP to the next one with WS_GROUP.
void UncheckGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    auto children = user::ChildrenOf(user::HandleValue(parent));
    int me = -1;
    for (size_t i = 0; i < children.size(); ++i)
        if (user::ToHwnd(children[i]->handle) == hwnd)
            me = static_cast<int>(i);
    if (me < 0)
        return;
    // Walks back until it meets WS_GROUP, starting with the button itself, or ends at the first
    // child when no sibling has it.
    int first = me;
    while (first > 0 && !(StyleOf(user::ToHwnd(children[first]->handle)) & WS_GROUP))
        --first;
    // Starts at the group's first member, since buttons before the clicked one need clearing too.
    // With A (WS_GROUP), B, C and D (WS_GROUP), a click on C clears A and B and stops at D.
    for (size_t i = static_cast<size_t>(first); i < children.size(); ++i) {
        HWND h = user::ToHwnd(children[i]->handle);
        DWORD st = StyleOf(h);
        // The first member normally carries WS_GROUP itself, so it is exempt from the test that
        // ends the group.
        if (int(i) != first && (st & WS_GROUP))
            break;
        if (h == hwnd)
            continue;
        char cls[16] = {};
        GetClassNameA(h, cls, sizeof cls);
        // Other kinds of control in the group are passed over. The message lets each sibling
        // update its own check, tab stop and picture.
        if (EqualsNoCase(cls, "Button") && TypeOf(st) == BS_AUTORADIOBUTTON)
            SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// A completed click: the automatic forms change their check, then the parent
// hears of it.
void Clicked(HWND hwnd, Button& b)
{
    // The automatic three-state form cycles 0, 1, 2 and back to 0. Types without an automatic form
    // keep their check here, and the parent has to set it in answer to BN_CLICKED.
    DWORD type = TypeOf(StyleOf(hwnd));
    if (type == BS_AUTOCHECKBOX)
        SetCheck(hwnd, b, b.check ? BST_UNCHECKED : BST_CHECKED);
    else if (type == BS_AUTO3STATE)
        SetCheck(hwnd, b, (b.check + 1) % 3);
    else if (type == BS_AUTORADIOBUTTON) {
        // UncheckGroup skips the button it is given, so this check survives the clearing of the
        // group.
        SetCheck(hwnd, b, BST_CHECKED);
        UncheckGroup(hwnd);
    }
    Notify(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, Button& b, bool pushed)
{
    // WM_MOUSEMOVE calls this for each move during a drag; without the test every move would
    // repaint and, with BS_NOTIFY, notify.
    if (b.pushed == pushed)
        return;
    b.pushed = pushed;
    Redraw(hwnd);
    if (StyleOf(hwnd) & BS_NOTIFY)
        Notify(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
}

bool Inside(HWND hwnd, LPARAM lParam)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The macros read signed words. While the mouse is captured, a pointer left of or above the
    // control gives negative coordinates, which must not turn into large positive ones.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&rc, pt) != 0;
}

} // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE)
        AttachState(hwnd, std::make_shared<Button>());
    // Held for the whole call, so the state outlives a parent that destroys the button from within
    // a notification.
    auto b = StateOf<Button>(hwnd);
    if (!b)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (FontMessage(hwnd, *b, msg, wParam, lParam, result))
        return result;
    DWORD style = StyleOf(hwnd);
    DWORD type = TypeOf(style);
    switch (msg) {
    case WM_NCDESTROY: DropState(hwnd); break;
    case WM_NCHITTEST:
        // A group box lets the mouse through to what lies under it.
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT;
        break;
    // A dialog uses these codes to tell which buttons can take over the default border and which
    // are radio buttons.
    case WM_GETDLGCODE:
        switch (type) {
        case BS_PUSHBUTTON:
        case BS_USERBUTTON:
        case BS_PUSHBOX: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
        }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintMessage(hwnd, Paint); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_SETTEXT: {
        // The default handling stores the new text first; the repaint then picks it up.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFOCUS:
        b->focus = true;
        Redraw(hwnd);
        if (style & BS_NOTIFY)
            Notify(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b->focus = false;
        // Forgetting the space key means that its release, should it come after the focus returns,
        // does not click.
        b->spaceDown = false;
        if (b->tracking && GetCapture() == hwnd)
            ReleaseCapture();
        // SetPushed repaints by itself; otherwise Redraw is needed to take the focus mark away.
        if (b->pushed)
            SetPushed(hwnd, *b, false);
        else
            Redraw(hwnd);
        if (style & BS_NOTIFY)
            Notify(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDBLCLK:
        // These buttons report a double click as such. For the rest the second press counts as an
        // ordinary one, so quick clicks on a check box each toggle it.
        if ((style & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_USERBUTTON || type == BS_OWNERDRAW) {
            Notify(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX)
            return 0;
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // The capture keeps moves and the release coming while the pointer is outside, which lets
        // the button rise and sink as it is dragged off and back.
        SetCapture(hwnd);
        b->tracking = true;
        SetPushed(hwnd, *b, true);
        return 0;
    case WM_MOUSEMOVE:
        if (b->tracking && GetCapture() == hwnd)
            SetPushed(hwnd, *b, Inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!b->tracking)
            return 0;
        // Cleared before the capture is released, so the WM_CAPTURECHANGED this can cause does not
        // treat the click as cancelled.
        b->tracking = false;
        // Taken before SetPushed clears the flag. Releasing outside the button is no click.
        bool click = b->pushed && Inside(hwnd, lParam);
        SetPushed(hwnd, *b, false);
        if (GetCapture() == hwnd)
            ReleaseCapture();
        // The parent is told last, once the button is up and the capture free, since its handler
        // may open a dialog or destroy the button.
        if (click)
            Clicked(hwnd, *b);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The capture went to another window before the release: the press is dropped without a
        // click.
        if (b->tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            b->tracking = false;
            SetPushed(hwnd, *b, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && type != BS_GROUPBOX) {
            // Space does nothing while the mouse is holding the button, so one press cannot be
            // mixed with the other.
            if (!b->spaceDown && !b->tracking) {
                b->spaceDown = true;
                SetPushed(hwnd, *b, true);
            }
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE && b->spaceDown) {
            b->spaceDown = false;
            // Read before it is cleared. A press already undone, for example by BM_SETSTATE, gives
            // no click.
            bool click = b->pushed;
            SetPushed(hwnd, *b, false);
            if (click)
                Clicked(hwnd, *b);
            return 0;
        }
        break;
    case WM_CHAR:
        // Check boxes take + and - (and =) as check and uncheck.
        if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE) {
            if (wParam == '+' || wParam == '=') {
                // Sets the state directly and not through Clicked, which would toggle it. The key
                // is used up even when the check already matches, but then the parent is not
                // notified.
                if (b->check != BST_CHECKED) {
                    SetCheck(hwnd, *b, BST_CHECKED);
                    Notify(hwnd, BN_CLICKED);
                }
                return 0;
            }
            if (wParam == '-') {
                if (b->check != BST_UNCHECKED) {
                    SetCheck(hwnd, *b, BST_UNCHECKED);
                    Notify(hwnd, BN_CLICKED);
                }
                return 0;
            }
        }
        break;
    case BM_GETCHECK: return (IsCheck(type) || IsRadio(type)) ? b->check : BST_UNCHECKED;
    case BM_SETCHECK: SetCheck(hwnd, *b, static_cast<int>(wParam)); return 0;
    case BM_GETSTATE:
        // The check takes the low two bits and the other states their own: a checked box with the
        // focus gives 1 | 8 = 9.
        return (IsCheck(type) || IsRadio(type) ? b->check : 0) | (b->pushed ? BST_PUSHED : 0) |
               (b->focus ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, *b, wParam != 0); return 0;
    case BM_SETSTYLE: {
        // Button styles live in the low 16 bits; the window styles above them, such as visibility
        // and WS_TABSTOP, are kept.
        DWORD ns = (style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(ns));
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd) && type != BS_GROUPBOX) {
            // Goes down and up without taking focus or capture, so with BS_NOTIFY the parent hears
            // of both changes before the click.
            SetPushed(hwnd, *b, true);
            SetPushed(hwnd, *b, false);
            Clicked(hwnd, *b);
        }
        return 0;
    case BM_GETIMAGE: return wParam == static_cast<WPARAM>(b->imageType) ? reinterpret_cast<LRESULT>(b->image) : 0;
    case BM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)
            return 0;
        // One slot serves bitmaps and icons, so the old handle is returned only when it is of the
        // kind being set. The button does not delete it.
        HANDLE old = b->imageType == int(wParam) ? b->image : nullptr;
        b->image = reinterpret_cast<HANDLE>(lParam);
        b->imageType = static_cast<int>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace win32::controls
