// Window geometry that drawing needs: system metrics, non-client sizes from the styles, client
// and window rectangles, coordinate conversion, visible regions; rectangle helpers and system
// colours.
#include "gdi.h"

#include <win32/winerror.h>
#include <win32x/windows.h>

#include <algorithm>
#include <mutex>

namespace win32::gdi {
namespace {

// Places windows in one shared coordinate system, the client area of their top-level window, and
// derives sizes, screen positions and visible regions from that. WindowGeometry walks up the
// parent chain, adding at each level the insets NonClientInsets computes from the styles and
// GetSystemMetrics. ClientOrigin then adds the top-level window's stored screen rectangle, and the
// screen conversions build on it. The system colours and their cached brushes are separate state
// under one lock. The rectangle helpers at the end work on plain RECT values and touch no window.
struct Styles {
    DWORD style = 0;
    DWORD exStyle = 0;
    bool menu = false;
};

// A WS_CHILD window is never counted as having a menu, so no menu bar height gets into its insets.
Styles StylesOf(HWND hwnd) {
    Styles s;
    s.style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
    s.exStyle = DWORD(GetWindowLongA(hwnd, GWL_EXSTYLE));
    s.menu = !(s.style & WS_CHILD) && win32::detail::GetWindowMenuState(hwnd) != nullptr;
    return s;
}

}  // namespace

// Returns four border widths, not a rectangle. Example: WS_OVERLAPPEDWINDOW with a menu gives a
// frame of 4 on each side, and the top grows by 19 for the caption and 19 for the menu, so the
// result is {4, 42, 4, 4}.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu) {
    int frame = 0;
    const bool dlgFrame = (exStyle & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_THICKFRAME));
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a captioned sizeable window passes this
    // test, while WS_DLGFRAME without WS_BORDER cancels the thick frame.
    const bool thickFrame = (style & WS_THICKFRAME) && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
    // An overlapped window, neither child nor popup, gets at least the thin border even without
    // WS_BORDER.
    const bool thinFrame = (style & WS_BORDER) || !(style & (WS_CHILD | WS_POPUP));
    // The order decides when several frames apply: a sizeable window with WS_EX_DLGMODALFRAME gets
    // 4, not 3. One horizontal metric serves all four sides, which holds as long as the CX and CY
    // frame metrics stay equal.
    if (thickFrame) frame = GetSystemMetrics(SM_CXFRAME);
    else if (dlgFrame) frame = GetSystemMetrics(SM_CXDLGFRAME);
    else if (thinFrame) frame = GetSystemMetrics(SM_CXBORDER);
    RECT r{frame, frame, frame, frame};
    // Both bits must be set; testing for a nonzero result would give a caption to a window that
    // has just WS_BORDER.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (menu) r.top += GetSystemMetrics(SM_CYMENU);
    int edge = 0;
    if (exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
    r.left += edge;
    r.top += edge;
    r.right += edge;
    r.bottom += edge;
    if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

// Shrinks a window rectangle by its insets. The size stops at zero when the insets are larger than
// the window: a height of 20 with insets of 23 and 4 gives a client height of 0, not -7.
static QRect ClientOf(const QRect& window, const RECT& in) {
    return QRect(window.left() + in.left, window.top() + in.top, std::max(0, window.width() - in.left - in.right),
                 std::max(0, window.height() - in.top - in.bottom));
}

// Yields both rectangles relative to the client origin of the top-level window, which is returned
// in `top`. Example: a child at (10, 20) with a 1 pixel border has its client at (11, 21), so a
// grandchild stored at (5, 5) lands at (16, 26). The outputs count only when the result is true.
bool WindowGeometry(HWND hwnd, HWND& top, QRect& window, QRect& client) {
    RECT rc{};
    if (!hwnd || !IsWindow(hwnd) || !win32::detail::GetWindowRectState(hwnd, rc)) return false;
    Styles s = StylesOf(hwnd);
    RECT in = NonClientInsets(s.style, s.exStyle, s.menu);
    QRect w(rc.left, rc.top, std::max(0, int(rc.right - rc.left)), std::max(0, int(rc.bottom - rc.top)));
    if (!(s.style & WS_CHILD)) {
        top = hwnd;
        // Starting at minus the insets puts the client area at (0, 0): insets of 4 and 23 place
        // the window at (-4, -23).
        window = QRect(-in.left, -in.top, w.width(), w.height());
        client = ClientOf(window, in);
        return true;
    }
    HWND parent = GetParent(hwnd);
    QRect pw, pc;
    // Bounds the recursion, so a parent chain that is cyclic or far too deep ends in false rather
    // than in a stack overflow. It is kept per thread so that parallel calls do not add up, and is
    // lowered before the result is checked so that a failure leaves it balanced.
    static thread_local int depth = 0;
    if (!parent || depth > 64) return false;
    ++depth;
    bool ok = WindowGeometry(parent, top, pw, pc);
    --depth;
    if (!ok) return false;
    // A child's stored rectangle is relative to its parent's client area, hence the shift by the
    // parent's client corner.
    window = w.translated(pc.topLeft());
    client = ClientOf(window, in);
    return true;
}

// The result is in the coordinates of WindowGeometry, relative to the top-level client origin. It
// is empty for a window that is hidden or has no geometry. Other top-level windows are not
// subtracted.
QRegion VisibleRegion(HWND hwnd, bool wholeWindow) {
    HWND top;
    QRect w, c;
    if (!WindowGeometry(hwnd, top, w, c) || !IsWindowVisible(hwnd)) return QRegion();
    QRegion rgn(wholeWindow ? w : c);
    if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CLIPCHILDREN) {
        for (HWND ch = FindWindowExA(hwnd, nullptr, nullptr, nullptr); ch; ch = FindWindowExA(hwnd, ch, nullptr, nullptr)) {
            HWND t2;
            QRect cw, cc;
            // The child's whole window rectangle is cut out, frame included, since the child draws
            // that too.
            if (IsWindowVisible(ch) && WindowGeometry(ch, t2, cw, cc)) rgn -= QRegion(cw);
        }
    }
    // Climbs to the top-level window: each step clips to the parent's client area and, if the
    // window at that level has WS_CLIPSIBLINGS, cuts out its siblings. An ancestor's siblings can
    // therefore cover the window as well.
    for (HWND x = hwnd; x && (GetWindowLongA(x, GWL_STYLE) & WS_CHILD);) {
        HWND parent = GetParent(x);
        if (!parent) break;
        HWND t2;
        QRect pw, pc;
        if (!WindowGeometry(parent, t2, pw, pc)) return QRegion();
        rgn &= QRegion(pc);
        if (GetWindowLongA(x, GWL_STYLE) & WS_CLIPSIBLINGS) {
            // Siblings made earlier lie above.
            for (HWND sib = FindWindowExA(parent, nullptr, nullptr, nullptr); sib && sib != x;
                 sib = FindWindowExA(parent, sib, nullptr, nullptr)) {
                QRect sw, sc;
                if (IsWindowVisible(sib) && WindowGeometry(sib, t2, sw, sc)) rgn -= QRegion(sw);
            }
        }
        x = parent;
    }
    return rgn;
}

