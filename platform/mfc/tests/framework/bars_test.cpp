// Control bars in a frame: the toolbar from its resource with a wide separator, its buttons
// following their commands' update at the next idle pass and sending their commands when
// clicked; the status bar's panes sized from their strings, its first pane the frame's prompt;
// the frame's layout with the bars along the edges and the view in the rest; the dialog bar from
// its template; floating bars, bars dragged to an edge or out of the frame, the layout kept in
// the profile; the buttons' tips; the prompts of the menu items.
#include <afxwin.h>

#include <win32x/input.h>

#include "ids.h"
#include "testroot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class CBarView : public CView {
    DECLARE_DYNCREATE(CBarView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CBarView, CView)

class CBarFrame : public CFrameWnd {
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    CToolBar m_wndSecond;
    CDialogBar m_wndDialogBar;
    bool greyed = false;
    std::vector<UINT> commands;
    CString indicatorText = "on";

    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_LONG, ID_INDICATOR_SHORT};
        if (!m_wndToolBar.CreateEx(this, 0, (0x50008234 & ~CBRS_ALIGN_BOTTOM) | CBRS_ALIGN_TOP) ||
            !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
            return -1;
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 3))
            return -1;
        return 0;
    }
    afx_msg void OnBoth() { commands.push_back(ID_BOTH); }
    afx_msg void OnGreyed() { commands.push_back(ID_GREYED); }
    afx_msg void OnUpdateGreyed(CCmdUI* pCmdUI) { pCmdUI->Enable(!greyed); }
    afx_msg void OnUpdateShort(CCmdUI* pCmdUI) { pCmdUI->SetText(indicatorText); }
    afx_msg void OnDockBack()
    {
        commands.push_back(IDC_DOCK_BACK);
        DockControlBar(&m_wndDialogBar, AFX_IDW_DOCKBAR_BOTTOM);
    }
    afx_msg void OnUpdateCheck(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    afx_msg void OnEditChange() { commands.push_back(IDC_BAR_EDIT); }

    // A second toolbar below the first and the dialog bar at the bottom, all of them movable.
    bool AddDockingBars()
    {
        static const UINT two[] = {ID_BOTH, ID_GREYED};
        if (!m_wndSecond.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS, CRect(0, 0, 0, 0),
                                  0xE830) ||
            !m_wndSecond.SetButtons(two, 2) ||
            !m_wndDialogBar.Create(this, IDD_CONTROLBAR, CBRS_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY, 0xE840))
            return false;
        m_wndSecond.SetWindowText("Second");
        m_wndDialogBar.SetWindowText("AVI Controller");
        EnableDocking(CBRS_ALIGN_ANY);
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        m_wndSecond.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        m_wndDialogBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        DockControlBar(&m_wndToolBar);
        DockControlBar(&m_wndSecond, AFX_IDW_DOCKBAR_TOP);
        DockControlBar(&m_wndDialogBar, AFX_IDW_DOCKBAR_BOTTOM);
        return true;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_BOTH, OnBoth)
    ON_COMMAND(ID_GREYED, OnGreyed)
    ON_UPDATE_COMMAND_UI(ID_GREYED, OnUpdateGreyed)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SHORT, OnUpdateShort)
    ON_COMMAND(IDC_DOCK_BACK, OnDockBack)
    ON_UPDATE_COMMAND_UI(IDC_BAR_CHECK, OnUpdateCheck)
    ON_EN_CHANGE(IDC_BAR_EDIT, OnEditChange)
END_MESSAGE_MAP()

