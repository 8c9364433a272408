// Windows on screen as the layer keeps them: placement and size limits, the non-client area,
// hit tests, the default procedure's part for mouse, keyboard and system commands, the modal loop,
// cursors and the end of the session.
#include "menu.h"
#include "user.h"

#include <win32x/input.h>
#include <win32x/surface.h>
#include <win32x/windows.h>

#include <algorithm>

namespace win32::user {
namespace {

// The layer's metrics of the non-client area (pixels).
constexpr int kSizingFrame = 4;
constexpr int kFixedFrame = 3;
constexpr int kBorder = 1;
constexpr int kCaption = 19;
constexpr int kSmallCaption = 15;
constexpr int kClientEdge = 2;
constexpr int kStaticEdge = 1;
// The smallest size a captioned or sizable window may be given.
constexpr int kMinTrackX = 112;
constexpr int kMinTrackY = 27;

DWORD StyleOf(const std::shared_ptr<LocalWindow>& w, DWORD* exStyle = nullptr)
{
    std::lock_guard<std::mutex> guard(WindowsLock());
    if (exStyle)
        *exStyle = w->exStyle;
    return w->style;
}

RECT RectOf(const std::shared_ptr<LocalWindow>& w)
{
    std::lock_guard<std::mutex> guard(WindowsLock());
    return w->rect;
}

RECT InsetsOf(const std::shared_ptr<LocalWindow>& w)
{
    std::lock_guard<std::mutex> guard(WindowsLock());
    return InsetsFor(w->style, w->exStyle, !(w->style & WS_CHILD) && w->menu);
}

RECT Deflate(RECT r, const RECT& in)
{
    r.left += in.left;
    r.top += in.top;
    r.right -= in.right;
    r.bottom -= in.bottom;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

bool Holds(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The window rectangle in screen coordinates.
RECT ScreenRectOf(const std::shared_ptr<LocalWindow>& w)
{
    RECT r = RectOf(w);
    uint32_t parent;
    DWORD style;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        parent = w->parent;
        style = w->style;
    }
    if (!(style & WS_CHILD) || !parent)
        return r;
    auto p = FindLocal(parent);
    if (!p)
        return r;
    RECT pc = Deflate(ScreenRectOf(p), InsetsOf(p));
    return RECT{r.left + pc.left, r.top + pc.top, r.right + pc.left, r.bottom + pc.top};
}

bool Visible(const std::shared_ptr<LocalWindow>& w)
{
    return (StyleOf(w) & WS_VISIBLE) != 0;
}

// The deepest visible window of w's subtree holding p, w itself when no child does.
std::shared_ptr<LocalWindow> DeepestAt(const std::shared_ptr<LocalWindow>& w, POINT p)
{
    auto kids = ChildrenOf(w->handle);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto& c = *it;
        if (!Visible(c) || !Holds(ScreenRectOf(c), p))
            continue;
        if (StyleOf(c) & WS_DISABLED)
            return w;  // a disabled child's input goes to its parent
        return DeepestAt(c, p);
    }
    return w;
}

// The window below w at p for a hit test that answered HTTRANSPARENT: an older sibling holding
// p (its deepest window), else the parent.
std::shared_ptr<LocalWindow> BelowAt(const std::shared_ptr<LocalWindow>& w, POINT p)
{
    uint32_t parent;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        parent = (w->style & WS_CHILD) ? w->parent : 0;
    }
    auto up = FindLocal(parent);
    if (!up)
        return nullptr;
    auto kids = ChildrenOf(parent);
    auto self = std::find(kids.begin(), kids.end(), w);
    for (auto it = std::make_reverse_iterator(self); it != kids.rend(); ++it)
        if (Visible(*it) && !(StyleOf(*it) & WS_DISABLED) && Holds(ScreenRectOf(*it), p))
            return DeepestAt(*it, p);
    return up;
}

LRESULT DefaultHitTest(const std::shared_ptr<LocalWindow>& w, POINT p)
{
    RECT wr = ScreenRectOf(w);
    if (!Holds(wr, p))
        return HTNOWHERE;
    DWORD ex;
    DWORD style = StyleOf(w, &ex);
    RECT in = InsetsOf(w);
    RECT client = Deflate(wr, in);
    if (Holds(client, p))
        return HTCLIENT;
    int frame = (style & WS_THICKFRAME) ? kSizingFrame : 0;
    if (frame) {
        bool left = p.x < wr.left + frame, right = p.x >= wr.right - frame;
        bool top = p.y < wr.top + frame, bottom = p.y >= wr.bottom - frame;
        if (top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int edge = in.left - ((ex & WS_EX_CLIENTEDGE) ? kClientEdge : 0) - ((ex & WS_EX_STATICEDGE) ? kStaticEdge : 0);
        int captionTop = wr.top + edge;
        int captionHeight = (ex & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
        if (p.y >= captionTop && p.y < captionTop + captionHeight) {
            if ((style & WS_SYSMENU) && p.x >= wr.right - edge - captionHeight)
                return HTCLOSE;
            if ((style & WS_SYSMENU) && p.x < wr.left + edge + captionHeight)
                return HTSYSMENU;
            return HTCAPTION;
        }
    }
    if (!(style & WS_CHILD) && w->menu && p.y >= client.top - GetSystemMetrics(SM_CYMENU) && p.y < client.top &&
        p.x >= client.left && p.x < client.right)
        return HTMENU;
    return HTBORDER;
}

// Cursors of LoadCursor(NULL, IDC_...): one object per shape, the handle its address.
struct CursorShape {
    int id;
};
CursorShape g_shapes[] = {{32512}, {32513}, {32514}, {32515}, {32516}, {32642}, {32643},
                          {32644}, {32645}, {32646}, {32648}, {32649}, {32650}, {32651}};

HCURSOR CursorFor(int id)
{
    for (auto& s : g_shapes)
        if (s.id == id)
            return reinterpret_cast<HCURSOR>(&s);
    return nullptr;
}

std::atomic<HCURSOR> g_cursor{nullptr};

bool SetCursorFromHit(HWND target, LRESULT hit)
{
    if (hit == HTCLIENT) {
        WNDCLASSEXA cls{};
        if (detail::GetWindowClassState(target, cls) && cls.hCursor) {
            SetCursor(cls.hCursor);
            return true;
        }
        return false;
    }
    int id = 32512;
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: id = 32644; break;
    case HTTOP:
    case HTBOTTOM: id = 32645; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: id = 32642; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: id = 32643; break;
    default: break;
    }
    SetCursor(CursorFor(id));
    return true;
}

// The keyboard's way into the menu bar: Alt let go with no key between, F10 let go.
thread_local bool t_altAlone = false;
thread_local bool t_f10 = false;

uint32_t ParentOf(const std::shared_ptr<LocalWindow>& w)
{
    std::lock_guard<std::mutex> guard(WindowsLock());
    return (w->style & WS_CHILD) ? w->parent : 0;
}

}  // namespace

RECT InsetsFor(DWORD style, DWORD exStyle, bool hasMenu)
{
    int edge = 0;
    if (style & WS_THICKFRAME)
        edge = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        edge = kFixedFrame;
    else if (style & WS_BORDER)
        edge = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += kClientEdge;
    if (exStyle & WS_EX_STATICEDGE)
        edge += kStaticEdge;
    RECT in{edge, edge, edge, edge};
    if ((style & WS_CAPTION) == WS_CAPTION)
        in.top += (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
    if (hasMenu)
        in.top += GetSystemMetrics(SM_CYMENU);
    return in;
}

RECT DefaultWindowRect(int n)
{
    RECT screen{0, 0, 1024, 768};
    if (auto* backend = detail::GetWindowBackend())
        screen = backend->screenRect();
    int w = (screen.right - screen.left) * 3 / 4;
    int h = (screen.bottom - screen.top) * 3 / 4;
    int step = kCaption + kSizingFrame;
    int x = screen.left + step * (n % 8);
    int y = screen.top + step * (n % 8);
    return RECT{x, y, x + w, y + h};
}

MINMAXINFO AskMinMax(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    RECT screen{0, 0, 1024, 768};
    if (auto* backend = detail::GetWindowBackend())
        screen = backend->screenRect();
    MINMAXINFO mm{};
    DWORD style = w ? StyleOf(w) : 0;
    RECT in = w ? InsetsOf(w) : RECT{};
    int sw = screen.right - screen.left, sh = screen.bottom - screen.top;
    mm.ptMaxSize = POINT{sw + 2 * in.left, sh + 2 * in.left};
    mm.ptMaxPosition = POINT{screen.left - in.left, screen.top - in.left};
    bool framed = (style & WS_THICKFRAME) || (style & WS_CAPTION) == WS_CAPTION;
    mm.ptMinTrackSize = framed ? POINT{kMinTrackX, kMinTrackY} : POINT{0, 0};
    mm.ptMaxTrackSize = POINT{std::max(32767, sw + 2 * in.left), std::max(32767, sh + 2 * in.left)};
    if (w)
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    if (w)
        if (auto* backend = FormBackend(w))
            backend->setFormLimits(hwnd, mm.ptMinTrackSize, mm.ptMaxTrackSize);
    return mm;
}

bool DefaultScreenProcessing(const std::shared_ptr<LocalWindow>& w, UINT msg, WPARAM wParam, LPARAM lParam,
                             LRESULT& result)
{
    HWND hwnd = ToHwnd(w->handle);
    result = 0;
    switch (msg) {
    case WM_GETMINMAXINFO:
        return true;  // the sender filled in the defaults
    case WM_NCCALCSIZE: {
        RECT in = InsetsOf(w);
        if (wParam && lParam) {
            auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
            p->rgrc[0] = Deflate(p->rgrc[0], in);
        } else if (lParam) {
            auto* r = reinterpret_cast<RECT*>(lParam);
            *r = Deflate(*r, in);
        }
        return true;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return true;
        RECT client = Deflate(RectOf(w), InsetsOf(w));
        if (!(wp->flags & SWP_NOMOVE))
            SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
        if (!(wp->flags & SWP_NOSIZE)) {
            int state;
            {
                std::lock_guard<std::mutex> guard(WindowsLock());
                state = w->showState;
            }
            WPARAM kind = state == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED : state == SW_SHOWMINIMIZED ? SIZE_MINIMIZED : SIZE_RESTORED;
            SendMessageA(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
        }
        return true;
    }
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: {
            WNDCLASSEXA cls{};
            if (!(detail::GetWindowClassState(hwnd, cls) && (cls.style & CS_NOCLOSE)))
                SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        }
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_KEYMENU: TrackMenuBarWithKey(hwnd, static_cast<UINT>(lParam)); break;
        default: break;
        }
        return true;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        // Unhandled, they go up to the parent.
        if (uint32_t parent = ParentOf(w))
            result = SendMessageA(ToHwnd(parent), msg, msg == WM_CONTEXTMENU ? wParam : wParam, lParam);
        return true;
    case WM_SETCURSOR:
        if (uint32_t parent = ParentOf(w))
            if (SendMessageA(ToHwnd(parent), WM_SETCURSOR, wParam, lParam)) {
                result = TRUE;
                return true;
            }
        result = SetCursorFromHit(reinterpret_cast<HWND>(wParam), static_cast<short>(LOWORD(lParam))) ? TRUE : FALSE;
        return true;
    case WM_MOUSEACTIVATE:
        if (uint32_t parent = ParentOf(w))
            if ((result = SendMessageA(ToHwnd(parent), WM_MOUSEACTIVATE, wParam, lParam)) != 0)
                return true;
        result = MA_ACTIVATE;
        return true;
    case WM_NCHITTEST:
        result = DefaultHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU)
            TrackMenuBarWithMouse(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        // Alt pressed and let go with no other key between, and F10, enter the menu bar.
        bool menuKey = (wParam == VK_MENU && t_altAlone) || (wParam == VK_F10 && t_f10 && msg == WM_SYSKEYUP);
        t_altAlone = t_f10 = false;
        if (wParam == VK_APPS)
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        else if (menuKey)
            SendMessageA(detail::TopLevelWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
    }
    case WM_KEYDOWN:
        t_altAlone = t_f10 = false;
        return false;
    case WM_SYSKEYDOWN:
        t_altAlone = wParam == VK_MENU && !(lParam & (1 << 30));
        t_f10 = false;
        if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000))
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        else if (wParam == VK_F10)
            t_f10 = true;
        else if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessageA(detail::TopLevelWindowOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case WM_SYSCHAR:
        // Alt with a letter: the menu bar's item with that mnemonic.
        t_altAlone = false;
        if ((lParam & (1 << 29)) && wParam != VK_TAB && wParam != VK_ESCAPE && wParam != ' ')
            SendMessageA(detail::TopLevelWindowOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return true;
    default:
        return false;
    }
}

}  // namespace win32::user

using namespace win32::user;
namespace detail = win32::detail;

namespace win32::detail {

RECT NonClientInsets(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    return w ? InsetsOf(w) : RECT{};
}

bool ClientScreenRect(HWND hwnd, RECT& rect)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return false;
    rect = Deflate(ScreenRectOf(w), InsetsOf(w));
    return true;
}

HWND TopLevelWindowOf(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    for (int depth = 0; w && depth < 256; ++depth) {
        uint32_t parent = ParentOf(w);
        if (!parent)
            return ToHwnd(w->handle);
        auto p = FindLocal(parent);
        if (!p)
            return ToHwnd(w->handle);
        w = p;
    }
    return nullptr;
}

HWND OwnerOf(HWND hwnd)
{
    auto w = FindLocal(hwnd);
    if (!w)
        return nullptr;
    std::lock_guard<std::mutex> guard(WindowsLock());
    return (w->style & WS_CHILD) ? nullptr : ToHwnd(w->owner);
}

HWND ChildFromScreenPoint(HWND top, POINT pt)
{
    auto w = FindLocal(top);
    return w ? ToHwnd(DeepestAt(w, pt)->handle) : nullptr;
}

HWND WindowFromScreenPoint(POINT pt)
{
    for (auto& t : LocalTopLevels())
        if (t->hasForm && Visible(t) && Holds(ScreenRectOf(t), pt))
            return ToHwnd(DeepestAt(t, pt)->handle);
    return nullptr;
}

HWND HitTestScreenPoint(HWND top, POINT pt, LRESULT& hit)
{
    auto w = FindLocal(ChildFromScreenPoint(top, pt));
    hit = HTNOWHERE;
    for (int depth = 0; w && depth < 256; ++depth) {
        hit = SendMessageA(ToHwnd(w->handle), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        if (hit != HTTRANSPARENT)
            return ToHwnd(w->handle);
        w = BelowAt(w, pt);
    }
    hit = HTNOWHERE;
    return nullptr;
}

bool RunModalLoop(HWND owner, const std::function<bool()>& ended, const std::function<bool(MSG&)>& filter)
{
    bool reenable = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (reenable)
        EnableWindow(owner, FALSE);
    bool quit = false;
    int quitCode = 0;
    while (!ended()) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        if (m.message == WM_QUIT) {
            quit = true;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (filter && filter(m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (reenable && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (quit)
        PostQuitMessage(quitCode);  // the loop outside ends too
    return !quit;
}

bool EndSessionFromDesktop()
{
    auto tops = LocalTopLevels();
    bool all = true;
    for (auto& t : tops)
        if (IsWindow(ToHwnd(t->handle)) && !SendMessageA(ToHwnd(t->handle), WM_QUERYENDSESSION, 0, 0)) {
            all = false;
            break;
        }
    for (auto& t : tops)
        if (IsWindow(ToHwnd(t->handle)))
            SendMessageA(ToHwnd(t->handle), WM_ENDSESSION, all ? TRUE : FALSE, 0);
    return all;
}

void StartScreenSaver()
{
    HWND target = GetActiveWindow();
    if (!target) {
        auto tops = LocalTopLevels();
        if (!tops.empty())
            target = ToHwnd(tops.front()->handle);
    }
    if (target)
        SendMessageA(target, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
}

int CursorShapeOf(HCURSOR cursor)
{
    for (auto& s : g_shapes)
        if (reinterpret_cast<HCURSOR>(&s) == cursor)
            return s.id;
    return 0;
}

namespace {
std::mutex g_composerLock;
OverlayComposer g_composer;
}  // namespace

void SetOverlayComposer(const OverlayComposer& composer)
{
    std::lock_guard<std::mutex> guard(g_composerLock);
    g_composer = composer;
}

OverlayComposer GetOverlayComposer()
{
    std::lock_guard<std::mutex> guard(g_composerLock);
    return g_composer;
}

bool WantsDoubleClicks(HWND hwnd)
{
    WNDCLASSEXA cls{};
    return GetWindowClassState(hwnd, cls) && (cls.style & CS_DBLCLKS);
}

}  // namespace win32::detail

// ---- placement ----

WIN32_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    auto w = FindLocal(hWnd);
    if (!w) {
        SetLastError(IsWindow(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT old = RectOf(w);
    WINDOWPOS wp{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    if (uFlags & SWP_NOMOVE) {
        wp.x = old.left;
        wp.y = old.top;
    }
    if (uFlags & SWP_NOSIZE) {
        wp.cx = old.right - old.left;
        wp.cy = old.bottom - old.top;
    }
    if (!(uFlags & SWP_NOSENDCHANGING))
        SendMessageA(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    bool child = (StyleOf(w) & WS_CHILD) != 0;
    if (!(wp.flags & SWP_NOSIZE) && !child) {
        MINMAXINFO mm = AskMinMax(hWnd);
        wp.cx = std::clamp<int>(wp.cx, mm.ptMinTrackSize.x, std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
        wp.cy = std::clamp<int>(wp.cy, mm.ptMinTrackSize.y, std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
    }
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
    RECT now{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    if (now.left == old.left && now.top == old.top)
        wp.flags |= SWP_NOMOVE;
    if (now.right - now.left == old.right - old.left && now.bottom - now.top == old.bottom - old.top)
        wp.flags |= SWP_NOSIZE;
    bool frameChanged = (uFlags & SWP_FRAMECHANGED) != 0;
    bool changed = !(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE) || frameChanged;
    // The client size before: a menu bar given or taken has already changed the insets, the
    // surface still has the old size.
    RECT oldClient = Deflate(old, InsetsOf(w));
    if (frameChanged && !child && !w->messageOnly)
        detail::WithSurface(hWnd, [&](detail::SurfaceView& v) {
            oldClient.right = oldClient.left + v.width;
            oldClient.bottom = oldClient.top + v.height;
        });
    if (changed) {
        NCCALCSIZE_PARAMS nc{};
        nc.rgrc[0] = now;
        nc.rgrc[1] = old;
        nc.rgrc[2] = Deflate(old, InsetsOf(w));
        nc.lppos = &wp;
        {
            std::lock_guard<std::mutex> guard(WindowsLock());
            w->rect = now;
            if (w->showState == SW_SHOWNORMAL)
                w->normalRect = now;
        }
        SendMessageA(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&nc));
        detail::SetWindowRectState(hWnd, now);  // tells the form
        RECT client = Deflate(now, InsetsOf(w));
        if (!child && !w->messageOnly)
            detail::ResizeSurface(hWnd, client.right - client.left, client.bottom - client.top);
        // A new frame (a menu bar given or taken) changes the client size in the same rectangle.
        if (frameChanged && (client.right - client.left != oldClient.right - oldClient.left ||
                             client.bottom - client.top != oldClient.bottom - oldClient.top))
            wp.flags &= ~SWP_NOSIZE;
    }
    // A child goes after the sibling named (or to the end); no other change of order is kept.
    bool reordered = false;
    if (!(uFlags & SWP_NOZORDER) && child && hWndInsertAfter && hWndInsertAfter != HWND_TOPMOST &&
        hWndInsertAfter != HWND_NOTOPMOST)
        reordered = PlaceChildAfter(w, hWndInsertAfter);
    if (!(uFlags & SWP_NOZORDER) && !child &&
        (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST)) {
        bool top = hWndInsertAfter == HWND_TOPMOST;
        {
            std::lock_guard<std::mutex> guard(WindowsLock());
            w->topMost = top;
            w->exStyle = top ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
        }
        if (auto* backend = FormBackend(w))
            backend->setFormTopMost(hWnd, top);
    }
    if (uFlags & SWP_SHOWWINDOW)
        ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW)
        ShowWindow(hWnd, SW_HIDE);
    if (!(uFlags & SWP_NOACTIVATE) && !child && IsWindowVisible(hWnd))
        SetActiveWindow(hWnd);
    if ((changed || reordered) && !(uFlags & SWP_NOREDRAW) && IsWindowVisible(hWnd)) {
        detail::InvalidateWindowPaint(hWnd);
        for (auto& c : ChildrenOf(w->handle))
            if (Visible(c))
                detail::InvalidateWindowPaint(ToHwnd(c->handle));
        if (child)
            detail::InvalidateWindowPaint(ToHwnd(ParentOf(w)));
    }
    if (changed || !(uFlags & SWP_NOZORDER))
        SendMessageA(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

WIN32_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

WIN32_API BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl)
{
    auto w = FindLocal(hWnd);
    if (!w || !lpwndpl) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WindowsLock());
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    lpwndpl->flags = 0;
    lpwndpl->showCmd = static_cast<UINT>(w->showState);
    lpwndpl->ptMinPosition = POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    lpwndpl->rcNormalPosition = w->normalRect;
    return TRUE;
}

WIN32_API BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl)
{
    auto w = FindLocal(hWnd);
    if (!w || !lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const RECT& r = lpwndpl->rcNormalPosition;
    int state;
    {
        std::lock_guard<std::mutex> guard(WindowsLock());
        w->normalRect = r;
        state = w->showState;
    }
    if (state == SW_SHOWNORMAL)
        SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
    return TRUE;
}

WIN32_API BOOL WINAPI IsIconic(HWND hWnd)
{
    auto w = FindLocal(hWnd);
    std::lock_guard<std::mutex> guard(WindowsLock());
    return w && w->showState == SW_SHOWMINIMIZED;
}

WIN32_API BOOL WINAPI IsZoomed(HWND hWnd)
{
    auto w = FindLocal(hWnd);
    std::lock_guard<std::mutex> guard(WindowsLock());
    return w && w->showState == SW_SHOWMAXIMIZED;
}

namespace win32::detail {

// What UpdateWindow painted reaches the screen now: a window shown before its thread pumps (a
// splash screen) is seen at once.
void UpdateFormNow(HWND hWnd)
{
    HWND top = detail::TopLevelWindowOf(hWnd);
    if (auto* backend = FormBackend(FindLocal(top)))
        backend->updateForm(top);
}

}  // namespace win32::detail

WIN32_API HWND WINAPI WindowFromPoint(POINT Point)
{
    return detail::WindowFromScreenPoint(Point);
}

WIN32_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd)
{
    auto w = FindLocal(hWnd);
    uint32_t want = HandleValue(hWndParent);
    for (int depth = 0; w && depth < 256; ++depth) {
        uint32_t parent = ParentOf(w);
        if (!parent)
            return FALSE;
        if (parent == want)
            return TRUE;
        w = FindLocal(parent);
    }
    return FALSE;
}

WIN32_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    auto w = FindLocal(hDlg);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    for (auto& c : ChildrenOf(w->handle)) {
        std::lock_guard<std::mutex> guard(WindowsLock());
        if (c->id == nIDDlgItem)
            return ToHwnd(c->handle);
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// ---- cursors ----

namespace win32::detail {
HCURSOR LoadModuleCursor(HINSTANCE instance, LPCSTR name);  // resources/pictures.cpp
}

WIN32_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    if (!hInstance && IS_INTRESOURCE(lpCursorName)) {
        if (HCURSOR c = CursorFor(static_cast<int>(reinterpret_cast<uintptr_t>(lpCursorName))))
            return c;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A module's own cursor: its picture as a bitmap; the screen shows the arrow for it.
    return win32::detail::LoadModuleCursor(hInstance, lpCursorName);
}

WIN32_API HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    HCURSOR old = g_cursor.exchange(hCursor);
    if (old != hCursor)
        if (auto* backend = detail::GetWindowBackend())
            backend->setCursorShape(hCursor);
    return old;
}

WIN32_API HCURSOR WINAPI GetCursor(void)
{
    return g_cursor.load();
}

WIN32_API BOOL WINAPI GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpPoint = detail::GetCursorPosState();
    return TRUE;
}

WIN32_API BOOL WINAPI SetCursorPos(int X, int Y)
{
    detail::SetCursorPosState(POINT{X, Y});
    return TRUE;
}