// ---- system colours ----

namespace {

// Guards both arrays below. It is not recursive, so code holding it must read g_colors directly
// and not through SysColor. GetSysColorBrush takes the object table's lock while holding this one;
// taking them in the opposite order could deadlock.
std::mutex g_colorLock;
// Indexed by the COLOR_ constants, 0 to 30. The bounds checks repeat the 31, so they must change
// together with the array sizes.
COLORREF g_colors[31] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};
HBRUSH g_brushes[31] = {};

}  // namespace

// An index out of range gives 0, which a caller cannot tell from black.
COLORREF SysColor(int index) {
    if (index < 0 || index >= 31) return 0;
    std::lock_guard<std::mutex> g(g_colorLock);
    return g_colors[index];
}

}  // namespace win32::gdi

using namespace win32::gdi;

WIN32_API DWORD WINAPI GetSysColor(int nIndex) { return SysColor(nIndex); }

WIN32_API HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    if (nIndex < 0 || nIndex >= 31) return nullptr;
    std::lock_guard<std::mutex> g(g_colorLock);
    if (!g_brushes[nIndex]) {
        g_brushes[nIndex] = CreateSolidBrush(g_colors[nIndex]);
        // The stock mark makes DeleteObject succeed without removing the brush, so the cached
        // handle stays valid after a caller deletes it.
        if (auto b = FindObject(g_brushes[nIndex])) b->stock = true;
    }
    return g_brushes[nIndex];
}

