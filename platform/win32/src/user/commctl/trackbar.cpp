// The trackbar: a thumb on a channel between a minimum and a maximum, with tics and a selection
// range. Mouse and keys move the thumb and tell the parent through WM_HSCROLL (WM_VSCROLL when
// vertical) with the TB_ codes; a position set by the program tells nobody. A click on the
// channel pages towards the click, repeating on the layer clock while the button is held.
#include "common.h"

#include <algorithm>
#include <vector>

namespace win32::commctl {

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
// The first repeat waits longer than the later ones, so that a short click pages just once.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;
constexpr int kMargin = 8;

// The range includes both ends. The messages that set the position or the range keep min <= max
// and pos between them, and the drawing and hit code relies on that.
struct Trackbar : State {
    LONG min = 0, max = 100, pos = 0;
    LONG line = 1;
    LONG page = 20;
    // Set once the program chooses a page size; from then on a new range no longer changes page.
    bool pageSet = false;
    LONG ticFreq = 1;
    // Only the tics set one by one by the program. The two ends and the automatic tics are worked
    // out while painting.
    std::vector<LONG> tics;
    LONG selStart = 0, selEnd = 0;
    int thumbLength = 20;
    // Tracking: the thumb dragged (with the offset of the press from the thumb's centre), or a
    // page run towards a point.
    enum class Track { None, Thumb, Page } track = Track::None;
    int dragOffset = 0;
    int pageCode = TB_PAGEDOWN;
    POINT pagePoint{};
};

bool Vertical(HWND hwnd)
{
    return (StyleOf(hwnd) & TBS_VERT) != 0;
}

// Lengths along and across the channel.
struct Layout {
    RECT channel{};
    int thumbAlong = 11;
    int thumbAcross = 20;
    int acrossStart = 0;  // where the thumb starts across the channel
    int travelStart = 0, travel = 0;  // the thumb centre's range along the channel
};

// For a horizontal control of 200 by 30 with no other style: length 20, thumbAlong 11, acrossStart
// 2, channel 8,10,192,14, travelStart 13 and travel 173.
Layout LayoutOf(HWND hwnd, const Trackbar& t)
{
    RECT c;
    GetClientRect(hwnd, &c);
    DWORD style = StyleOf(hwnd);
    bool vert = (style & TBS_VERT) != 0;
    int along = vert ? c.bottom - c.top : c.right - c.left;
    int across = vert ? c.right - c.left : c.bottom - c.top;
    Layout l;
    // Without TBS_FIXEDLENGTH the thumb follows the control's thickness, between 8 and 20 pixels.
    int length = (style & TBS_FIXEDLENGTH) ? t.thumbLength : std::min(20, std::max(8, across - 4));
    l.thumbAcross = length;
    l.thumbAlong = length / 2 + 1;
    // Tics take 4 pixels on their side; both sides centre the thumb.
    if (style & TBS_BOTH)
        l.acrossStart = std::max(0, (across - length) / 2);
    else if (style & TBS_TOP)
        l.acrossStart = std::min(6, std::max(0, across - length));
    else
        l.acrossStart = std::min(2, std::max(0, across - length));
    int mid = l.acrossStart + length / 2;
    // The channel is at least one thumb long. In a control shorter than that travel becomes 0,
    // which ValueAt checks before it divides by it.
    int a0 = kMargin, a1 = std::max(a0 + l.thumbAlong, along - kMargin);
    l.travelStart = a0 + l.thumbAlong / 2;
    l.travel = std::max(0, (a1 - a0) - l.thumbAlong);
    if (vert)
        l.channel = RECT{mid - 2, a0, mid + 2, a1};
    else
        l.channel = RECT{a0, mid - 2, a1, mid + 2};
    return l;
}

// Gives the pixel of the thumb's centre, rounded to the nearest. With travelStart 13, travel 173
// and a range of 0 to 100, value 50 gives 13 + 8700 / 100 = 100. An empty range puts everything at
// the start.
int AlongOf(const Layout& l, const Trackbar& t, LONG value)
{
    if (t.max <= t.min)
        return l.travelStart;
    return l.travelStart + static_cast<int>((int64_t(value - t.min) * l.travel + (t.max - t.min) / 2) / (t.max - t.min));
}

RECT ThumbRect(HWND hwnd, const Trackbar& t)
{
    Layout l = LayoutOf(hwnd, t);
    // AlongOf gives the centre, so half the thumb is taken off: a centre at 100 with a thumb of 11
    // gives 95 to 106.
    int at = AlongOf(l, t, t.pos) - l.thumbAlong / 2;
    if (Vertical(hwnd))
        return RECT{l.acrossStart, at, l.acrossStart + l.thumbAcross, at + l.thumbAlong};
    return RECT{at, l.acrossStart, at + l.thumbAlong, l.acrossStart + l.thumbAcross};
}

// The reverse of AlongOf: pixel 100 in the same layout gives 8786 / 173 = 50. Points beyond the
// channel are clamped to the ends, so a drag may leave the control.
LONG ValueAt(HWND hwnd, const Trackbar& t, int along)
{
    Layout l = LayoutOf(hwnd, t);
    if (l.travel <= 0 || t.max <= t.min)
        return t.min;
    int64_t v = t.min + (int64_t(along - l.travelStart) * (t.max - t.min) + l.travel / 2) / l.travel;
    return static_cast<LONG>(std::clamp<int64_t>(v, t.min, t.max));
}

LONG Clamp(const Trackbar& t, LONG v)
{
    return std::max(t.min, std::min(t.max, v));
}

// A fifth of the range, at least 1: 0 to 50 pages by 10, and 0 to 3 by 1. Has to run after min and
// max are settled.
void DefaultPage(Trackbar& t)
{
    if (!t.pageSet)
        t.page = std::max<LONG>(1, (t.max - t.min) / 5);
}

void Paint(HWND hwnd, HDC hdc)
{
    auto t = StateOf<Trackbar>(hwnd);
    if (!t)
        return;
    RECT c;
    GetClientRect(hwnd, &c);
    FillRect(hdc, &c, BackgroundBrush(hwnd, hdc));
    DWORD style = StyleOf(hwnd);
    bool vert = (style & TBS_VERT) != 0;
    Layout l = LayoutOf(hwnd, *t);

    detail::ControlPaint channel;
    channel.part = detail::ControlPart::TrackChannel;
    channel.rect = l.channel;
    channel.horizontal = !vert;
    channel.disabled = !IsWindowEnabled(hwnd);
    DrawPart(hdc, channel);
    if ((style & TBS_ENABLESELRANGE) && t->selEnd > t->selStart) {
        RECT sel = l.channel;
        // Shrinks the band by a pixel on each long side, so the channel's edges stay visible
        // around it.
        InflateRect(&sel, vert ? -1 : 0, vert ? 0 : -1);
        // The program's selection is stored as given, so it is clamped here to keep the band
        // inside the channel.
        int s0 = AlongOf(l, *t, Clamp(*t, t->selStart)), s1 = AlongOf(l, *t, Clamp(*t, t->selEnd));
        if (vert) {
            sel.top = s0;
            sel.bottom = s1;
        } else {
            sel.left = s0;
            sel.right = s1;
        }
        FillRect(hdc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }

    // Tics: the ends, every ticFreq with TBS_AUTOTICKS, the ones set.
    if (!(style & TBS_NOTICKS)) {
        std::vector<LONG> at{t->min, t->max};
        if ((style & TBS_AUTOTICKS) && t->ticFreq > 0) {
            // No more than one tic a pixel: a long range with a small frequency draws every
            // pixel's tic once instead of millions on top of each other.
            int64_t range = int64_t(t->max) - t->min, step = t->ticFreq;
            // With a range of 10000, a frequency of 1 and a travel of 173, the step becomes 10172
            // / 173 = 58 and about 170 tics are drawn. The step stays a multiple of the frequency.
            if (l.travel > 0 && range / step > l.travel)
                step *= (range / step + l.travel - 1) / l.travel;
            // The 64-bit counter cannot overflow when max is near the end of LONG. The ends are
            // left out, being in the list already.
            for (int64_t v = t->min + step; v < t->max; v += step)
                at.push_back(static_cast<LONG>(v));
        }
        for (LONG v : t->tics)
            if (v > t->min && v < t->max)
                at.push_back(v);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
        HGDIOBJ old = SelectObject(hdc, pen);
        // TBS_BOTH draws on both sides, TBS_TOP alone only before the thumb, and neither only
        // after it.
        bool before = (style & TBS_TOP) || (style & TBS_BOTH), after = !(style & TBS_TOP) || (style & TBS_BOTH);
        for (LONG v : at) {
            int a = AlongOf(l, *t, v);
            auto line = [&](int c0, int c1) {
                if (vert) {
                    MoveToEx(hdc, c0, a, nullptr);
                    LineTo(hdc, c1, a);
                } else {
                    MoveToEx(hdc, a, c0, nullptr);
                    LineTo(hdc, a, c1);
                }
            };
            if (after)
                line(l.acrossStart + l.thumbAcross + 1, l.acrossStart + l.thumbAcross + 4);
            if (before)
                line(l.acrossStart - 4, l.acrossStart - 1);
        }
        // The pen must be out of the DC before it is deleted.
        SelectObject(hdc, old);
        DeleteObject(pen);
    }

    if (!(style & TBS_NOTHUMB)) {
        detail::ControlPaint thumb;
        thumb.part = detail::ControlPart::TrackThumb;
        thumb.rect = ThumbRect(hwnd, *t);
        thumb.horizontal = !vert;
        thumb.pressed = t->track == Trackbar::Track::Thumb;
        thumb.focused = GetFocus() == hwnd;
        thumb.disabled = !IsWindowEnabled(hwnd);
        DrawPart(hdc, thumb);
    }
    // The focus mark: a dotted rectangle around the control.
    if (GetFocus() == hwnd)
        DrawFocusRect(hdc, &c);
}

void Scroll(HWND hwnd, const Trackbar& t, int code)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // Only the two thumb codes carry the position, and only its low 16 bits: 70000 arrives as
    // 4464. A parent with a larger range reads TBM_GETPOS.
    WORD where = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(t.pos) : 0;
    SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, where),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Moves by a step of the code and tells the parent; the step may be 0.
void Step(HWND hwnd, const std::shared_ptr<Trackbar>& t, int code)
{
    LONG v = t->pos;
    switch (code) {
    case TB_LINEUP: v -= t->line; break;
    case TB_LINEDOWN: v += t->line; break;
    case TB_PAGEUP: v -= t->page; break;
    case TB_PAGEDOWN: v += t->page; break;
    case TB_TOP: v = t->min; break;
    case TB_BOTTOM: v = t->max; break;
    default: break;
    }
    v = Clamp(*t, v);
    // The position is stored and painted before the parent hears of it, so TBM_GETPOS in its
    // handler gives the new value. The parent is told even at the end of the range, where nothing
    // moves.
    if (v != t->pos) {
        t->pos = v;
        PaintNow(hwnd, Paint);
    }
    Scroll(hwnd, *t, code);
}

int Along(HWND hwnd, LPARAM lp)
{
    return Vertical(hwnd) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
}

// Whether the thumb has reached the point a page run goes to.
bool PageReached(HWND hwnd, const Trackbar& t)
{
    RECT th = ThumbRect(hwnd, t);
    int a = Vertical(hwnd) ? t.pagePoint.y : t.pagePoint.x;
    int lo = Vertical(hwnd) ? th.top : th.left, hi = Vertical(hwnd) ? th.bottom : th.right;
    if (t.pageCode == TB_PAGEUP)
        return a >= lo || t.pos == t.min;
    return a < hi || t.pos == t.max;
}

void EndTracking(HWND hwnd, const std::shared_ptr<Trackbar>& t, bool tell)
{
    if (t->track == Trackbar::Track::None)
        return;
    auto was = t->track;
    // Cleared before the parent is told, so a nested call, from its handler or from
    // WM_CAPTURECHANGED, returns at once and TB_ENDTRACK goes out once per tracking.
    t->track = Trackbar::Track::None;
    KillTimer(hwnd, kRepeatTimer);
    if (tell) {
        // A finished drag first reports its final position, then the end; a page run reports the
        // end only.
        if (was == Trackbar::Track::Thumb)
            Scroll(hwnd, *t, TB_THUMBPOSITION);
        Scroll(hwnd, *t, TB_ENDTRACK);
    }
    PaintNow(hwnd, Paint);
}

// For the messages whose wParam says whether to repaint. With 0 the change shows at the next
// painting.
void Redraw(HWND hwnd, WPARAM redraw)
{
    if (redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto t = StateForMessage<Trackbar>(hwnd, msg);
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
        // Paint fills the whole client area, so erasing first would only add flicker.
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SIZE:
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        PaintNow(hwnd, Paint);
        return 0;

    case TBM_GETPOS: return t->pos;
    case TBM_GETRANGEMIN: return t->min;
    case TBM_GETRANGEMAX: return t->max;
    case TBM_SETPOS:
        t->pos = Clamp(*t, static_cast<LONG>(lp));
        Redraw(hwnd, wp);
        return 0;
    case TBM_SETRANGE:
        // Both ends come as signed 16-bit halves, so 0xFFF6 means -10. A maximum below the minimum
        // is raised to it.
        t->min = static_cast<SHORT>(LOWORD(lp));
        t->max = std::max<LONG>(t->min, static_cast<SHORT>(HIWORD(lp)));
        t->pos = Clamp(*t, t->pos);
        DefaultPage(*t);
        Redraw(hwnd, wp);
        return 0;
    case TBM_SETRANGEMIN:
        t->min = static_cast<LONG>(lp);
        // The end being set wins and takes the other along: a minimum of 150 over a maximum of 100
        // gives 150 to 150. The position is clamped after that, because Clamp needs min <= max.
        t->max = std::max(t->min, t->max);
        t->pos = Clamp(*t, t->pos);
        DefaultPage(*t);
        Redraw(hwnd, wp);
        return 0;
    case TBM_SETRANGEMAX:
        t->max = static_cast<LONG>(lp);
        t->min = std::min(t->min, t->max);
        t->pos = Clamp(*t, t->pos);
        DefaultPage(*t);
        Redraw(hwnd, wp);
        return 0;
    case TBM_SETTICFREQ:
        if (StyleOf(hwnd) & TBS_AUTOTICKS) {
            // A frequency of 0 turns the automatic tics off, both in Paint and in the count.
            t->ticFreq = std::max<LONG>(0, static_cast<LONG>(wp));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case TBM_SETTIC:
        if (static_cast<LONG>(lp) < t->min || static_cast<LONG>(lp) > t->max)
            return FALSE;
        t->tics.push_back(static_cast<LONG>(lp));
        return TRUE;
    case TBM_GETTIC:
        return wp < t->tics.size() ? t->tics[wp] : -1;
    case TBM_CLEARTICS:
        t->tics.clear();
        Redraw(hwnd, wp);
        return 0;
    case TBM_GETNUMTICS: {
        if (StyleOf(hwnd) & TBS_NOTICKS)
            return 0;
        LRESULT n = 2 + static_cast<LRESULT>(t->tics.size());
        // Counts the automatic tics strictly between the ends: 0 to 100 by 10 gives 99 / 10 = 9,
        // and 11 with the two ends.
        if ((StyleOf(hwnd) & TBS_AUTOTICKS) && t->ticFreq > 0 && t->max > t->min)
            n += (t->max - t->min - 1) / t->ticFreq;
        return n;
    }
    case TBM_SETLINESIZE: {
        LONG before = t->line;
        // With 0 the arrow keys move nothing, but the parent still gets its codes.
        t->line = std::max<LONG>(0, static_cast<LONG>(lp));
        return before;
    }
    case TBM_GETLINESIZE: return t->line;
    case TBM_SETPAGESIZE: {
        LONG before = t->page;
        t->page = std::max<LONG>(0, static_cast<LONG>(lp));
        t->pageSet = true;
        return before;
    }
    case TBM_GETPAGESIZE: return t->page;
    case TBM_SETSEL:
        t->selStart = static_cast<SHORT>(LOWORD(lp));
        t->selEnd = static_cast<SHORT>(HIWORD(lp));
        Redraw(hwnd, wp);
        return 0;
    case TBM_SETSELSTART:
        t->selStart = static_cast<LONG>(lp);
        Redraw(hwnd, wp);
        return 0;
    case TBM_SETSELEND:
        t->selEnd = static_cast<LONG>(lp);
        Redraw(hwnd, wp);
        return 0;
    case TBM_GETSELSTART: return t->selStart;
    case TBM_GETSELEND: return t->selEnd;
    case TBM_CLEARSEL:
        // Equal ends mean no selection, as Paint draws the band only when the end lies above the
        // start.
        t->selStart = t->selEnd = 0;
        Redraw(hwnd, wp);
        return 0;
    case TBM_GETTHUMBRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = ThumbRect(hwnd, *t);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = LayoutOf(hwnd, *t).channel;
        return 0;
    case TBM_SETTHUMBLENGTH:
        // Stored in any case, but LayoutOf uses it only with TBS_FIXEDLENGTH. TBM_GETTHUMBLENGTH
        // therefore returns the length in use, which may differ.
        t->thumbLength = std::max(4, static_cast<int>(wp));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case TBM_GETTHUMBLENGTH: return LayoutOf(hwnd, *t).thumbAcross;

    case WM_LBUTTONDOWN:
    // Handled like a single press, so that quick clicks on the channel each page once.
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // With the capture, the moves and the release arrive even when the mouse leaves the
        // control.
        SetCapture(hwnd);
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        RECT th = ThumbRect(hwnd, *t);
        if (PtInRect(&th, pt)) {
            t->track = Trackbar::Track::Thumb;
            int centre = Vertical(hwnd) ? (th.top + th.bottom) / 2 : (th.left + th.right) / 2;
            // Kept so the thumb does not jump to the mouse: pressed at 103 with its centre at 100
            // the offset is 3, and a move to 113 puts the centre near 110.
            t->dragOffset = Along(hwnd, lp) - centre;
            PaintNow(hwnd, Paint);
            return 0;
        }
        int a = Along(hwnd, lp);
        int centre = Vertical(hwnd) ? (th.top + th.bottom) / 2 : (th.left + th.right) / 2;
        t->track = Trackbar::Track::Page;
        // The direction is fixed at the press. Later moves change only the point, so a run never
        // turns round.
        t->pageCode = a < centre ? TB_PAGEUP : TB_PAGEDOWN;
        t->pagePoint = pt;
        Step(hwnd, t, t->pageCode);
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wp == kRepeatTimer) {
            // Handling the first step may already have ended the run, before WM_LBUTTONDOWN
            // started the timer; the leftover timer is stopped here.
            if (t->track != Trackbar::Track::Page) {
                KillTimer(hwnd, kRepeatTimer);
                return 0;
            }
            // The same timer id replaces the running timer, changing from the first delay to the
            // shorter one. It goes on after the point is reached, so the thumb follows if the
            // mouse moves further along.
            SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
            if (!PageReached(hwnd, *t))
                Step(hwnd, t, t->pageCode);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (t->track == Trackbar::Track::Thumb) {
            LONG v = ValueAt(hwnd, *t, Along(hwnd, lp) - t->dragOffset);
            if (v != t->pos) {
                t->pos = v;
                PaintNow(hwnd, Paint);
            }
            // Sent for each mouse move of a drag, even when the value stays the same.
            Scroll(hwnd, *t, TB_THUMBTRACK);
        } else if (t->track == Trackbar::Track::Page) {
            t->pagePoint = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        }
        return 0;
    case WM_LBUTTONUP:
        if (t->track != Trackbar::Track::None) {
            // Comes before ReleaseCapture, whose WM_CAPTURECHANGED then finds no tracking left to
            // end.
            EndTracking(hwnd, t, true);
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // When another window takes the capture the button's release may not arrive here, so the
        // tracking ends now, with the same messages to the parent.
        if (reinterpret_cast<HWND>(lp) != hwnd)
            EndTracking(hwnd, t, true);
        return 0;
    case WM_KEYDOWN: {
        int code = -1;
        switch (wp) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; break;
        case VK_PRIOR: code = TB_PAGEUP; break;
        case VK_NEXT: code = TB_PAGEDOWN; break;
        case VK_HOME: code = TB_TOP; break;
        case VK_END: code = TB_BOTTOM; break;
        }
        // The test is for a negative value because TB_LINEUP is 0. Other keys go on to
        // DefWindowProcA.
        if (code < 0)
            break;
        Step(hwnd, t, code);
        return 0;
    }
    // A held key repeats WM_KEYDOWN but is released once, so the parent gets many step codes and
    // one TB_ENDTRACK. The keys here have to match those of WM_KEYDOWN.
    case WM_KEYUP:
        switch (wp) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            Scroll(hwnd, *t, TB_ENDTRACK);
            return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace win32::commctl