class BarsTest : public win32test::MachineRootTest {
protected:
    CBarFrame* frame = nullptr;
    void SetUp() override
    {
        root.appendMachineIni("[System]\nLanguage=1033\n");
        frame = MakeFrame();
        ASSERT_NE(frame, nullptr);
    }
    static CBarFrame* MakeFrame()
    {
        auto* made = new CBarFrame;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CBarView);
        if (!made->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, &context))
            return nullptr;
        made->InitialUpdateFrame(nullptr, TRUE);
        Pump();
        return made;
    }
    // Pumps until done() holds, waiting for messages between; false after ten seconds.
    static bool WaitFor(const std::function<bool()>& done)
    {
        DWORD start = ::GetTickCount();
        while (!done()) {
            if (::GetTickCount() - start > 10000)
                return false;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            Pump();
        }
        return true;
    }
    // Queues a mouse message for a window at a screen point, the cursor moved there.
    static void Mouse(HWND to, UINT msg, WPARAM keys, POINT screen)
    {
        win32::detail::SetCursorPosState(screen);
        POINT client = screen;
        ::ScreenToClient(to, &client);
        win32::detail::PostInputMessage(to, msg, keys, MAKELPARAM(client.x, client.y));
    }
    // Drags a bar from a point of its client area by (dx, dy) (Escape on the way with cancel).
    static void DragBar(CControlBar& bar, POINT from, int dx, int dy, bool cancel = false)
    {
        POINT start = from;
        ::ClientToScreen(bar.m_hWnd, &start);
        POINT mid{start.x + dx / 2, start.y + dy / 2}, end{start.x + dx, start.y + dy};
        Mouse(bar.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, mid);
        if (cancel)
            win32::detail::PostInputMessage(bar.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
        Mouse(bar.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, end);
        Mouse(bar.m_hWnd, WM_LBUTTONUP, 0, end);
        win32::detail::SetCursorPosState(start);
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        Pump();
    }
    static RECT ScreenRect(HWND h)
    {
        RECT r{};
        ::GetWindowRect(h, &r);
        return r;
    }
    void TearDown() override
    {
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        Pump();
    }
    static void Pump()
    {
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageA(&m);
        }
    }
    RECT InFrame(HWND h)
    {
        RECT r{};
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(BarsTest, TheToolbarComesFromItsResourceAndASeparatorLeavesRoomForAChild)
{
    CToolBar& bar = frame->m_wndToolBar;
    ASSERT_EQ(bar.GetCount(), 5);
    EXPECT_EQ(bar.GetItemID(0), static_cast<UINT>(ID_FILE_NEW));
    EXPECT_EQ(bar.GetItemID(2), static_cast<UINT>(ID_SEPARATOR));
    EXPECT_EQ(bar.CommandToIndex(ID_GREYED), 3);
    EXPECT_EQ(bar.CommandToIndex(32999), -1);
    EXPECT_EQ(bar.m_sizeImage.cx, 16);
    EXPECT_EQ(bar.m_sizeButton.cx, 23);
    // The bar style went to the bar, not to the window.
    EXPECT_EQ(bar.GetBarStyle() & (CBRS_TOOLTIPS | CBRS_FLYBY), static_cast<DWORD>(CBRS_TOOLTIPS | CBRS_FLYBY));
    EXPECT_EQ(bar.GetStyle() & 0xFFFF, 0u);
    // Buttons side by side; a separator of 270 pixels moves the buttons after it.
    RECT b0, b1, sep, b3;
    bar.GetItemRect(0, &b0);
    bar.GetItemRect(1, &b1);
    EXPECT_EQ(b1.left, b0.right);
    bar.SetButtonInfo(2, 0, TBBS_SEPARATOR, 270);
    bar.GetItemRect(2, &sep);
    bar.GetItemRect(3, &b3);
    EXPECT_EQ(sep.right - sep.left, 270);
    EXPECT_EQ(b3.left, sep.right);
    // Images: the second button's is the second of the well (green), in the window's pixels.
    UINT id, style;
    int image;
    bar.GetButtonInfo(1, id, style, image);
    EXPECT_EQ(image, 1);
    bar.GetButtonInfo(3, id, style, image);
    EXPECT_EQ(image, 2);
}

TEST_F(BarsTest, TheViewMenusBarItemsAreCheckedWhileTheBarShowsAndToggleIt)
{
    struct Item : CCmdUI {
        int checked = -1, enabled = -1;
        void Enable(BOOL on) override { enabled = on ? 1 : 0, m_bEnableChanged = TRUE; }
        void SetCheck(int n) override { checked = n; }
        void SetText(LPCTSTR) override {}
    };
    for (UINT id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        CControlBar* bar = frame->GetControlBar(id);
        ASSERT_NE(bar, nullptr) << id;
        Item item;
        item.m_nID = id;
        item.DoUpdate(frame, TRUE);
        EXPECT_EQ(item.checked, 1) << id;
        EXPECT_NE(item.enabled, 0) << id;
        frame->SendMessage(WM_COMMAND, id);
        EXPECT_FALSE(bar->GetStyle() & WS_VISIBLE) << id;
        item.DoUpdate(frame, TRUE);
        EXPECT_EQ(item.checked, 0) << id;
        frame->SendMessage(WM_COMMAND, id);
        EXPECT_TRUE(bar->GetStyle() & WS_VISIBLE) << id;
    }
}

TEST_F(BarsTest, ButtonsFollowTheirCommandsAtTheNextIdlePassAndSendThem)
{
    CToolBar& bar = frame->m_wndToolBar;
    AfxGetApp()->m_pMainWnd = frame;
    AfxGetApp()->OnIdle(0);
    // A command with a handler is enabled, one without is greyed; the application's File New
    // counts.
    EXPECT_FALSE(bar.GetButtonStyle(bar.CommandToIndex(ID_BOTH)) & TBBS_DISABLED);
    EXPECT_FALSE(bar.GetButtonStyle(bar.CommandToIndex(ID_FILE_NEW)) & TBBS_DISABLED);
    EXPECT_TRUE(bar.GetButtonStyle(bar.CommandToIndex(ID_NO_HANDLER)) & TBBS_DISABLED);
    EXPECT_FALSE(bar.GetButtonStyle(bar.CommandToIndex(ID_GREYED)) & TBBS_DISABLED);
    // The button's pixels as the bar draws them.
    auto pixels = [&](int index) {
        ::RedrawWindow(bar.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT r;
        bar.GetItemRect(index, &r);
        HDC dc = ::GetDC(bar.m_hWnd);
        std::vector<COLORREF> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.push_back(::GetPixel(dc, x, y));
        ::ReleaseDC(bar.m_hWnd, dc);
        return out;
    };
    const std::vector<COLORREF> enabled = pixels(bar.CommandToIndex(ID_GREYED));
    frame->greyed = true;
    EXPECT_FALSE(bar.GetButtonStyle(bar.CommandToIndex(ID_GREYED)) & TBBS_DISABLED);
    AfxGetApp()->OnIdle(0);
    EXPECT_TRUE(bar.GetButtonStyle(bar.CommandToIndex(ID_GREYED)) & TBBS_DISABLED);
    // A greyed button shows its image's dark pixels in the shadow colour, over the highlight
    // colour one pixel down and to the right, on the face: never as when enabled.
    const std::vector<COLORREF> greyed = pixels(bar.CommandToIndex(ID_GREYED));
    ASSERT_EQ(greyed.size(), enabled.size());
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), shadow = ::GetSysColor(COLOR_BTNSHADOW),
                   highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    auto isDark = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128; };
    size_t darkPixels = 0;
    for (size_t i = 0; i < enabled.size(); ++i) {
        EXPECT_TRUE(greyed[i] == face || greyed[i] == shadow || greyed[i] == highlight) << "pixel " << i;
        if (isDark(enabled[i])) {
            ++darkPixels;
            EXPECT_EQ(greyed[i], shadow) << "pixel " << i;
        }
    }
    EXPECT_GT(darkPixels, 0u);
    EXPECT_NE(std::count(greyed.begin(), greyed.end(), highlight), 0);
    // A click on an enabled button sends its command; on a greyed one nothing.
    auto click = [&](int index) {
        RECT r;
        bar.GetItemRect(index, &r);
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        bar.SendMessage(WM_LBUTTONUP, 0, at);
        Pump();
    };
    click(bar.CommandToIndex(ID_BOTH));
    click(bar.CommandToIndex(ID_GREYED));
    EXPECT_EQ(frame->commands, std::vector<UINT>{ID_BOTH});
    frame->greyed = false;
    AfxGetApp()->OnIdle(0);
    click(bar.CommandToIndex(ID_GREYED));
    EXPECT_EQ(frame->commands, (std::vector<UINT>{ID_BOTH, ID_GREYED}));
    AfxGetApp()->m_pMainWnd = nullptr;
}

