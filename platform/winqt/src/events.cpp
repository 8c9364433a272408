// Qt's mouse and keyboard events as the window messages: hit tests, cursors, mouse activation,
// parent notification and the button, wheel, key and character messages, queued for the window
// under the mouse, the capture window or the layer's focus window.
#include "forms.h"

#include <win32x/clock.h>
#include <win32x/input.h>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace winqt {
namespace {

constexpr UINT kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 2;  // pixels either way

int g_translating = 0;

struct Translating {
    Translating() { ++g_translating; }
    ~Translating() { --g_translating; }
};

// The last button press, for double clicks on the layer clock.
struct LastPress {
    HWND hwnd = nullptr;
    UINT msg = 0;
    uint64_t time = 0;
    POINT pt{};
    bool wasDouble = false;
} g_last;

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM k = 0;
    if (buttons & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

// WM_LBUTTONDOWN .. for a Qt button, and the virtual key of the button.
UINT ButtonMessage(Qt::MouseButton b, bool down, int& vk)
{
    switch (b) {
    case Qt::RightButton: vk = VK_RBUTTON; return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton: vk = VK_MBUTTON; return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: vk = VK_LBUTTON; return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

void SyncModifiers(Qt::KeyboardModifiers mods)
{
    // Qt tells the modifiers with every event: the key state follows them, so a modifier pressed
    // outside the program reads right too.
    win32::detail::SetKeyDown(VK_SHIFT, (mods & Qt::ShiftModifier) != 0);
    win32::detail::SetKeyDown(VK_CONTROL, (mods & Qt::ControlModifier) != 0);
    win32::detail::SetKeyDown(VK_MENU, (mods & Qt::AltModifier) != 0);
}

POINT ClientOf(HWND hwnd, POINT screen)
{
    RECT c{};
    win32::detail::ClientScreenRect(hwnd, c);
    return POINT{screen.x - c.left, screen.y - c.top};
}

// WM_PARENTNOTIFY of a button press to every ancestor of a child, nearest first.
void NotifyParents(HWND target, UINT msg, POINT screen)
{
    HWND w = target;
    while (w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) && !(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY)) {
        HWND parent = GetParent(w);
        if (!parent)
            break;
        POINT p = ClientOf(parent, screen);
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(msg, 0), MAKELPARAM(p.x, p.y));
        w = parent;
    }
}

bool IsDouble(HWND target, UINT down, POINT pt)
{
    uint64_t now = win32::detail::ClockNowMs();
    bool dbl = !g_last.wasDouble && g_last.hwnd == target && g_last.msg == down && now - g_last.time <= kDoubleClickMs &&
               std::abs(pt.x - g_last.pt.x) <= kDoubleClickSlop && std::abs(pt.y - g_last.pt.y) <= kDoubleClickSlop;
    g_last = LastPress{target, down, now, pt, dbl};
    return dbl;
}

// The window that takes the keys of a form: the layer's focus window when it lies in the form's
// window, else the form's window.
HWND KeyTarget(HWND top)
{
    HWND focus = GetFocus();
    if (focus && win32::detail::TopLevelWindowOf(focus) == top)
        return focus;
    return top;
}

std::string Utf8(const QString& s)
{
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace

bool TranslatingInput()
{
    return g_translating > 0;
}

void RouteMouse(Form* form, QMouseEvent* e, UINT kind)
{
    HWND top = form->hwnd();
    if (!top)
        return;
    Translating busy;
    POINT pt = form->toScreen(e->position());
    win32::detail::SetCursorPosState(pt);
    SyncModifiers(e->modifiers());
    int vk = 0;
    UINT msg = WM_MOUSEMOVE;
    bool press = kind == WM_LBUTTONDOWN && e->type() != QEvent::MouseButtonRelease;
    if (kind != WM_MOUSEMOVE) {
        msg = ButtonMessage(e->button(), press, vk);
        win32::detail::SetKeyDown(vk, press);
    }
    WPARAM keys = MouseKeys(e->buttons(), e->modifiers());

    if (HWND capture = GetCapture()) {
        // The capture window takes every mouse message, wherever the mouse is, in its client
        // coordinates (negative outside), without hit tests.
        POINT c = ClientOf(capture, pt);
        win32::detail::PostInputMessage(capture, msg, keys, MAKELPARAM(c.x, c.y));
        return;
    }
    if (!IsWindowEnabled(top))
        return;  // a modal loop disabled the window
    LRESULT hit = HTNOWHERE;
    HWND target = win32::detail::HitTestScreenPoint(top, pt, hit);
    if (!target || hit == HTNOWHERE || hit == HTERROR)
        return;
    bool eat = false;
    if (press) {
        if (GetActiveWindow() != top) {
            LRESULT r = SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, msg));
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) {
                win32::detail::ActivateWindowFromClick(top);
                form->raise();
                form->activateWindow();
            }
            eat = r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT;
        }
        if (!IsWindow(target))
            return;
    }
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, msg));
    if (eat || !IsWindow(target))
        return;
    if (press) {
        NotifyParents(target, msg, pt);
        if (!IsWindow(target))
            return;
    }
    if (press && IsDouble(target, msg, pt) && win32::detail::WantsDoubleClicks(target))
        msg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    if (hit == HTCLIENT) {
        POINT c = ClientOf(target, pt);
        win32::detail::PostInputMessage(target, msg, keys, MAKELPARAM(c.x, c.y));
    } else {
        // Outside the client area: the non-client form of the message, with the hit code.
        win32::detail::PostInputMessage(target, msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit),
                                        MAKELPARAM(pt.x, pt.y));
    }
}

