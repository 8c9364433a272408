// Windows on screen as the layer keeps them, without a GUI: size limits, moves and their messages,
// placement, hit tests, the default procedure's mouse, key and system-command work, capture,
// activation of the process and the modal loop.
#include "usertest.h"

#include <win32test/keyboard.h>
#include <win32x/windows.h>

#include <cstring>

#include <gtest/gtest.h>

using namespace usertest;

namespace {

class Screen : public UserTest {};

// r starts as zeros, so a rectangle that the state call leaves unfilled reads as empty rather than
// as stack garbage. The result is in screen coordinates.
RECT WindowRect(HWND w)
{
    RECT r{};
    win32::detail::GetWindowRectState(w, r);
    return r;
}

TEST_F(Screen, MinMaxInfoComesFirstAndLimitsEverySizeChange)
{
    Recorder r;
    std::vector<UINT> order;
    // The procedure sees WM_GETMINMAXINFO before WM_NCCREATE, so it cannot rely on its user data.
    static std::vector<UINT>* s_order;
    s_order = &order;
    WNDCLASSA wc{};
    wc.lpszClassName = "MinMaxWindow";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        s_order->push_back(m);
        if (m == WM_GETMINMAXINFO) {
            auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
            mm->ptMinTrackSize = POINT{200, 150};
            mm->ptMaxTrackSize = POINT{600, 400};
            return 0;
        }
        return DefWindowProcA(h, m, wp, lp);
    };
    ASSERT_TRUE(RegisterClassA(&wc));
    HWND w = CreateWindowExA(0, "MinMaxWindow", "limits", WS_OVERLAPPEDWINDOW, 10, 20, 50, 50, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(w);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], (UINT)WM_GETMINMAXINFO);
    EXPECT_EQ(order[1], (UINT)WM_NCCREATE);
    // 50 was asked for; the procedure's ptMinTrackSize raises it to 200 during creation.
    EXPECT_EQ(WindowRect(w).right - WindowRect(w).left, 200);  // made at the smallest size allowed

    // One size within the limits, one below both and one above both: 300x300 stays, 10x10 grows to
    // 200x150, 5000x5000 shrinks to 600x400.
    struct Case {
        int cx, cy, wantCx, wantCy;
    } cases[] = {{300, 300, 300, 300}, {10, 10, 200, 150}, {5000, 5000, 600, 400}};
    for (auto& c : cases) {
        EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, c.cx, c.cy, SWP_NOMOVE | SWP_NOZORDER));
        RECT rc = WindowRect(w);
        EXPECT_EQ(rc.right - rc.left, c.wantCx) << c.cx;
        EXPECT_EQ(rc.bottom - rc.top, c.wantCy) << c.cy;
        // SWP_NOMOVE makes the call ignore its 0, 0 position, so the left edge from creation must
        // survive each clamped resize.
        EXPECT_EQ(rc.left, 10);
    }
    // The procedure still writes through s_order while the window is destroyed, so this has to
    // happen before order leaves scope.
    DestroyWindow(w);
}