TEST_F(BarsTest, StatusPanesAreSizedFromTheirStringsAndShowThePrompt)
{
    CStatusBar& bar = frame->m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 3);
    UINT id, style;
    int wLong, wShort, w0;
    bar.GetPaneInfo(1, id, style, wLong);
    EXPECT_EQ(id, static_cast<UINT>(ID_INDICATOR_LONG));
    bar.GetPaneInfo(2, id, style, wShort);
    EXPECT_GT(wLong, wShort * 6);
    bar.GetPaneInfo(0, id, style, w0);
    EXPECT_EQ(style, static_cast<UINT>(SBPS_NOBORDERS | SBPS_STRETCH));
    EXPECT_STREQ(bar.GetPaneText(1), "MMMMMMMMMMMM");
    EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_SHORT), 2);
    // The first pane stretches: the fixed panes end at the bar's right edge.
    RECT client, last;
    ::GetClientRect(bar.m_hWnd, &client);
    bar.GetItemRect(2, &last);
    EXPECT_NEAR(last.right, client.right, 4);
    // The frame's prompt is the first pane: "Ready" after creation, a command's prompt on request.
    EXPECT_STREQ(bar.GetPaneText(0), "Ready");
    frame->SendMessage(WM_SETMESSAGESTRING, ID_BOTH);
    EXPECT_STREQ(bar.GetPaneText(0), "Both view and frame");
    frame->SetMessageText("Recording");
    EXPECT_STREQ(bar.GetPaneText(0), "Recording");
    CString text;
    bar.GetWindowText(text);
    EXPECT_STREQ(text, "Recording");
    // A pane's update handler sets its text at idle; SetPaneInfo changes what GetPaneInfo gives.
    AfxGetApp()->m_pMainWnd = frame;
    frame->indicatorText = "REC";
    AfxGetApp()->OnIdle(0);
    EXPECT_STREQ(bar.GetPaneText(2), "REC");
    bar.SetPaneInfo(1, ID_INDICATOR_LONG, SBPS_POPOUT, 40);
    bar.GetPaneInfo(1, id, style, wLong);
    EXPECT_EQ(style, static_cast<UINT>(SBPS_POPOUT));
    EXPECT_EQ(wLong, 40);
    AfxGetApp()->m_pMainWnd = nullptr;
}

