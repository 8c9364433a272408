// Update regions and painting: InvalidateRect and its relatives keep a region a window (client
// coordinates) on top of the queue's paint mark; BeginPaint hands it out as the DC's clip,
// erases with WM_ERASEBKGND and validates.
#include "gdi.h"
#include "paint.h"

#include <win32/processthreadsapi.h>
#include <win32/winerror.h>
#include <win32x/surface.h>
#include <win32x/windows.h>

#include <map>
#include <mutex>

namespace win32::gdi {
namespace {

// Keeps what has to be repainted in two places that must agree: the window's paint mark in the
// queue and a region in g_updates. Invalidate adds to the region and sets the mark, Validate
// subtracts and clears the mark once nothing is left, and CurrentUpdate reconciles the two, with
// the mark deciding. BeginPaint takes the region, clears both and passes it to the device context;
// UpdateTree sends WM_PAINT directly.
struct Update {
    QRegion rgn;
    bool erase = false;
};

// Guards g_updates and is not recursive. It must not be held while a message is sent, because the
// handler may call InvalidateRect, which takes it again.
std::mutex g_lock;
std::map<HWND, Update> g_updates;

QRect ClientRectOf(HWND hwnd) {
    RECT rc{};
    if (!GetClientRect(hwnd, &rc)) return QRect();
    return QRect(0, 0, rc.right, rc.bottom);
}

// The window's update region. A paint mark set elsewhere (showing a window) without a region
// here means the whole client area, to be erased.
Update CurrentUpdate(HWND hwnd) {
    const bool marked = win32::detail::WindowNeedsPaint(hwnd);
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_updates.find(hwnd);
    if (!marked) {
        // A region without a mark is left over from painting already settled elsewhere, so it is
        // dropped.
        if (it != g_updates.end()) g_updates.erase(it);
        return Update{};
    }
    if (it == g_updates.end() || it->second.rgn.isEmpty()) return Update{QRegion(ClientRectOf(hwnd)), true};
    return it->second;
}

// Adds `area`, or the whole client area when null, and passes it on to the visible children.
// `area` is in the window's own client coordinates.
void Invalidate(HWND hwnd, const QRegion* area, bool erase, bool allChildren, bool noChildren) {
    QRect client = ClientRectOf(hwnd);
    QRegion add = area ? (*area & QRegion(client)) : QRegion(client);
    if (!add.isEmpty()) {
        const bool marked = win32::detail::WindowNeedsPaint(hwnd);
        {
            std::lock_guard<std::mutex> g(g_lock);
            Update& u = g_updates[hwnd];
            // Without a mark the stored region is stale; merging into it would repaint areas that
            // are already valid.
            if (!marked) u = Update{};
            u.rgn |= add;
            // Once requested, erasing stays requested: a later call without it does not cancel it
            // before the next paint.
            u.erase = u.erase || erase;
        }
        win32::detail::InvalidateWindowPaint(hwnd);
    }
    if (noChildren) return;
    // A WS_CLIPCHILDREN window does not draw over its children, so they are left alone unless the
    // caller asks for all of them.
    if (!allChildren && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CLIPCHILDREN)) return;
    HWND top;
    QRect pw, pc;
    if (!WindowGeometry(hwnd, top, pw, pc)) return;
    for (HWND ch = FindWindowExA(hwnd, nullptr, nullptr, nullptr); ch; ch = FindWindowExA(hwnd, ch, nullptr, nullptr)) {
        QRect cw, cc;
        if (!IsWindowVisible(ch) || !WindowGeometry(ch, top, cw, cc)) continue;
        // The parent's region in the child's client coordinates.
        QRegion part = (area ? *area : QRegion(client)).translated(pc.topLeft() - cc.topLeft());
        // Example: with the parent's client at (0, 0) and the child's at (10, 20), parent point
        // (15, 25) becomes (5, 5). The child clips the region to its own client area, so one lying
        // outside gets no mark.
        Invalidate(ch, &part, erase, allChildren, false);
    }
}

void Validate(HWND hwnd, const QRegion* area) {
    bool empty;
    {
        std::lock_guard<std::mutex> g(g_lock);
        auto it = g_updates.find(hwnd);
        if (!area) {
            if (it != g_updates.end()) g_updates.erase(it);
            empty = true;
        } else {
            // A marked window without a stored region counts as wholly invalid, so validating a
            // part of it leaves the rest to be painted.
            QRegion rest = it != g_updates.end() && !it->second.rgn.isEmpty() ? it->second.rgn : QRegion(ClientRectOf(hwnd));
            rest -= *area;
            empty = rest.isEmpty();
            if (empty) {
                if (it != g_updates.end()) g_updates.erase(it);
            } else {
                g_updates[hwnd].rgn = rest;
            }
        }
    }
    // The mark goes only when nothing is left, otherwise the remaining region would never get its
    // WM_PAINT.
    if (empty) win32::detail::ValidateWindowPaint(hwnd);
}

QRegion RegionOf(const RECT* r) {
    // The -1 turns the exclusive edges of a RECT into the inclusive corner QRect expects.
    return QRegion(QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)));
}

bool OwnThread(HWND hwnd) { return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId(); }

// Paints the parent before its children, so that they end up on top. Windows of other threads are
// skipped, but their children are still visited.
void UpdateTree(HWND hwnd) {
    if (win32::detail::WindowNeedsPaint(hwnd) && OwnThread(hwnd)) SendMessageA(hwnd, WM_PAINT, 0, 0);
    for (HWND ch = FindWindowExA(hwnd, nullptr, nullptr, nullptr); ch; ch = FindWindowExA(hwnd, ch, nullptr, nullptr))
        UpdateTree(ch);
}

}  // namespace