// Changes colours of this process's machine view; brushes of GetSysColorBrush follow.
WIN32_API BOOL WINAPI SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
    // A count of zero is accepted even with null arrays and changes nothing.
    if (cElements < 0 || (cElements && (!lpaElements || !lpaRgbValues))) return FALSE;
    std::lock_guard<std::mutex> g(g_colorLock);
    for (int i = 0; i < cElements; ++i) {
        int k = lpaElements[i];
        // Unknown indices are skipped; the remaining ones still take effect and the call reports
        // success.
        if (k < 0 || k >= 31) continue;
        g_colors[k] = lpaRgbValues[i] & 0xFFFFFF;
        // The brush object is changed in place, so handles given out earlier keep working and take
        // the new colour.
        if (g_brushes[k])
            if (auto b = Find<Brush>(g_brushes[k], Kind::Brush)) b->color = g_colors[k];
    }
    return TRUE;
}

// Screen sizes follow the display model; the other metrics are constants, and an index not listed
// gives 0. NonClientInsets reads its sizes here, so a changed frame or caption value moves every
// client area.
WIN32_API int WINAPI GetSystemMetrics(int nIndex) {
    // DisplayModel returns a copy; binding it to a const reference keeps that copy alive until the
    // function ends.
    const Display& d = DisplayModel();
    switch (nIndex) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return nIndex == SM_CXMAXIMIZED ? d.width + 8 : d.width;
    case SM_CYSCREEN: return d.height;
    // With a height of 768 this gives 721, and SM_CYMAXIMIZED gives 748.
    case SM_CYFULLSCREEN: return d.height - 19 - 28;
    case SM_CYMAXIMIZED: return d.height - 28 + 8;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: case SM_CYVTHUMB: case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CMONITORS: return 1;
    default: return 0;
    }
}

WIN32_API BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!lpRect) return FALSE;
    // Scroll bars are masked out because this call does not account for them, so a caller has to
    // add their size itself. Example: {0, 0, 640, 480} for WS_OVERLAPPEDWINDOW with a menu becomes
    // {-4, -42, 644, 484}.
    RECT in = NonClientInsets(dwStyle & ~(WS_VSCROLL | WS_HSCROLL), dwExStyle, bMenu != FALSE);
    lpRect->left -= in.left;
    lpRect->top -= in.top;
    lpRect->right += in.right;
    lpRect->bottom += in.bottom;
    return TRUE;
}

WIN32_API BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