TEST_F(BarsTest, TheLayoutPutsTheBarsAlongTheEdgesAndTheViewInTheRest)
{
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    RECT tool = InFrame(frame->m_wndToolBar.m_hWnd);
    RECT status = InFrame(frame->m_wndStatusBar.m_hWnd);
    RECT view = InFrame(frame->GetActiveView()->m_hWnd);
    EXPECT_EQ(tool.top, 0);
    EXPECT_EQ(tool.right - tool.left, client.right);
    EXPECT_EQ(tool.bottom - tool.top, 22 + 3 + 3);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(view.top, tool.bottom);
    EXPECT_EQ(view.bottom, status.top);
    // A hidden bar gives its room to the view.
    frame->m_wndToolBar.ShowWindow(SW_HIDE);
    frame->RecalcLayout();
    view = InFrame(frame->GetActiveView()->m_hWnd);
    EXPECT_EQ(view.top, 0);
}

TEST_F(BarsTest, BarsDockedByRectangleShareARowAndOthersStartNewRows)
{
    CToolBar second, third;
    ASSERT_TRUE(second.CreateEx(frame, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), 0xE830));
    ASSERT_TRUE(third.CreateEx(frame, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), 0xE831));
    static const UINT two[] = {ID_BOTH, ID_GREYED};
    second.SetButtons(two, 2);
    third.SetButtons(two, 2);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    frame->m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    second.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    third.EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(&frame->m_wndToolBar);
    // Just right of the first bar: its window rectangle moved right by one pixel.
    RECT first{};
    ::GetWindowRect(frame->m_wndToolBar.m_hWnd, &first);
    RECT beside = first;
    ::OffsetRect(&beside, 1, 0);
    frame->DockControlBar(&second, AFX_IDW_DOCKBAR_TOP, &beside);
    // Docked without a rectangle: a row of its own, below; the view starts under both rows.
    frame->DockControlBar(&third, AFX_IDW_DOCKBAR_TOP);
    RECT a = InFrame(frame->m_wndToolBar.m_hWnd), b = InFrame(second.m_hWnd);
    EXPECT_EQ(b.top, a.top);
    EXPECT_EQ(b.left, a.right);
    EXPECT_EQ(a.top, 0);
    RECT c = InFrame(third.m_hWnd);
    EXPECT_EQ(c.top, a.bottom);
    EXPECT_EQ(InFrame(frame->GetActiveView()->m_hWnd).top, c.bottom);
    // On the left: a vertical bar beside the view; hidden, its room goes back.
    frame->DockControlBar(&third, AFX_IDW_DOCKBAR_LEFT);
    c = InFrame(third.m_hWnd);
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, a.bottom);
    EXPECT_GT(c.bottom - c.top, c.right - c.left);
    EXPECT_EQ(InFrame(frame->GetActiveView()->m_hWnd).left, c.right);
    frame->ShowControlBar(&third, FALSE, FALSE);
    EXPECT_EQ(InFrame(frame->GetActiveView()->m_hWnd).left, 0);
    // Bars that go leave their rows' room.
    third.DestroyWindow();
    second.DestroyWindow();
    frame->RecalcLayout();
    EXPECT_EQ(InFrame(frame->GetActiveView()->m_hWnd).top, a.bottom);
}