TEST_F(Screen, SetWindowPosSendsChangingCalcSizeChangedThenMoveAndSize)
{
    Recorder r;
    // An empty optional lets the message go on to default handling. Here that matters because the
    // procedure only edits the WINDOWPOS in place and the rest of the sequence must still follow.
    r.handler = [](HWND, UINT msg, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (msg == WM_WINDOWPOSCHANGING) {
            auto* wp = reinterpret_cast<WINDOWPOS*>(l);
            wp->cx = 321;  // the procedure may change the new size
        }
        return std::nullopt;
    };
    HWND w = MakeWindow(r, "moves", WS_POPUP);
    ASSERT_TRUE(w);
    // Creation sends some of the same messages, so the record is emptied to leave only what
    // SetWindowPos causes.
    r.clear();
    EXPECT_TRUE(SetWindowPos(w, nullptr, 40, 50, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(r.messages({WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE,
                                 WM_SIZE}));
    RECT rc = WindowRect(w);
    EXPECT_EQ(rc.left, 40);
    // The caller asked for 100; the value the handler wrote during WM_WINDOWPOSCHANGING wins,
    // while the height of 80 passes unchanged.
    EXPECT_EQ(rc.right - rc.left, 321);
    auto sizes = r.of(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    // WM_SIZE carries the client size. A plain WS_POPUP has no non-client area in this layer, so
    // it equals the window size.
    EXPECT_EQ(LOWORD(sizes[0].lParam), 321);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 80);

    // Only a move: no WM_SIZE; nothing changes: no WM_MOVE either.
    r.clear();
    // The handler still forces cx to 321 on every change, so the move must pass the current 321x80
    // to count as a move only.
    MoveWindow(w, 60, 70, 321, 80, TRUE);
    EXPECT_EQ(r.of(WM_SIZE).size(), 0u);
    ASSERT_EQ(r.of(WM_MOVE).size(), 1u);
    EXPECT_EQ(r.of(WM_MOVE)[0].lParam, MAKELPARAM(60, 70));
    r.clear();
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(r.of(WM_MOVE).size() + r.of(WM_SIZE).size(), 0u);
    DestroyWindow(w);
}

TEST_F(Screen, ClientAreaIsTheWindowLessTheLayersNonClientArea)
{
    Recorder r;
    HWND frame = MakeWindow(r, "frame", WS_OVERLAPPEDWINDOW);
    HWND popup = MakeWindow(r, "popup", WS_POPUP);
    HWND dialog = MakeWindow(r, "dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU);
    ASSERT_TRUE(frame && popup && dialog);
    // The frame starts at 10, 20 and measures 300x200, so its right edge is 310. With insets of 4,
    // 23, 4, 4 its client area begins at 14, 43 and ends at x = 306.
    struct Case {
        HWND w;
        RECT insets;
    } cases[] = {{frame, {4, 23, 4, 4}}, {popup, {0, 0, 0, 0}}, {dialog, {3, 22, 3, 3}}};
    for (auto& c : cases) {
        RECT in = win32::detail::NonClientInsets(c.w);
        EXPECT_EQ(in.left, c.insets.left);
        EXPECT_EQ(in.top, c.insets.top);
        EXPECT_EQ(in.bottom, c.insets.bottom);
        RECT client;
        ASSERT_TRUE(win32::detail::ClientScreenRect(c.w, client));
        EXPECT_EQ(client.left, 10 + c.insets.left);
        EXPECT_EQ(client.top, 20 + c.insets.top);
        EXPECT_EQ(client.right, 310 - c.insets.right);
    }
    // The first WM_SIZE tells the client size.
    auto sizes = r.of(WM_SIZE);
    ASSERT_FALSE(sizes.empty());
    // The frame is made first, so the first record is its own: 4 + 4 off the width gives 292, and
    // 23 + 4 off the height gives 173.
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(300 - 8, 200 - 27));
}

TEST_F(Screen, DefaultPositionCascadesWithARealSize)
{
    Recorder r;
    // With CW_USEDEFAULT as x and as width, the y and height arguments are ignored for an
    // overlapped window, so the zeros do not ask for an empty one.
    HWND a = CreateWindowExA(0, kClass, "a", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                             nullptr, nullptr, &r);
    HWND b = CreateWindowExA(0, kClass, "b", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                             nullptr, nullptr, &r);
    HWND child = CreateWindowExA(0, kClass, "c", WS_CHILD, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, a, nullptr, nullptr, &r);
    RECT ra = WindowRect(a), rb = WindowRect(b), rc = WindowRect(child);
    EXPECT_GT(ra.right - ra.left, 100);
    EXPECT_GT(ra.bottom - ra.top, 100);
    EXPECT_NE(ra.left, rb.left);
    // Default placement applies to overlapped windows only; a child given CW_USEDEFAULT gets size
    // zero.
    EXPECT_EQ(rc.right - rc.left, 0);
}

TEST_F(Screen, PlacementRemembersTheNormalRectangle)
{
    Recorder r;
    HWND w = MakeWindow(r, "placed");
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(wp.showCmd, (UINT)SW_SHOWNORMAL);
    EXPECT_EQ(wp.rcNormalPosition.left, 10);
    // The new normal rectangle is set together with the maximized state. Reading it back must give
    // 430 as the right edge, not the edge of the maximized window.
    wp.rcNormalPosition = RECT{30, 40, 430, 340};
    wp.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(SetWindowPlacement(w, &wp));
    EXPECT_TRUE(IsZoomed(w));
    WINDOWPLACEMENT back{};
    back.length = sizeof back;
    ASSERT_TRUE(GetWindowPlacement(w, &back));
    EXPECT_EQ(back.showCmd, (UINT)SW_SHOWMAXIMIZED);
    EXPECT_EQ(back.rcNormalPosition.right, 430);
    WINDOWPLACEMENT bad{};
    EXPECT_FALSE(SetWindowPlacement(w, &bad));  // length not set
}

TEST_F(Screen, HitTestsFindTheDeepestEnabledChildAndLookThroughTransparentOnes)
{
    Recorder r;
    HWND top = MakeWindow(r, "top", WS_POPUP | WS_VISIBLE);
    // The popup has no insets, so child positions add straight onto 100, 100. In screen terms
    // panel covers 110..310 by 110..260, button 130..180 by 130..160, glass 210..260 by 130..160
    // and off 130..180 by 210..240.
    ASSERT_TRUE(SetWindowPos(top, nullptr, 100, 100, 300, 200, SWP_NOZORDER));
    HWND panel = MakeWindow(r, "panel", WS_CHILD | WS_VISIBLE, top, 1);
    MoveWindow(panel, 10, 10, 200, 150, FALSE);
    HWND button = MakeWindow(r, "button", WS_CHILD | WS_VISIBLE, panel, 2);
    MoveWindow(button, 20, 20, 50, 30, FALSE);
    HWND glass = MakeWindow(r, "glass", WS_CHILD | WS_VISIBLE, panel, 3);
    MoveWindow(glass, 100, 20, 50, 30, FALSE);
    HWND off = MakeWindow(r, "off", WS_CHILD | WS_VISIBLE | WS_DISABLED, panel, 4);
    MoveWindow(off, 20, 100, 50, 30, FALSE);
    // Only glass answers for itself; the other windows fall through to the default, which reports
    // HTCLIENT here.
    r.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_NCHITTEST && h == glass)
            return HTTRANSPARENT;
        return std::nullopt;
    };
    struct Case {
        POINT pt;
        HWND want;
        LRESULT hit;
    } cases[] = {
        {{135, 135}, button, HTCLIENT},  // 100 + 10 + 20 + 5
        {{215, 135}, panel, HTCLIENT},   // over the transparent child: the panel below it
        {{135, 215}, panel, HTCLIENT},   // over the disabled child: its parent
        {{350, 250}, top, HTCLIENT},
    };
    for (auto& c : cases) {
        LRESULT hit = 0;
        EXPECT_EQ(win32::detail::HitTestScreenPoint(top, c.pt, hit), c.want) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(hit, c.hit);
    }
}

