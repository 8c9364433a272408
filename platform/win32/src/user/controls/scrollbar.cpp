// The ScrollBar class and the scroll values of windows: SetScrollInfo and the
// rest. The control tells its parent of every step (WM_HSCROLL or WM_VSCROLL
// with all SB_ codes) and repeats the arrow and page steps on the layer clock
// while the button is held; the parent moves the thumb.
#include "scrollgeom.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace win32::controls {

namespace {

// Tells the repeat timer from others on the same window; WM_TIMER with another id goes to
// DefWindowProcA.
constexpr UINT_PTR kRepeatTimer = 0x5CB1;
// A held arrow steps at once on the press, again after 400 ms and then every 50 ms.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;

// One per control, attached at WM_NCCREATE and dropped at WM_NCDESTROY. Apart from the values, it
// describes the current press, and pressed decides whether the rest of that means anything.
struct ScrollBar : State {
    Values v;
    Hit pressed = Hit::None; // what the mouse holds down
    bool inside = true;      // the mouse is over what it pressed
    int grabOffset = 0;      // thumb drag: from the thumb's start to the mouse
    // Where the dragged thumb stands. v.pos stays put during the drag unless the parent sets it.
    int trackPos = 0;
    // Client coordinates of the latest press or move, kept because a timer step brings no mouse
    // position of its own.
    POINT last{};
};

// Window scroll bars (SB_HORZ, SB_VERT) of windows that are not scroll bar
// controls.
std::mutex g_windowBarsLock;
// Callers must hold g_windowBarsLock. The map is allocated once and never freed, so it stays
// usable while static objects are being destroyed at exit.
std::map<std::pair<HWND, int>, Values>& WindowBars()
{
    static auto* m = new std::map<std::pair<HWND, int>, Values>;
    return *m;
}

bool Vertical(HWND hwnd)
{
    return (StyleOf(hwnd) & SBS_VERT) != 0;
}

// Lays out a copy of the values with pos put in, so a drag can be shown without touching s.v. The
// client height is the length of a vertical bar, the width that of a horizontal one.
Layout LayoutOf(HWND hwnd, const ScrollBar& s, int pos)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    Values v = s.v;
    v.pos = pos;
    bool vert = Vertical(hwnd);
    return LayoutOf(v, vert ? rc.bottom : rc.right, vert ? rc.right : rc.bottom);
}

// During a drag the thumb follows the mouse, even if the parent never moves the real position.
int ShownPos(const ScrollBar& s)
{
    return s.pressed == Hit::Thumb ? s.trackPos : s.v.pos;
}

// Turns a stretch from a to b along the bar into a rectangle across its full thickness.
RECT Span(bool vert, int a, int b, int thickness)
{
    return vert ? RECT{0, a, thickness, b} : RECT{a, 0, b, thickness};
}

} // namespace

void DrawBar(HDC hdc, RECT area, bool vert, const Layout& l, Hit pressed, bool inside, bool disabled)
{
    auto at = [&](int a, int b) {
        RECT r = Span(vert, a, b, l.thickness);
        OffsetRect(&r, area.left, area.top);
        return r;
    };
    detail::ControlPaint part;
    part.horizontal = !vert;
    part.disabled = disabled;
    part.part = detail::ControlPart::ScrollTrack;
    // A zero thumbLength means the track is too short for a thumb; it is then drawn as one piece
    // that can't look pressed.
    if (l.thumbLength) {
        part.rect = at(l.trackStart, l.thumbStart);
        part.pressed = pressed == Hit::PageUp && inside;
        DrawPart(hdc, part);
        part.rect = at(l.thumbStart + l.thumbLength, l.trackEnd);
        part.pressed = pressed == Hit::PageDown && inside;
        DrawPart(hdc, part);
        part.part = detail::ControlPart::ScrollThumb;
        part.rect = at(l.thumbStart, l.thumbStart + l.thumbLength);
        // The thumb ignores inside: it stays held however far the mouse strays from it, while
        // arrows and page areas pop back up.
        part.pressed = pressed == Hit::Thumb;
        DrawPart(hdc, part);
    } else {
        part.rect = at(l.trackStart, l.trackEnd);
        part.pressed = false;
        DrawPart(hdc, part);
    }
    part.part = detail::ControlPart::ScrollArrow;
    part.rect = at(0, l.arrow);
    // The codes are those Arrow draws: 0 left, 1 up, 2 right, 3 down.
    part.arrow = vert ? 1 : 0;
    part.pressed = pressed == Hit::LineUp && inside;
    DrawPart(hdc, part);
    part.rect = at(l.length - l.arrow, l.length);
    part.arrow = vert ? 3 : 2;
    part.pressed = pressed == Hit::LineDown && inside;
    DrawPart(hdc, part);
}

