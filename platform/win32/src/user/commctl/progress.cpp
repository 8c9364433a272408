// The progress bar: a range, a position and a step. Positions set or moved are held in the
// range; a step past the end starts again from the beginning.
#include "common.h"

#include <algorithm>

namespace win32::commctl {

namespace {

// Keeps one progress state per window and answers the bar's messages. ProgressProc looks the state
// up first, and without it a message goes to DefWindowProcA. Messages that move the position pass
// the new value through Clamp and then Moved, which paints at once if it differs; a range change
// only invalidates. Paint finds the state again from the window, draws the groove, and lays a
// chunk over it in proportion to the position.
struct Progress : State {
    int low = 0, high = 100, pos = 0, step = 10;
};

void Paint(HWND hwnd, HDC hdc)
{
    auto p = StateOf<Progress>(hwnd);
    if (!p)
        return;
    RECT c;
    GetClientRect(hwnd, &c);
    bool vertical = (StyleOf(hwnd) & PBS_VERTICAL) != 0;
    detail::ControlPaint groove;
    groove.part = detail::ControlPart::ProgressGroove;
    groove.rect = c;
    groove.horizontal = !vertical;
    DrawPart(hdc, groove);
    // An empty or inverted range stops here with just the groove, which also keeps span from being
    // zero in the divisions below.
    if (p->high <= p->low || p->pos <= p->low)
        return;
    RECT in = c;
    InflateRect(&in, -2, -2);
    int64_t span = p->high - p->low, done = p->pos - p->low;
    detail::ControlPaint chunk;
    chunk.part = detail::ControlPart::ProgressChunk;
    chunk.horizontal = !vertical;
    chunk.rect = in;
    // A vertical bar grows from the bottom: 40 of 0..100 in a height of 50 puts the top 20 above
    // the bottom.
    if (vertical)
        chunk.rect.top = in.bottom - static_cast<LONG>((in.bottom - in.top) * done / span);
    else
        chunk.rect.right = in.left + static_cast<LONG>((in.right - in.left) * done / span);
    DrawPart(hdc, chunk);
}

int Clamp(const Progress& p, int64_t v)
{
    // The upper bound is never below low, as std::clamp requires; an inverted range therefore
    // holds every position at low.
    return static_cast<int>(std::clamp<int64_t>(v, p.low, std::max(p.low, p.high)));
}

LRESULT Moved(HWND hwnd, Progress& p, int before)
{
    if (p.pos != before)
        PaintNow(hwnd, Paint);
    return before;
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    auto p = StateForMessage<Progress>(hwnd, msg);
    if (!p)
        return DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT:
        PaintMessage(hwnd, Paint);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // Packed before the fields are overwritten, and cut to 16 bits each even for the 32-bit
        // message.
        LRESULT before = MAKELONG(static_cast<WORD>(p->low), static_cast<WORD>(p->high));
        if (msg == PBM_SETRANGE) {
            p->low = LOWORD(lp);
            p->high = HIWORD(lp);
        } else {
            p->low = static_cast<int>(wp);
            p->high = static_cast<int>(lp);
        }
        p->pos = Clamp(*p, p->pos);
        InvalidateRect(hwnd, nullptr, TRUE);
        return before;
    }
    case PBM_GETRANGE:
        if (lp) {
            auto* r = reinterpret_cast<PBRANGE*>(lp);
            r->iLow = p->low;
            r->iHigh = p->high;
        }
        return wp ? p->low : p->high;
    case PBM_SETPOS: {
        int before = p->pos;
        p->pos = Clamp(*p, static_cast<int>(wp));
        return Moved(hwnd, *p, before);
    }
    case PBM_DELTAPOS: {
        int before = p->pos;
        p->pos = Clamp(*p, int64_t(p->pos) + static_cast<int>(wp));
        return Moved(hwnd, *p, before);
    }
    case PBM_SETSTEP: {
        int before = p->step;
        p->step = static_cast<int>(wp);
        return before;
    }
    case PBM_STEPIT: {
        int before = p->pos;
        int64_t next = int64_t(p->pos) + p->step;
        // With 0..100, 95 plus 10 gives 105 and wraps to 5; 5 minus 10 wraps to 95. Landing
        // exactly on an end stays there.
        if (next > p->high)
            next = p->low + (next - p->high);
        else if (next < p->low)
            next = p->high - (p->low - next);
        p->pos = Clamp(*p, next);
        return Moved(hwnd, *p, before);
    }
    case PBM_GETPOS:
        return p->pos;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace win32::commctl