LRESULT DefaultEraseBackground(HWND hwnd, HDC hdc) {
    WNDCLASSEXA cls{};
    // Returning 0 without a class brush tells BeginPaint that nothing was erased, and it then sets
    // fErase.
    if (!win32::detail::GetWindowClassState(hwnd, cls) || !cls.hbrBackground) return 0;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    // The client rectangle in the DC's logical units.
    POINT pts[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    DPtoLP(hdc, pts, 2);
    RECT fill{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return FillRect(hdc, &fill, cls.hbrBackground) ? 1 : 0;
}

// Drops the region along with the surface, so that a later window with the same handle value does
// not inherit it.
void ForgetWindow(HWND hwnd) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        g_updates.erase(hwnd);
    }
    win32::detail::DropSurface(hwnd);
}

void DefaultPaint(HWND hwnd) {
    PAINTSTRUCT ps{};
    // The pair draws nothing, but BeginPaint validates the window. If it fails, the mark is
    // cleared directly so that it does not stay set.
    if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
    else win32::detail::ValidateWindowPaint(hwnd);
}

}  // namespace win32::gdi

using namespace win32::gdi;

WIN32_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    if (!hWnd) return TRUE;  // the whole screen: no window of this process keeps a region for it
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QRegion area;
    if (lpRect) area = RegionOf(lpRect);
    Invalidate(hWnd, lpRect ? &area : nullptr, bErase != FALSE, false, false);
    return TRUE;
}

WIN32_API BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    if (!IsWindow(hWnd)) return FALSE;
    auto r = hRgn ? Find<Region>(hRgn, Kind::Region) : nullptr;
    Invalidate(hWnd, r ? &r->rgn : nullptr, bErase != FALSE, false, false);
    return TRUE;
}

WIN32_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
    if (!hWnd || !IsWindow(hWnd)) return FALSE;
    QRegion area;
    if (lpRect) area = RegionOf(lpRect);
    Validate(hWnd, lpRect ? &area : nullptr);
    return TRUE;
}

// Reports the bounds of the update region without validating it; the window still gets its
// WM_PAINT.
WIN32_API BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
    if (!IsWindow(hWnd)) return FALSE;
    Update u = CurrentUpdate(hWnd);
    QRect b = u.rgn.boundingRect();
    if (lpRect) *lpRect = u.rgn.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    if (bErase && u.erase && !u.rgn.isEmpty()) {
        HDC hdc = NewWindowDC(hWnd, false);
        if (auto dc = FindDC(hdc)) dc->paintRegion = u.rgn;
        SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        DropDC(hdc);
        std::lock_guard<std::mutex> g(g_lock);
        // Turns erasing off so that BeginPaint does not repeat it. A window that was marked
        // without a region has no entry yet and gets one here, or CurrentUpdate would again report
        // the whole area as still to be erased.
        auto it = g_updates.find(hWnd);
        if (it != g_updates.end()) it->second.erase = false;
        else g_updates[hWnd] = Update{u.rgn, false};
    }
    return !u.rgn.isEmpty();
}

WIN32_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    if (!lpPaint || !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Update u = CurrentUpdate(hWnd);
    {
        std::lock_guard<std::mutex> g(g_lock);
        // Region and mark are cleared before WM_ERASEBKGND is sent, so an invalidation made during
        // painting is kept for the next WM_PAINT.
        g_updates.erase(hWnd);
    }
    win32::detail::ValidateWindowPaint(hWnd);
    HDC hdc = NewWindowDC(hWnd, false);
    auto dc = FindDC(hdc);
    dc->paintRegion = u.rgn;
    *lpPaint = PAINTSTRUCT{};
    lpPaint->hdc = hdc;
    QRect b = u.rgn.boundingRect();
    lpPaint->rcPaint = u.rgn.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    lpPaint->fErase = FALSE;
    // fErase becomes TRUE when the handler returns 0, which leaves the erasing to the caller.
    if (u.erase && !u.rgn.isEmpty())
        lpPaint->fErase = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

WIN32_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    if (!lpPaint) return FALSE;
    // Only the device context is released; validation already took place in BeginPaint.
    DropDC(lpPaint->hdc);
    return TRUE;
}

WIN32_API BOOL WINAPI UpdateWindow(HWND hWnd) {
    if (!IsWindow(hWnd)) return FALSE;
    UpdateTree(hWnd);
    win32::detail::UpdateFormNow(hWnd);
    return TRUE;
}

WIN32_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
    if (!hWnd || !IsWindow(hWnd)) return FALSE;
    QRegion area;
    const QRegion* which = nullptr;
    // A region handle takes precedence over the rectangle; with neither, the whole client area is
    // meant.
    if (hrgnUpdate) {
        if (auto r = Find<Region>(hrgnUpdate, Kind::Region)) area = r->rgn, which = &area;
    } else if (lprcUpdate) {
        area = RegionOf(lprcUpdate);
        which = &area;
    }
    // Invalidating wins when both flags are set.
    if (flags & RDW_INVALIDATE)
        Invalidate(hWnd, which, (flags & RDW_ERASE) != 0, (flags & RDW_ALLCHILDREN) != 0, (flags & RDW_NOCHILDREN) != 0);
    else if (flags & RDW_VALIDATE)
        Validate(hWnd, which);
    // Either flag paints the window and its children at once, so RDW_ERASENOW also sends WM_PAINT.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hWnd);
    return TRUE;
}