TEST_F(Screen, AChildMovedToAnotherParentLiesInItAndIsHitThere)
{
    Recorder r;
    HWND first = MakeWindow(r, "first", WS_POPUP | WS_VISIBLE);
    HWND second = MakeWindow(r, "second", WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(SetWindowPos(first, nullptr, 100, 100, 300, 200, SWP_NOZORDER));
    ASSERT_TRUE(SetWindowPos(second, nullptr, 500, 100, 300, 200, SWP_NOZORDER));
    // This child fills its parent completely, so a later hit on panel or button inside second can
    // only come from their lying above it.
    HWND older = MakeWindow(r, "older", WS_CHILD | WS_VISIBLE, second, 9);
    MoveWindow(older, 0, 0, 300, 200, FALSE);
    HWND panel = MakeWindow(r, "panel", WS_CHILD | WS_VISIBLE, first, 1);
    MoveWindow(panel, 10, 10, 200, 150, FALSE);
    HWND button = MakeWindow(r, "button", WS_CHILD | WS_VISIBLE, panel, 2);
    MoveWindow(button, 20, 20, 50, 30, FALSE);
    PumpPending();

    // SetParent returns the previous parent on success and null on refusal, which is what the
    // refused calls below rely on.
    EXPECT_EQ(SetParent(panel, second), first);
    EXPECT_EQ(GetParent(panel), second);
    EXPECT_TRUE(IsChild(second, button));
    EXPECT_FALSE(IsChild(first, panel));
    EXPECT_EQ(win32::detail::TopLevelWindowOf(button), second);
    // The same rectangle in the new parent; the newest child lies over the older one.
    LRESULT hit = 0;
    // 500 + 10 + 20 + 5 = 535 falls in the button. The next point, 500 + 10 + 5 = 515, is in the
    // panel but left of the button, which starts at 530.
    EXPECT_EQ(win32::detail::HitTestScreenPoint(second, POINT{535, 135}, hit), button);
    EXPECT_EQ(win32::detail::HitTestScreenPoint(second, POINT{515, 115}, hit), panel);
    EXPECT_EQ(win32::detail::HitTestScreenPoint(first, POINT{135, 135}, hit), first);
    // A search that starts after older reaches panel: in the layer's child order the newcomer
    // follows its older sibling.
    EXPECT_EQ(FindWindowExA(second, older, nullptr, nullptr), panel);
    // Both parents and the moved windows paint again.
    EXPECT_TRUE(win32::detail::WindowNeedsPaint(first));
    EXPECT_TRUE(win32::detail::WindowNeedsPaint(button));

    // Refused: under itself or its own child, a top-level window, a parent that is gone.
    SetLastError(0);
    EXPECT_EQ(SetParent(panel, button), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetParent(panel, panel), nullptr);
    EXPECT_EQ(SetParent(first, second), nullptr);
    HWND gone = MakeWindow(r, "gone", WS_POPUP);
    DestroyWindow(gone);
    EXPECT_EQ(SetParent(panel, gone), nullptr);
    // None of the refusals may leave the tree half changed: panel still belongs to the last parent
    // accepted.
    EXPECT_EQ(GetParent(panel), second);
    // And back.
    EXPECT_EQ(SetParent(panel, first), second);
    EXPECT_EQ(win32::detail::HitTestScreenPoint(first, POINT{135, 135}, hit), button);
}

TEST_F(Screen, DefaultProcedureRoutesWheelContextMenuAndCursorToTheParent)
{
    Recorder r;
    HWND top = MakeWindow(r, "top", WS_POPUP);
    HWND child = MakeWindow(r, "child", WS_CHILD, top, 7);
    r.clear();
    // Nothing handles the message, so the default procedure passes it up: the record holds the
    // child's copy first and the parent's second, with the delta intact.
    SendMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(5, 5));
    SendMessageA(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(HTCLIENT, WM_MBUTTONDOWN));
    auto wheels = r.of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[1].hwnd, top);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].wParam), -120);
    auto cursors = r.of(WM_SETCURSOR);
    ASSERT_EQ(cursors.size(), 2u);
    EXPECT_EQ(cursors[1].hwnd, top);  // the parent is asked first
    EXPECT_EQ(HIWORD(cursors[1].lParam), WM_MBUTTONDOWN);

    // Keys: Shift+F10 and the menu key ask for a context menu, Alt+F4 closes.
    r.clear();
    win32test::SetKeyDown(VK_SHIFT, true);
    SendMessageA(top, WM_SYSKEYDOWN, VK_F10, 0);
    // The simulated key state outlasts the message, so Shift is released before the next keys are
    // sent.
    win32test::SetKeyDown(VK_SHIFT, false);
    // The menu key acts on release, whereas Shift+F10 acts on the system key press; each yields
    // one WM_CONTEXTMENU.
    SendMessageA(top, WM_KEYUP, VK_APPS, 0);
    EXPECT_EQ(r.of(WM_CONTEXTMENU).size(), 2u);
    // Bit 29 of lParam is the context code, which says that Alt is held.
    SendMessageA(top, WM_SYSKEYDOWN, VK_F4, 1 << 29);
    EXPECT_EQ(r.messages({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_DESTROY}));  // the window, its child
    EXPECT_FALSE(IsWindow(top));
}