namespace {

void Paint(HWND hwnd, HDC hdc)
{
    auto s = StateOf<ScrollBar>(hwnd);
    if (!s)
        return;
    bool vert = Vertical(hwnd);
    bool disabled = !IsWindowEnabled(hwnd);
    Layout l = LayoutOf(hwnd, *s, ShownPos(*s));
    ControlColor(hwnd, hdc, WM_CTLCOLORSCROLLBAR);
    RECT rc;
    GetClientRect(hwnd, &rc);
    DrawBar(hdc, rc, vert, l, s->pressed, s->inside, disabled);
}

void Redraw(HWND hwnd)
{
    PaintNow(hwnd, Paint);
}

// The message is sent, not posted, so the parent has handled it, and may have moved the thumb,
// before this returns. Only 16 bits of pos fit: 70000 arrives as 4464, and during a drag the full
// value is available through SIF_TRACKPOS.
void Tell(HWND hwnd, int code, int pos = 0)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

int CodeOf(Hit h)
{
    switch (h) {
    case Hit::LineUp: return SB_LINEUP;
    case Hit::LineDown: return SB_LINEDOWN;
    case Hit::PageUp: return SB_PAGEUP;
    case Hit::PageDown: return SB_PAGEDOWN;
    // None and Thumb have no step code; callers rule them out first.
    default: return -1;
    }
}

int Along(HWND hwnd, LPARAM lParam)
{
    return Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

// Whether the held part still lies under the mouse (a page area ends where the
// thumb now is).
bool StillUnder(HWND hwnd, ScrollBar& s)
{
    Layout l = LayoutOf(hwnd, s, s.v.pos);
    int along = Vertical(hwnd) ? s.last.y : s.last.x;
    return HitAt(l, along) == s.pressed;
}

void Step(HWND hwnd, ScrollBar& s)
{
    if (s.pressed == Hit::None || s.pressed == Hit::Thumb)
        return;
    // Checked afresh at each step because the previous one may have moved the thumb. Paging thus
    // stops once the thumb reaches the mouse, as HitAt then gives Thumb instead of the page area.
    s.inside = StillUnder(hwnd, s);
    if (s.inside)
        Tell(hwnd, CodeOf(s.pressed));
    // Comes after Tell, so it shows the position the parent has just set.
    Redraw(hwnd);
}

// On a bar 200 long and 16 thick, with range 0 to 100 and page 0, the thumb is 16 and has 152
// pixels of room. A thumbStart of 92 is 76 into that room and gives 50.
int PosFromThumb(HWND hwnd, const ScrollBar& s, int thumbStart)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool vert = Vertical(hwnd);
    return ThumbPos(s.v, vert ? rc.bottom : rc.right, vert ? rc.right : rc.bottom, thumbStart);
}

int SetInfo(Values& v, const SCROLLINFO& si)
{
    if (si.fMask & SIF_RANGE) {
        v.min = si.nMin;
        v.max = si.nMax;
    }
    if (si.fMask & SIF_PAGE)
        v.page = si.nPage;
    if (si.fMask & SIF_POS)
        v.pos = si.nPos;
    // Clamping waits until all fields are in, so a position is judged against the range and page
    // that came with it. With 0 to 100 and page 10 the last position is 91, so 95 becomes 91.
    Clamp(v);
    return v.pos;
}

// Fills only the fields asked for in fMask and leaves the others as the caller had them.
void GetInfo(const Values& v, int trackPos, SCROLLINFO& si)
{
    if (si.fMask & SIF_RANGE) {
        si.nMin = v.min;
        si.nMax = v.max;
    }
    if (si.fMask & SIF_PAGE)
        si.nPage = v.page;
    if (si.fMask & SIF_POS)
        si.nPos = v.pos;
    if (si.fMask & SIF_TRACKPOS)
        si.nTrackPos = trackPos;
}

} // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state must exist before the lookup below; messages that come before WM_NCCREATE find
    // none and get default handling.
    if (msg == WM_NCCREATE)
        AttachState(hwnd, std::make_shared<ScrollBar>());
    auto s = StateOf<ScrollBar>(hwnd);
    if (!s)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCDESTROY: DropState(hwnd); break;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintMessage(hwnd, Paint); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so that fast clicking loses no steps.
    case WM_LBUTTONDBLCLK: {
        s->last = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Layout l = LayoutOf(hwnd, *s, s->v.pos);
        Hit h = HitAt(l, Along(hwnd, lParam));
        if (h == Hit::None)
            return 0;
        if ((GetWindowLongA(hwnd, GWL_STYLE) & WS_TABSTOP) && GetFocus() != hwnd)
            SetFocus(hwnd);
        // Capture keeps moves and the release coming when the mouse leaves the control, which both
        // dragging and the end of the repeat depend on.
        SetCapture(hwnd);
        s->pressed = h;
        s->inside = true;
        if (h == Hit::Thumb) {
            // Keeps the thumb from jumping to the mouse: a press at 46 on a thumb starting at 40
            // stores 6, so moving to 60 puts its start at 54.
            s->grabOffset = Along(hwnd, lParam) - l.thumbStart;
            s->trackPos = s->v.pos;
            Redraw(hwnd);
            return 0;
        }
        Tell(hwnd, CodeOf(h));
        Redraw(hwnd);
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->pressed == Hit::None)
            return 0;
        s->last = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (s->pressed == Hit::Thumb) {
            int pos = PosFromThumb(hwnd, *s, Along(hwnd, lParam) - s->grabOffset);
            // Several pixels can map to one position, so the parent hears only of real changes.
            if (pos != s->trackPos) {
                s->trackPos = pos;
                Redraw(hwnd);
                Tell(hwnd, SB_THUMBTRACK, pos);
            }
        } else {
            // Leaving the part only changes its look here. The timer runs on, and Step resumes
            // telling the parent once the mouse is back over the part.
            bool inside = StillUnder(hwnd, *s);
            if (inside != s->inside) {
                s->inside = inside;
                Redraw(hwnd);
            }
        }
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            // Setting the same timer id again replaces the long first delay with the short
            // interval.
            SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
            Step(hwnd, *s);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        if (s->pressed == Hit::None)
            return 0;
        // Capture passing to this same window is no loss, so the press goes on.
        if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == hwnd)
            return 0;
        Hit was = s->pressed;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this procedure;
        // that nested call then returns early, and the parent gets the end of the scroll only
        // once.
        s->pressed = Hit::None;
        KillTimer(hwnd, kRepeatTimer);
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
            ReleaseCapture();
        // Losing the capture also ends a drag at the last tracked position. SB_ENDSCROLL follows
        // as the closing message.
        if (was == Hit::Thumb)
            Tell(hwnd, SB_THUMBPOSITION, s->trackPos);
        Tell(hwnd, SB_ENDSCROLL);
        Redraw(hwnd);
        return 0;
    }
    case WM_KEYDOWN: {
        bool vert = Vertical(hwnd);
        // Arrow keys across the bar's direction stay at -1 and fall through to DefWindowProcA;
        // paging, Home and End work in both directions.
        int code = -1;
        switch (wParam) {
        case VK_UP: code = vert ? SB_LINEUP : -1; break;
        case VK_DOWN: code = vert ? SB_LINEDOWN : -1; break;
        case VK_LEFT: code = vert ? -1 : SB_LINELEFT; break;
        case VK_RIGHT: code = vert ? -1 : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
        }
        if (code < 0)
            break;
        Tell(hwnd, code);
        // Each key press is a complete scroll of its own, with no timer involved.
        Tell(hwnd, SB_ENDSCROLL);
        return 0;
    }
    case SBM_SETSCROLLINFO: {
        auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si)
            return s->v.pos;
        int pos = SetInfo(s->v, *si);
        if (wParam)
            Redraw(hwnd);
        // The position after clamping, which may differ from the nPos passed in.
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si)
            return FALSE;
        // While the thumb is dragged, nTrackPos runs ahead of nPos; otherwise both are the same.
        GetInfo(s->v, s->pressed == Hit::Thumb ? s->trackPos : s->v.pos, *si);
        return TRUE;
    }
    case SBM_SETPOS: {
        int old = s->v.pos;
        s->v.pos = static_cast<int>(wParam);
        Clamp(s->v);
        if (lParam)
            Redraw(hwnd);
        return old;
    }
    case SBM_GETPOS: return s->v.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = s->v.pos;
        s->v.min = static_cast<int>(wParam);
        s->v.max = static_cast<int>(lParam);
        Clamp(s->v);
        if (msg == SBM_SETRANGEREDRAW)
            Redraw(hwnd);
        // The position from before the change, even when the new range has just forced it
        // elsewhere.
        return old;
    }
    case SBM_GETRANGE:
        // Either address may be zero if the caller wants only one end of the range.
        if (wParam)
            *reinterpret_cast<int*>(wParam) = s->v.min;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = s->v.max;
        return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace win32::controls

