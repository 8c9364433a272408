// Control bars in a frame: the toolbar from its resource with a wide separator, its buttons
// following their commands' update at the next idle pass and sending their commands when
// clicked; the status bar's panes sized from their strings, its first pane the frame's prompt;
// the frame's layout with the bars along the edges and the view in the rest.
#include <afxwin.h>

#include "ids.h"
#include "testroot.h"

#include <gtest/gtest.h>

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
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_BOTH, OnBoth)
    ON_COMMAND(ID_GREYED, OnGreyed)
    ON_UPDATE_COMMAND_UI(ID_GREYED, OnUpdateGreyed)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_SHORT, OnUpdateShort)
END_MESSAGE_MAP()

class BarsTest : public win32test::MachineRootTest {
protected:
    CBarFrame* frame = nullptr;
    void SetUp() override
    {
        root.appendMachineIni("[System]\nLanguage=1033\n");
        frame = new CBarFrame;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CBarView);
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW, nullptr, &context));
        frame->InitialUpdateFrame(nullptr, TRUE);
        Pump();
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
    frame->greyed = true;
    EXPECT_FALSE(bar.GetButtonStyle(bar.CommandToIndex(ID_GREYED)) & TBBS_DISABLED);
    AfxGetApp()->OnIdle(0);
    EXPECT_TRUE(bar.GetButtonStyle(bar.CommandToIndex(ID_GREYED)) & TBBS_DISABLED);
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

}  // namespace