void RouteWheel(Form* form, QWheelEvent* e)
{
    HWND top = form->hwnd();
    if (!top || !IsWindowEnabled(top))
        return;
    Translating busy;
    SyncModifiers(e->modifiers());
    POINT pt = form->toScreen(e->position());
    // One notch of a wheel is 120, as Qt counts it too.
    int delta = e->angleDelta().y();
    if (!delta)
        return;
    HWND target = GetCapture() ? GetCapture() : KeyTarget(top);
    win32::detail::PostInputMessage(target, WM_MOUSEWHEEL,
                                    MAKEWPARAM(MouseKeys(e->buttons(), e->modifiers()), static_cast<short>(delta)),
                                    MAKELPARAM(pt.x, pt.y));
}

int VirtualKeyOf(const QKeyEvent* e)
{
    // The keys whose meaning depends on the layout go by their US position when the X server
    // tells the key code.
    switch (e->nativeScanCode()) {
    case 34: return VK_OEM_4;  // [ {
    case 35: return VK_OEM_6;  // ] }
    default: break;
    }
    int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return (e->modifiers() & Qt::KeypadModifier) ? VK_NUMPAD0 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return VK_F1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Asterisk: return (e->modifiers() & Qt::KeypadModifier) ? VK_MULTIPLY : '8';
    case Qt::Key_Plus: return (e->modifiers() & Qt::KeypadModifier) ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return (e->modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return (e->modifiers() & Qt::KeypadModifier) ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return (e->modifiers() & Qt::KeypadModifier) ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

LPARAM KeyLParam(const QKeyEvent* e, int vk, bool down)
{
    // Scan codes of the PC keyboard: the X key code less 8 when the server tells it, else the
    // code of the key's usual place.
    static const struct {
        int vk;
        int scan;
        bool extended;
    } scans[] = {
        {VK_ESCAPE, 0x01, false}, {VK_BACK, 0x0E, false},  {VK_TAB, 0x0F, false},   {VK_RETURN, 0x1C, false},
        {VK_CONTROL, 0x1D, false}, {VK_SHIFT, 0x2A, false}, {VK_MENU, 0x38, false}, {VK_SPACE, 0x39, false},
        {VK_CAPITAL, 0x3A, false}, {VK_F1, 0x3B, false},    {VK_F2, 0x3C, false},   {VK_F3, 0x3D, false},
        {VK_F4, 0x3E, false},     {VK_F5, 0x3F, false},    {VK_F6, 0x40, false},   {VK_F7, 0x41, false},
        {VK_F8, 0x42, false},     {VK_F9, 0x43, false},    {VK_F10, 0x44, false},  {VK_F11, 0x57, false},
        {VK_F12, 0x58, false},    {VK_HOME, 0x47, true},   {VK_UP, 0x48, true},    {VK_PRIOR, 0x49, true},
        {VK_LEFT, 0x4B, true},    {VK_RIGHT, 0x4D, true},  {VK_END, 0x4F, true},   {VK_DOWN, 0x50, true},
        {VK_NEXT, 0x51, true},    {VK_INSERT, 0x52, true}, {VK_DELETE, 0x53, true}, {VK_APPS, 0x5D, true},
        {VK_OEM_4, 0x1A, false},  {VK_OEM_6, 0x1B, false}, {VK_OEM_1, 0x27, false}, {VK_OEM_7, 0x28, false},
        {VK_OEM_3, 0x29, false},  {VK_OEM_5, 0x2B, false}, {VK_OEM_COMMA, 0x33, false},
        {VK_OEM_PERIOD, 0x34, false}, {VK_OEM_2, 0x35, false}, {VK_OEM_MINUS, 0x0C, false},
        {VK_OEM_PLUS, 0x0D, false},
    };
    static const char letters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static const int letterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                      0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    int scan = 0;
    bool extended = false;
    for (auto& s : scans)
        if (s.vk == vk) {
            scan = s.scan;
            extended = s.extended;
        }
    if (vk >= 'A' && vk <= 'Z')
        for (int i = 0; i < 26; ++i)
            if (letters[i] == vk)
                scan = letterScans[i];
    if (vk >= '1' && vk <= '9')
        scan = 0x02 + (vk - '1');
    if (vk == '0')
        scan = 0x0B;
    if (e->nativeScanCode() > 8 && e->nativeScanCode() < 0x100 + 8)
        scan = static_cast<int>(e->nativeScanCode() - 8) & 0x7F;
    LPARAM l = (e->count() > 0 ? e->count() : 1) & 0xFFFF;
    l |= static_cast<LPARAM>(scan & 0xFF) << 16;
    if (extended)
        l |= 1 << 24;
    if (e->modifiers() & Qt::AltModifier)
        l |= 1 << 29;
    if (!down || e->isAutoRepeat())
        l |= 1 << 30;  // the key was down before
    if (!down)
        l |= static_cast<LPARAM>(1u << 31);
    return static_cast<LPARAM>(static_cast<DWORD>(l));
}

void RouteKey(Form* form, QKeyEvent* e, bool down)
{
    HWND top = form->hwnd();
    if (!top)
        return;
    Translating busy;
    int vk = VirtualKeyOf(e);
    if (!vk)
        return;
    // The modifier keys are what this event tells, before its own key is counted.
    Qt::KeyboardModifiers mods = e->modifiers();
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        win32::detail::SetKeyDown(vk, down);
    } else {
        SyncModifiers(mods);
        win32::detail::SetKeyDown(vk, down);
    }
    if (!IsWindowEnabled(top))
        return;
    bool alt = (mods & Qt::AltModifier) && vk != VK_MENU ? true : vk == VK_MENU;
    bool ctrl = (mods & Qt::ControlModifier) != 0;
    // Alt (without Ctrl), a key with Alt, and F10 are system keys.
    bool sys = (alt && !ctrl) || vk == VK_F10;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM l = KeyLParam(e, vk, down);
    std::string text = down ? Utf8(e->text()) : std::string();
    // Control characters other than the ones keys type (Enter, Tab, Backspace, Esc) and the
    // text of keys Qt gives none come from the layer's own key map.
    if (!text.empty() && static_cast<unsigned char>(text[0]) < 0x20 && !ctrl && vk != VK_RETURN && vk != VK_TAB &&
        vk != VK_BACK && vk != VK_ESCAPE)
        text.clear();
    // Ctrl with a letter types its control character (Ctrl+C is 3), whatever text the desktop
    // gave the key.
    if (down && ctrl && !alt && vk >= 'A' && vk <= 'Z')
        text.assign(1, static_cast<char>(vk - 'A' + 1));
    win32::detail::PostInputMessage(KeyTarget(top), msg, static_cast<WPARAM>(vk), l, text);
}

void RouteInputMethod(Form* form, QInputMethodEvent* e, bool& composing)
{
    HWND top = form->hwnd();
    if (!top || !IsWindowEnabled(top))
        return;
    Translating busy;
    HWND target = KeyTarget(top);
    bool preedit = !e->preeditString().isEmpty();
    // In the order they happened, behind the keys before them.
    if (preedit && !composing) {
        composing = true;
        win32::detail::PostInputMessage(target, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    // What the input method commits arrives as characters, one WM_CHAR a byte.
    for (unsigned char c : Utf8(e->commitString()))
        win32::detail::PostInputMessage(target, WM_CHAR, c, 1);
    if (!preedit && composing) {
        composing = false;
        win32::detail::PostInputMessage(target, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    e->accept();
}

// ---- widgets kept over child windows ----

namespace {

// The message being handed to a child's procedure for its widget, and whether the procedure
// left it to the default.
struct Forwarding {
    HWND hwnd = nullptr;
    UINT msg = 0;
    bool reachedDefault = false;
};
thread_local Forwarding* t_forwarding = nullptr;

}  // namespace

void NoteDefaultReached(HWND hwnd, UINT msg)
{
    if (t_forwarding && t_forwarding->hwnd == hwnd && t_forwarding->msg == msg)
        t_forwarding->reachedDefault = true;
}

bool ChildWidgetFilter::eventFilter(QObject* watched, QEvent* e)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    HWND child = widget ? reinterpret_cast<HWND>(static_cast<uintptr_t>(widget->property("winqtChild").toULongLong()))
                        : nullptr;
    if (!child || !IsWindow(child))
        return false;
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        int vk;
        msg = e->type() == QEvent::MouseMove ? WM_MOUSEMOVE
                                             : ButtonMessage(me->button(), e->type() != QEvent::MouseButtonRelease, vk);
        wp = MouseKeys(me->buttons(), me->modifiers());
        lp = MAKELPARAM(static_cast<int>(me->position().x()), static_cast<int>(me->position().y()));
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(e);
        int vk = VirtualKeyOf(ke);
        if (!vk)
            return false;
        bool down = e->type() == QEvent::KeyPress;
        msg = down ? WM_KEYDOWN : WM_KEYUP;
        wp = static_cast<WPARAM>(vk);
        lp = KeyLParam(ke, vk, down);
        break;
    }
    case QEvent::FocusIn:
        if (GetFocus() != child)
            SetFocus(child);
        return false;
    default:
        return false;
    }
    if (!IsWindowEnabled(child))
        return true;
    // The procedure sees the message first; only what it leaves to the default reaches the widget.
    Forwarding f{child, msg, false};
    Forwarding* outer = t_forwarding;
    t_forwarding = &f;
    SendMessageA(child, msg, wp, lp);
    t_forwarding = outer;
    return !f.reachedDefault;
}

}  // namespace winqt