using namespace win32::controls;

namespace {

// The values of a bar: a control's own (SB_CTL), else the window's.
template <class F> auto WithBar(HWND hwnd, int bar, F&& f) -> decltype(f(std::declval<Values&>(), false))
{
    // Held while f runs, and not recursive: f must neither call these scroll functions for a
    // window bar nor send messages that could lead back here.
    std::lock_guard<std::mutex> guard(g_windowBarsLock);
    // The first access creates the bar with the defaults of Values, range 0 to 100 and position 0,
    // so even a plain query succeeds.
    Values& v = WindowBars()[{hwnd, bar}];
    return f(v, false);
}

} // namespace

WIN32_API int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
    if (!lpsi || !IsWindow(hwnd))
        return 0;
    // A control keeps its values in its own state, so they are reached by message and the shared
    // map is not involved.
    if (nBar == SB_CTL)
        return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
    if (nBar != SB_HORZ && nBar != SB_VERT)
        return 0;
    return WithBar(hwnd, nBar, [&](Values& v, bool) { return SetInfo(v, *lpsi); });
}

WIN32_API BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
    if (!lpsi || !IsWindow(hwnd))
        return FALSE;
    if (nBar == SB_CTL)
        return static_cast<BOOL>(SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    if (nBar != SB_HORZ && nBar != SB_VERT)
        return FALSE;
    return WithBar(hwnd, nBar, [&](Values& v, bool) {
        // No drag is tracked for window bars, so the track position is simply the current one.
        GetInfo(v, v.pos, *lpsi);
        return TRUE;
    });
}

WIN32_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &si))
        return 0;
    // Saved before si is reused to carry the new position. A return of 0 may mean failure or an
    // old position of 0.
    int old = si.nPos;
    si.nPos = nPos;
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return old;
}

WIN32_API int WINAPI GetScrollPos(HWND hWnd, int nBar)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

WIN32_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    // Tested here because the result of SetScrollInfo is a position, whose 0 can't be told from
    // failure.
    if (!IsWindow(hWnd))
        return FALSE;
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return TRUE;
}

WIN32_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    // On failure neither output is written.
    if (!GetScrollInfo(hWnd, nBar, &si))
        return FALSE;
    if (lpMinPos)
        *lpMinPos = si.nMin;
    if (lpMaxPos)
        *lpMaxPos = si.nMax;
    return TRUE;
}