TEST_F(Screen, CaptureChangesAreTold)
{
    Recorder r;
    HWND a = MakeWindow(r, "a", WS_POPUP);
    HWND b = MakeWindow(r, "b", WS_POPUP);
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    // The window losing capture gets the message, and its lParam names the window that takes over.
    // ReleaseCapture then adds the second message.
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_EQ(r.of(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(r.of(WM_CAPTURECHANGED)[0].hwnd, a);
    EXPECT_EQ(r.of(WM_CAPTURECHANGED)[0].lParam, (LPARAM)b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(r.of(WM_CAPTURECHANGED).size(), 2u);
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(a);
    // Destroying the capture window must also drop the capture, or GetCapture would return a dead
    // handle.
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Screen, ActivationEnteringAndLeavingTheProcessTellsEveryTopLevelWindow)
{
    Recorder r;
    HWND a = MakeWindow(r, "a", WS_OVERLAPPEDWINDOW);
    HWND b = MakeWindow(r, "b", WS_OVERLAPPEDWINDOW);
    r.clear();
    win32::detail::ActivateWindowFromForm(a);
    auto apps = r.of(WM_ACTIVATEAPP);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].wParam, (WPARAM)TRUE);
    // Both windows hear of the process change before either frame is touched. No window was active
    // before, so only a gets WM_NCACTIVATE and WM_ACTIVATE.
    EXPECT_EQ(r.messages({WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE}),
              (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE}));
    r.clear();
    win32::detail::ActivateWindowFromForm(b);  // within the process: no WM_ACTIVATEAPP
    EXPECT_EQ(r.of(WM_ACTIVATEAPP).size(), 0u);
    // One for the window losing activation and one for the window gaining it.
    EXPECT_EQ(r.of(WM_NCACTIVATE).size(), 2u);
    r.clear();
    win32::detail::DeactivateFromForm();
    apps = r.of(WM_ACTIVATEAPP);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[1].wParam, (WPARAM)FALSE);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Screen, CloseCommandClosesUnlessTheProcedureKeepsTheWindow)
{
    Recorder r;
    bool keep = true;
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CLOSE && keep)
            return 0;
        return std::nullopt;
    };
    HWND w = MakeWindow(r, "closing");
    // The default procedure turns SC_CLOSE into WM_CLOSE. Answering that with 0 stops it before
    // the default handling that destroys the window.
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(w));
    keep = false;
    SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Screen, SessionEndAsksEveryWindowThenTellsTheOutcome)
{
    Recorder r;
    bool refuse = false;
    r.handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_QUERYENDSESSION)
            return refuse ? FALSE : TRUE;
        return std::nullopt;
    };
    MakeWindow(r, "a");
    MakeWindow(r, "b");
    EXPECT_TRUE(win32::detail::EndSessionFromDesktop());
    auto ends = r.of(WM_ENDSESSION);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].wParam, (WPARAM)TRUE);
    r.clear();
    refuse = true;
    // The agreed session end above left both windows alive, so the same two can be asked again.
    EXPECT_FALSE(win32::detail::EndSessionFromDesktop());
    EXPECT_EQ(r.of(WM_QUERYENDSESSION).size(), 1u);  // the first refusal ends the asking
    EXPECT_EQ(r.of(WM_ENDSESSION)[0].wParam, (WPARAM)FALSE);
}