// The screen position of a window's client origin.
static bool ClientOrigin(HWND hwnd, POINT& origin) {
    HWND top;
    QRect w, c;
    RECT rc{};
    // The order matters: `top` has a value only after WindowGeometry has succeeded.
    if (!WindowGeometry(hwnd, top, w, c) || !win32::detail::GetWindowRectState(top, rc)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The top-level window's rectangle is in screen coordinates; its window rectangle starts at
    // `-insets` in its client coordinates.
    HWND t2;
    QRect tw, tc;
    WindowGeometry(top, t2, tw, tc);
    // Example: a top-level window at (100, 100) with insets of 4 and 23, and a child client at
    // (10, 20), give 100 + 4 + 10 = 114 and 100 + 23 + 20 = 143.
    origin = POINT{rc.left - tw.left() + c.left(), rc.top - tw.top() + c.top()};
    return true;
}

// WindowGeometry for a call that fills lpRect; false (ERROR_INVALID_WINDOW_HANDLE) without one.
static bool GeometryFor(HWND hWnd, LPRECT lpRect, QRect& w, QRect& c) {
    HWND top;
    // A null lpRect is reported with the same error code as a bad window.
    if (lpRect && WindowGeometry(hWnd, top, w, c)) return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

WIN32_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    QRect w, c;
    if (!GeometryFor(hWnd, lpRect, w, c)) return FALSE;
    *lpRect = RECT{0, 0, c.width(), c.height()};
    return TRUE;
}

WIN32_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    QRect w, c;
    if (!GeometryFor(hWnd, lpRect, w, c)) return FALSE;
    POINT o;
    // For a top-level window at x = 100 with an inset of 4, the client origin is 104 and the
    // offset 4, which leads back to 100.
    ClientOrigin(hWnd, o);
    // Screen position of the window rectangle = client origin - (client - window) offset.
    LONG left = o.x - (c.left() - w.left()), topY = o.y - (c.top() - w.top());
    *lpRect = RECT{left, topY, left + w.width(), topY + w.height()};
    return TRUE;
}

WIN32_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    POINT o;
    if (!lpPoint || !ClientOrigin(hWnd, o)) return FALSE;
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

WIN32_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    POINT o;
    if (!lpPoint || !ClientOrigin(hWnd, o)) return FALSE;
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

WIN32_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    POINT from{0, 0}, to{0, 0};
    // A null handle or the desktop window stands for the screen, whose origin stays (0, 0).
    if (hWndFrom && hWndFrom != GetDesktopWindow() && !ClientOrigin(hWndFrom, from)) return 0;
    if (hWndTo && hWndTo != GetDesktopWindow() && !ClientOrigin(hWndTo, to)) return 0;
    LONG dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // A shift of (0, 0) also returns 0, so the error code is cleared to let a caller tell it from
    // a failure.
    SetLastError(0);
    // The low word is dx, the high word dy. The 16-bit casts keep a negative dx from spilling into
    // the high word: dx = 10 and dy = -3 give 0xFFFD000A.
    return int(uint32_t(uint16_t(dx)) | uint32_t(uint16_t(dy)) << 16);
}

// ---- rectangles ----

WIN32_API BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom) {
    if (!lprc) return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}
WIN32_API BOOL WINAPI SetRectEmpty(LPRECT lprc) { return SetRect(lprc, 0, 0, 0, 0); }
WIN32_API BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc) {
    if (!lprcDst || !lprcSrc) return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}
WIN32_API BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy) {
    if (!lprc) return FALSE;
    lprc->left += dx;
    lprc->right += dx;
    lprc->top += dy;
    lprc->bottom += dy;
    return TRUE;
}
// Negative amounts shrink, and nothing stops the edges from crossing: {0, 0, 10, 10} by -6 becomes
// {6, 6, 4, 4}, which IsRectEmpty reports as empty.
WIN32_API BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy) {
    if (!lprc) return FALSE;
    lprc->left -= dx;
    lprc->right += dx;
    lprc->top -= dy;
    lprc->bottom += dy;
    return TRUE;
}
WIN32_API BOOL WINAPI IsRectEmpty(const RECT* lprc) {
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}
WIN32_API BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b) return FALSE;
    // Built in a local first, so the destination may be one of the sources. Rectangles that merely
    // touch do not intersect: {0, 0, 10, 10} and {10, 0, 20, 10} have left and right both 10.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}
WIN32_API BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* a, const RECT* b) {
    if (!lprcDst || !a || !b) return FALSE;
    // An empty source is left out, so its coordinates cannot stretch the union.
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *lprcDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (ea) *lprcDst = *b;
    else if (eb) *lprcDst = *a;
    else
        *lprcDst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                        std::max(a->bottom, b->bottom)};
    return TRUE;
}
// The right and bottom edges lie outside: {0, 0, 10, 10} contains (9, 9) but not (10, 9).
WIN32_API BOOL WINAPI PtInRect(const RECT* lprc, POINT pt) {
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}
// Compares coordinates, so two empty rectangles at different places are unequal.
WIN32_API BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