TEST_F(BarsTest, TheDialogBarComesFromItsTemplateAndItsControlsWorkThroughTheFrame)
{
    ASSERT_TRUE(frame->AddDockingBars());
    CDialogBar& bar = frame->m_wndDialogBar;
    // The template's size in pixels, the controls of the template inside.
    RECT own = ScreenRect(bar.m_hWnd);
    EXPECT_GT(bar.m_sizeDefault.cx, 240);
    EXPECT_GT(bar.m_sizeDefault.cy, 22);
    EXPECT_EQ(own.bottom - own.top, bar.m_sizeDefault.cy);
    EXPECT_EQ(bar.GetDlgCtrlID(), 0xE840);
    HWND dock = ::GetDlgItem(bar.m_hWnd, IDC_DOCK_BACK), nobody = ::GetDlgItem(bar.m_hWnd, IDC_BAR_NOBODY);
    HWND edit = ::GetDlgItem(bar.m_hWnd, IDC_BAR_EDIT), check = ::GetDlgItem(bar.m_hWnd, IDC_BAR_CHECK);
    ASSERT_TRUE(dock && nobody && edit && check);
    // Docked at the bottom above the status bar; the view ends on its top.
    RECT inFrame = InFrame(bar.m_hWnd);
    EXPECT_EQ(inFrame.bottom, InFrame(frame->m_wndStatusBar.m_hWnd).top);
    EXPECT_EQ(InFrame(frame->GetActiveView()->m_hWnd).bottom, inFrame.top);
    // At idle: a button nobody handles is greyed, an edit is not, an update handler checks.
    AfxGetApp()->m_pMainWnd = frame;
    AfxGetApp()->OnIdle(0);
    EXPECT_TRUE(::IsWindowEnabled(dock));
    EXPECT_FALSE(::IsWindowEnabled(nobody));
    EXPECT_TRUE(::IsWindowEnabled(edit));
    EXPECT_EQ(::SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Its controls' commands and notifications reach the frame's handlers.
    ::SetWindowTextA(edit, "take 2");
    Pump();
    EXPECT_EQ(frame->commands, std::vector<UINT>{IDC_BAR_EDIT});
    frame->FloatControlBar(&bar, CPoint(300, 300));
    ASSERT_TRUE(bar.IsFloating());
    ::SendMessageA(dock, BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(frame->commands, (std::vector<UINT>{IDC_BAR_EDIT, IDC_DOCK_BACK}));
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_EQ(bar.m_nDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_BOTTOM));
    AfxGetApp()->m_pMainWnd = nullptr;
    // A template of a window of its own makes no bar.
    CDialogBar popup;
    EXPECT_FALSE(popup.Create(frame, IDD_POPUPBAR, CBRS_TOP, 0xE841));
    EXPECT_EQ(popup.m_hWnd, nullptr);
    EXPECT_FALSE(popup.Create(frame, 999, CBRS_TOP, 0xE842));
}

TEST_F(BarsTest, AViewClientSizeIsSetThroughTheFrameWithTheBarsAroundIt)
{
    ASSERT_TRUE(frame->AddDockingBars());
    // As a program sets its view's size: the frame grows by what the view lacks.
    CWnd* view = frame->GetActiveView();
    for (SIZE want : {SIZE{554, 504}, SIZE{720, 576}, SIZE{640, 480}}) {
        RECT vc{}, fw = ScreenRect(frame->m_hWnd);
        ::GetClientRect(view->m_hWnd, &vc);
        int cx = (fw.right - fw.left) + want.cx - vc.right, cy = (fw.bottom - fw.top) + want.cy - vc.bottom;
        frame->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::GetClientRect(view->m_hWnd, &vc);
        EXPECT_EQ(vc.right, want.cx);
        EXPECT_EQ(vc.bottom, want.cy);
    }
}

TEST_F(BarsTest, AFloatingBarLiesInASmallFrameCaptionedWithItsTitleAndStillWorks)
{
    ASSERT_TRUE(frame->AddDockingBars());
    CToolBar& bar = frame->m_wndToolBar;
    bar.SetWindowText("Standard");
    int viewTop = InFrame(frame->GetActiveView()->m_hWnd).top;
    frame->FloatControlBar(&bar, CPoint(400, 250));
    ASSERT_TRUE(bar.IsFloating());
    CMiniDockFrameWnd* mini = bar.m_pMiniFrame;
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(::GetParent(bar.m_hWnd), mini->m_hWnd);
    EXPECT_EQ(reinterpret_cast<HWND>(::GetWindowLongPtrA(mini->m_hWnd, GWLP_HWNDPARENT)), frame->m_hWnd);
    CString caption;
    mini->GetWindowText(caption);
    EXPECT_STREQ(caption, "Standard");
    RECT place = ScreenRect(mini->m_hWnd), client{};
    EXPECT_EQ(place.left, 400);
    EXPECT_EQ(place.top, 250);
    // The small frame's client area is the bar lying horizontally.
    ::GetClientRect(mini->m_hWnd, &client);
    CSize size = bar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(client.right, size.cx);
    EXPECT_EQ(client.bottom, size.cy);
    EXPECT_TRUE(bar.IsVisible());
    // Its row in the frame is gone: the view moves up.
    EXPECT_LT(InFrame(frame->GetActiveView()->m_hWnd).top, viewTop);
    // Its buttons still follow the frame's handlers and send their commands to it.
    AfxGetApp()->m_pMainWnd = frame;
    frame->greyed = true;
    AfxGetApp()->OnIdle(0);
    EXPECT_TRUE(bar.GetButtonStyle(bar.CommandToIndex(ID_GREYED)) & TBBS_DISABLED);
    RECT r;
    bar.GetItemRect(bar.CommandToIndex(ID_BOTH), &r);
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    bar.SendMessage(WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_EQ(frame->commands, std::vector<UINT>{ID_BOTH});
    AfxGetApp()->m_pMainWnd = nullptr;
    // The close box hides the bar with its frame; shown again, both come back.
    mini->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_FALSE(mini->IsWindowVisible());
    frame->ShowControlBar(&bar, TRUE, FALSE);
    EXPECT_TRUE(bar.IsVisible());
    // Docked again: back in the frame, the small frame gone.
    HWND miniWindow = mini->m_hWnd;
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_EQ(::GetParent(bar.m_hWnd), frame->m_hWnd);
    EXPECT_FALSE(::IsWindow(miniWindow));
    EXPECT_EQ(InFrame(frame->GetActiveView()->m_hWnd).top, viewTop);
}

TEST_F(BarsTest, ABarDraggedOutFloatsAndDraggedOntoAnEdgeDocksThere)
{
    ASSERT_TRUE(frame->AddDockingBars());
    frame->SetWindowPos(nullptr, 50, 50, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    CToolBar& bar = frame->m_wndSecond;
    RECT client{};
    ::GetClientRect(bar.m_hWnd, &client);
    POINT grip{2, client.bottom / 2};  // the border before the buttons
    // Called off with Escape: where it was.
    RECT before = ScreenRect(bar.m_hWnd);
    DragBar(bar, grip, 0, 150, true);
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_EQ(ScreenRect(bar.m_hWnd).top, before.top);
    // A click without a move stays a click.
    DragBar(bar, grip, 1, 1);
    EXPECT_FALSE(bar.IsFloating());
    // Into the middle of the view: it floats where it was dropped.
    DragBar(bar, grip, 0, 150);
    ASSERT_TRUE(bar.IsFloating());
    RECT floating = ScreenRect(bar.m_pMiniFrame->m_hWnd);
    EXPECT_EQ(floating.left, before.left);
    EXPECT_EQ(floating.top, before.top + 150);
    // Dragged again by its body, the small frame moves with it.
    ::GetClientRect(bar.m_hWnd, &client);
    DragBar(bar, POINT{2, client.bottom / 2}, 30, 20);
    ASSERT_TRUE(bar.IsFloating());
    EXPECT_EQ(ScreenRect(bar.m_pMiniFrame->m_hWnd).left, floating.left + 30);
    // Onto the bottom edge of the frame: docked there, beside the dialog bar's row.
    RECT fc{};
    ::GetClientRect(frame->m_hWnd, &fc);
    ::MapWindowPoints(frame->m_hWnd, nullptr, reinterpret_cast<POINT*>(&fc), 2);
    POINT from{2, client.bottom / 2}, start = from;
    ::ClientToScreen(bar.m_hWnd, &start);
    RECT status = ScreenRect(frame->m_wndStatusBar.m_hWnd);
    DragBar(bar, from, (fc.left + 100) - start.x, (status.top - 3) - start.y);
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_EQ(bar.m_nDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_BOTTOM));
    EXPECT_EQ(::GetParent(bar.m_hWnd), frame->m_hWnd);
    EXPECT_EQ(InFrame(frame->GetActiveView()->m_hWnd).bottom, std::min(InFrame(bar.m_hWnd).top,
                                                                         InFrame(frame->m_wndDialogBar.m_hWnd).top));
    // A bar that may not dock on the left floats when dropped there.
    RECT now{};
    ::GetClientRect(bar.m_hWnd, &now);
    from = POINT{2, now.bottom / 2};
    start = from;
    ::ClientToScreen(bar.m_hWnd, &start);
    POINT left{fc.left + 3, (fc.top + fc.bottom) / 2};
    DragBar(bar, from, left.x - start.x, left.y - start.y);
    EXPECT_TRUE(bar.IsFloating());
    // The toolbar may: docked on the left it lies vertically.
    CToolBar& first = frame->m_wndToolBar;
    ::GetClientRect(first.m_hWnd, &now);
    from = POINT{2, now.bottom / 2};
    start = from;
    ::ClientToScreen(first.m_hWnd, &start);
    DragBar(first, from, left.x - start.x, left.y - start.y);
    EXPECT_EQ(first.m_nDockBarID, static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
    RECT vertical = InFrame(first.m_hWnd);
    EXPECT_EQ(vertical.left, 0);
    EXPECT_GT(vertical.bottom - vertical.top, vertical.right - vertical.left);
}

TEST_F(BarsTest, TheBarLayoutComesBackFromTheProfile)
{
    ASSERT_TRUE(frame->AddDockingBars());
    // The second bar beside the first; the dialog bar floating; the status bar hidden.
    RECT first = ScreenRect(frame->m_wndToolBar.m_hWnd);
    ::OffsetRect(&first, 1, 0);
    frame->DockControlBar(&frame->m_wndSecond, AFX_IDW_DOCKBAR_TOP, &first);
    frame->FloatControlBar(&frame->m_wndDialogBar, CPoint(333, 222));
    frame->ShowControlBar(&frame->m_wndStatusBar, FALSE, FALSE);
    RECT second = InFrame(frame->m_wndSecond.m_hWnd);
    frame->SaveBarState("Frame Tests");
    frame->DestroyWindow();
    Pump();
    // A bar the profile names that the program no longer has is passed over.
    AfxGetApp()->WriteProfileInt("Frame Tests-Summary", "Bars", 5);
    AfxGetApp()->WriteProfileInt("Frame Tests-Bar4", "BarID", 0xE8FF);
    AfxGetApp()->WriteProfileInt("Frame Tests-Bar4", "DockBarID", AFX_IDW_DOCKBAR_LEFT);

    frame = MakeFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->AddDockingBars());
    EXPECT_FALSE(frame->m_wndDialogBar.IsFloating());
    frame->LoadBarState("Frame Tests");
    ASSERT_TRUE(frame->m_wndDialogBar.IsFloating());
    RECT mini = ScreenRect(frame->m_wndDialogBar.m_pMiniFrame->m_hWnd);
    EXPECT_EQ(mini.left, 333);
    EXPECT_EQ(mini.top, 222);
    CString caption;
    frame->m_wndDialogBar.m_pMiniFrame->GetWindowText(caption);
    EXPECT_STREQ(caption, "AVI Controller");
    RECT again = InFrame(frame->m_wndSecond.m_hWnd);
    EXPECT_EQ(again.top, second.top);
    EXPECT_EQ(again.left, second.left);
    EXPECT_FALSE(frame->m_wndStatusBar.IsVisible());
    EXPECT_TRUE(frame->m_wndToolBar.IsVisible());
    EXPECT_EQ(InFrame(frame->GetActiveView()->m_hWnd).top, again.bottom);
    // A point saved on a larger screen (or changed by hand) still leaves the bar on this one.
    for (int i = 0; i < 4; ++i) {
        CString section;
        section.Format("Frame Tests-Bar%d", i);
        if (AfxGetApp()->GetProfileInt(section, "BarID", 0) == 0xE840) {
            AfxGetApp()->WriteProfileInt(section, "XPos", 5000);
            AfxGetApp()->WriteProfileInt(section, "YPos", -300);
        }
    }
    frame->LoadBarState("Frame Tests");
    ASSERT_TRUE(frame->m_wndDialogBar.IsFloating());
    mini = ScreenRect(frame->m_wndDialogBar.m_pMiniFrame->m_hWnd);
    EXPECT_LT(mini.left, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(mini.top, 0);
}

TEST_F(BarsTest, AButtonsTipShowsTheTextAfterItsPromptWhileTheMouseRestsOnIt)
{
    CToolBar& bar = frame->m_wndToolBar;
    RECT item;
    bar.GetItemRect(bar.CommandToIndex(ID_BOTH), &item);
    POINT over{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ::ClientToScreen(bar.m_hWnd, &over);
    Mouse(bar.m_hWnd, WM_MOUSEMOVE, 0, over);
    ASSERT_TRUE(WaitFor([&] { return bar.GetToolTip() != nullptr; }));
    CWnd* tip = bar.GetToolTip();
    CString text;
    tip->GetWindowText(text);
    EXPECT_STREQ(text, "Both");
    EXPECT_TRUE(tip->IsWindowVisible());
    EXPECT_TRUE(tip->GetExStyle() & WS_EX_TOPMOST);
    RECT tr = ScreenRect(tip->m_hWnd);
    EXPECT_GT(tr.top, over.y);
    // The mouse leaves the bar: the tip goes.
    win32::detail::SetCursorPosState(POINT{over.x, over.y + 200});
    EXPECT_TRUE(WaitFor([&] { return bar.GetToolTip() == nullptr; }));
    // A button pressed hides a tip at once.
    Mouse(bar.m_hWnd, WM_MOUSEMOVE, 0, over);
    ASSERT_TRUE(WaitFor([&] { return bar.GetToolTip() != nullptr; }));
    POINT in{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(in.x, in.y));
    EXPECT_EQ(bar.GetToolTip(), nullptr);
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(in.x, in.y));
    Pump();
    // A tip still showing when the frame goes goes with it, and the bar forgets it.
    Mouse(bar.m_hWnd, WM_MOUSEMOVE, 0, over);
    ASSERT_TRUE(WaitFor([&] { return bar.GetToolTip() != nullptr; }));
    frame->DestroyWindow();
    frame = nullptr;
    Pump();
}

TEST_F(BarsTest, TheMenuItemUnderTheUserPromptsInTheStatusBarAndReadyComesBack)
{
    CStatusBar& bar = frame->m_wndStatusBar;
    HMENU file = ::GetSubMenu(::GetMenu(frame->m_hWnd), 0);
    struct Case {
        UINT item, flags;
        const char* prompt;
    } cases[] = {
        {ID_BOTH, MF_STRING, "Both view and frame"},
        {ID_FRAME_ONLY, MF_STRING | MF_HILITE, "Only the frame"},
        {1, MF_POPUP, ""},                  // a popup has no prompt of its own
        {ID_CHECKED, MF_STRING, ""},        // nor a command without a string
        {0, MF_SEPARATOR, ""},
    };
    for (const Case& c : cases) {
        frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(c.item, c.flags), reinterpret_cast<LPARAM>(file));
        EXPECT_STREQ(bar.GetPaneText(0), c.prompt) << c.item;
    }
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_BOTH, MF_STRING), reinterpret_cast<LPARAM>(file));
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_STREQ(bar.GetPaneText(0), "Ready");
    frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_BOTH, MF_STRING), reinterpret_cast<LPARAM>(file));
    frame->SendMessage(WM_EXITMENULOOP, FALSE, 0);
    EXPECT_STREQ(bar.GetPaneText(0), "Ready");
}