TEST_F(Screen, ModalLoopDisablesTheOwnerAndPassesQuitOn)
{
    Recorder r;
    HWND owner = MakeWindow(r, "owner");
    int ticks = 0;
    bool sawDisabled = false;
    r.handler = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER + 1) {
            sawDisabled = !IsWindowEnabled(owner);
            // Each message posts the next until three have run, so the loop always has something
            // to wake it before its condition is checked. A disabled window still receives posted
            // messages; only user input is blocked.
            if (++ticks < 3)
                PostMessageA(h, WM_USER + 1, 0, 0);
            return 0;
        }
        return std::nullopt;
    };
    PostMessageA(owner, WM_USER + 1, 0, 0);
    EXPECT_TRUE(win32::detail::RunModalLoop(owner, [&] { return ticks >= 3; }));
    EXPECT_TRUE(sawDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));

    PostQuitMessage(5);
    // The condition is never true here, so WM_QUIT is the only way out, and false tells the caller
    // about it.
    EXPECT_FALSE(win32::detail::RunModalLoop(owner, [] { return false; }));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_QUIT);  // posted again for the loop outside
    EXPECT_EQ(m.wParam, (WPARAM)5);
}

TEST_F(Screen, DroppedFilesReadBackWithinTheirBlock)
{
    HGLOBAL drop = win32::detail::MakeDropFiles({"Z:\\tmp\\clip one.avi", "C:\\映像\\b.avi"}, POINT{3, 4}, false);
    ASSERT_TRUE(drop);
    // A 20-byte header, then UTF-16 names of 19 and 11 units, each with its zero, and one more
    // zero to end the list: 20 + 2 * 33 = 86 bytes.
    EXPECT_EQ(GlobalSize(drop), 20u + 2 * (19 + 1 + 11 + 1 + 1));
    auto* head = static_cast<DROPFILES*>(GlobalLock(drop));
    EXPECT_EQ(head->pFiles, 20u);
    EXPECT_TRUE(head->fWide);
    GlobalUnlock(drop);
    HDROP h = reinterpret_cast<HDROP>(drop);
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFF, nullptr, 0), 2u);
    char name[64];
    // The expected length is strlen, not 11, because the A function counts bytes of narrow text
    // and the two Japanese characters take more than one each.
    EXPECT_EQ(DragQueryFileA(h, 1, name, sizeof name), std::strlen("C:\\映像\\b.avi"));
    EXPECT_STREQ(name, "C:\\映像\\b.avi");
    // A null buffer asks for the length alone, without the closing zero.
    EXPECT_EQ(DragQueryFileA(h, 0, nullptr, 0), 19u);
    EXPECT_EQ(DragQueryFileA(h, 0, name, 5), 4u);  // cut to the buffer
    EXPECT_STREQ(name, "Z:\\t");
    EXPECT_EQ(DragQueryFileA(h, 2, name, sizeof name), 0u);
    POINT pt{};
    EXPECT_TRUE(DragQueryPoint(h, &pt));
    EXPECT_EQ(pt.x, 3);

    // A block whose last name has no end yields the names before it only.
    auto* bytes = static_cast<char16_t*>(GlobalLock(drop));
    size_t units = GlobalSize(drop) / 2;
    // Unit 10 is byte 20, just past the header, which stays valid. Overwriting everything after it
    // removes all the zeros, so even the first name never ends and the count must be 0 without
    // reading past the block.
    for (size_t i = 10; i < units; ++i)
        bytes[i] = u'x';
    GlobalUnlock(drop);
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFF, nullptr, 0), 0u);
    // This frees the block, so neither h nor drop may be used or freed afterwards.
    DragFinish(h);
}

}  // namespace