// A bar whose size follows where it lies, as a bar with a slider that hides while it stands
// upright: the layout asks it with the mode of its place.
class CModeBar : public CToolBar {
public:
    std::vector<DWORD> modes;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override
    {
        modes.push_back(dwMode);
        if (!(dwMode & (LM_HORZDOCK | LM_VERTDOCK)))
            return CSize(330, 32);  // floating
        return CToolBar::CalcDynamicLayout(nLength, dwMode);
    }
};

TEST_F(BarsTest, ADynamicBarIsAskedForItsSizeInTheModeOfItsPlace)
{
    CModeBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, CRect(0, 0, 0, 0), 0xE850));
    static const UINT two[] = {ID_BOTH, ID_GREYED};
    bar.SetButtons(two, 2);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    bar.EnableDocking(CBRS_ALIGN_ANY);
    struct Case {
        UINT dockBar;  // 0: floating
        DWORD mode;
    } cases[] = {
        {AFX_IDW_DOCKBAR_TOP, LM_HORZ | LM_HORZDOCK | LM_COMMIT},
        {AFX_IDW_DOCKBAR_LEFT, LM_VERTDOCK | LM_COMMIT},
        {AFX_IDW_DOCKBAR_BOTTOM, LM_HORZ | LM_HORZDOCK | LM_COMMIT},
        {0, LM_HORZ | LM_MRUWIDTH | LM_COMMIT},
    };
    for (const Case& c : cases) {
        bar.modes.clear();
        if (c.dockBar)
            frame->DockControlBar(&bar, c.dockBar);
        else
            frame->FloatControlBar(&bar, CPoint(200, 200));
        ASSERT_FALSE(bar.modes.empty()) << c.dockBar;
        EXPECT_NE(std::find(bar.modes.begin(), bar.modes.end(), c.mode), bar.modes.end()) << c.dockBar;
    }
    // Floating, its small frame holds the size it gave.
    RECT client{};
    ::GetClientRect(bar.m_pMiniFrame->m_hWnd, &client);
    EXPECT_EQ(client.right, 330);
    EXPECT_EQ(client.bottom, 32);
    bar.DestroyWindow();
    Pump();
}

}  // namespace
