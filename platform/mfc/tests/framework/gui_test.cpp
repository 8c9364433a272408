// A single-document program on screen: a pinned frame with its menu, a toolbar and a status bar
// made from resource 128, driven with Qt's test input: the frame keeps its size, a click on the
// menu bar opens a popup whose items were updated as it opened and the chosen item's command
// reaches the view, a click on a toolbar button sends its command, the fly-by prompt shows in
// the status bar.
#include <afxwin.h>

#include "guitest.h"
#include "ids.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

class CScreenApp : public CWinApp {
public:
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CScreenApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()
CScreenApp theApp;

class CScreenDoc : public CDocument {
    DECLARE_DYNCREATE(CScreenDoc)
};
IMPLEMENT_DYNCREATE(CScreenDoc, CDocument)

class CScreenView : public CView {
    DECLARE_DYNCREATE(CScreenView)
public:
    void OnDraw(CDC* pDC) override
    {
        CRect r;
        ::GetClientRect(m_hWnd, &r);
        pDC->FillSolidRect(&r, RGB(0, 0, 128));
    }
    afx_msg void OnBoth() { g_log.push_back("view:both"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CScreenView, CView)
BEGIN_MESSAGE_MAP(CScreenView, CView)
    ON_COMMAND(ID_BOTH, OnBoth)
END_MESSAGE_MAP()

// The frame: 556 x 325 without maximize box or sizing border, pinned by its size limits; a
// toolbar at the top with tooltips and fly-by prompts, a status bar of one pane.
class CScreenFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CScreenFrame)
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    bool nobodyGreyAtOpen = false;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        if (!CFrameWnd::PreCreateWindow(cs))
            return FALSE;
        cs.cx = 556;
        cs.cy = 325;
        cs.style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
        return TRUE;
    }
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        static const UINT indicators[] = {ID_SEPARATOR};
        if (!m_wndToolBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY |
                                                CBRS_SIZE_DYNAMIC) ||
            !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
            return -1;
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 1))
            return -1;
        m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        return 0;
    }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi)
    {
        POINT size = Pinned();
        mmi->ptMaxSize = mmi->ptMinTrackSize = mmi->ptMaxTrackSize = size;
    }
    static POINT Pinned()
    {
        int b = ::GetSystemMetrics(SM_CXBORDER);
        return POINT{554 + 2 * b, 292 + ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYMENU) + 2 * b};
    }
    afx_msg LRESULT OnInitPopup(WPARAM wParam, LPARAM lParam)
    {
        LRESULT r = CFrameWnd::OnInitMenuPopupMsg(wParam, lParam);
        HMENU popup = reinterpret_cast<HMENU>(wParam);
        nobodyGreyAtOpen = (::GetMenuState(popup, ID_NO_HANDLER, MF_BYCOMMAND) & MF_GRAYED) != 0;
        return r;
    }
    afx_msg void OnFrameOnly() { g_log.push_back("frame:only"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CScreenFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CScreenFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_GETMINMAXINFO()
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitPopup)
    ON_COMMAND(ID_FRAME_ONLY, OnFrameOnly)
END_MESSAGE_MAP()

// Steps run from a timer while a menu loop holds the thread; each acts once its condition holds.
std::vector<std::function<bool()>>* g_steps = nullptr;
size_t g_next = 0;
void CALLBACK StepTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_steps && g_next < g_steps->size() && (*g_steps)[g_next]())
        ++g_next;
}

class FrameOnScreen : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        // On a display (TAVIK_FRAME_ON_DISPLAY, under Xvfb) the application comes up there.
        if (!qApp && std::getenv("TAVIK_FRAME_ON_DISPLAY")) {
            static int argc = 1;
            static char name[] = "mfc_framework_gui_tests";
            static char* argv[] = {name, nullptr};
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            new QApplication(argc, argv);
        }
        guitest::GuiTest::SetUp();
        root.appendMachineIni("[System]\nLanguage=1033\n");
        g_log.clear();
        theApp.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CScreenDoc),
                                                     RUNTIME_CLASS(CScreenFrame), RUNTIME_CLASS(CScreenView)));
        theApp.OnFileNew();
        frame = dynamic_cast<CScreenFrame*>(theApp.m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(guitest::PumpGui([&] { return winqt::FormWidget(frame->m_hWnd)->isVisible(); }));
        timer = ::SetTimer(nullptr, 0, 10, StepTick);
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, timer);
        g_steps = nullptr;
        if (theApp.m_pMainWnd)
            theApp.m_pMainWnd->DestroyWindow();
        delete theApp.m_pDocManager;
        theApp.m_pDocManager = nullptr;
        guitest::GuiTest::TearDown();
    }
    // A click at a point of the frame's client area (the form holds the menu strip above it).
    void ClickClient(POINT p)
    {
        QWidget* form = winqt::FormWidget(frame->m_hWnd);
        QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(p.x, p.y + ::GetSystemMetrics(SM_CYMENU)));
    }
    void ClickScreen(POINT p)
    {
        RECT c{};
        win32::detail::ClientScreenRect(frame->m_hWnd, c);
        ClickClient(POINT{p.x - c.left, p.y - c.top});
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    CScreenFrame* frame = nullptr;
    UINT_PTR timer = 0;
};

TEST_F(FrameOnScreen, ThePinnedFrameKeepsItsSizeWithItsBarsInside)
{
    RECT r{};
    ::GetWindowRect(frame->m_hWnd, &r);
    POINT pinned = CScreenFrame::Pinned();
    EXPECT_EQ(r.right - r.left, pinned.x);
    EXPECT_EQ(r.bottom - r.top, pinned.y);
    ::SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
    RECT after{};
    ::GetWindowRect(frame->m_hWnd, &after);
    EXPECT_EQ(after.right - after.left, pinned.x);
    EXPECT_EQ(after.bottom - after.top, pinned.y);
    // The bars along the edges, the view between them, each shown.
    RECT client{}, tool{}, status{}, view{};
    ::GetClientRect(frame->m_hWnd, &client);
    ::GetWindowRect(frame->m_wndToolBar.m_hWnd, &tool);
    ::GetWindowRect(frame->m_wndStatusBar.m_hWnd, &status);
    ::GetWindowRect(frame->GetActiveView()->m_hWnd, &view);
    EXPECT_EQ(view.top, tool.bottom);
    EXPECT_EQ(view.bottom, status.top);
    EXPECT_EQ(status.right - status.left, client.right);
    EXPECT_STREQ(frame->m_wndStatusBar.GetPaneText(0), "Ready");
}

TEST_F(FrameOnScreen, AMenuOpenedWithTheMouseIsUpdatedAndItsChoiceReachesTheView)
{
    RECT fileItem{};
    ASSERT_TRUE(::GetMenuItemRect(frame->m_hWnd, ::GetMenu(frame->m_hWnd), 0, &fileItem));
    std::vector<std::function<bool()>> steps{[&] {
        HWND popup = ::FindWindowA("#32768", nullptr);
        RECT item{};
        HMENU file = ::GetSubMenu(::GetMenu(frame->m_hWnd), 0);
        if (!popup || !::GetMenuItemRect(nullptr, file, 1, &item))
            return false;
        // The popup's own form takes the click.
        QWidget* form = winqt::FormWidget(popup);
        RECT pc{};
        win32::detail::ClientScreenRect(popup, pc);
        POINT c = Centre(item);
        QTest::mouseClick(form, Qt::LeftButton, {}, QPoint(c.x - pc.left, c.y - pc.top));
        return true;
    }};
    g_steps = &steps;
    g_next = 0;
    RECT c{};
    win32::detail::ClientScreenRect(frame->m_hWnd, c);
    POINT at = Centre(fileItem);
    QTest::mouseClick(winqt::FormWidget(frame->m_hWnd), Qt::LeftButton, {},
                      QPoint(at.x - c.left, at.y - c.top + ::GetSystemMetrics(SM_CYMENU)));
    ASSERT_TRUE(guitest::PumpGui([&] { return !g_log.empty(); }));
    EXPECT_TRUE(frame->nobodyGreyAtOpen);
    EXPECT_EQ(g_log, std::vector<std::string>{"view:both"});
}

TEST_F(FrameOnScreen, AToolbarClickSendsItsCommandAndTheMouseOverItShowsItsPrompt)
{
    CToolBar& bar = frame->m_wndToolBar;
    RECT item{};
    bar.GetItemRect(bar.CommandToIndex(ID_BOTH), &item);
    ::MapWindowPoints(bar.m_hWnd, nullptr, reinterpret_cast<POINT*>(&item), 2);
    ClickScreen(Centre(item));
    ASSERT_TRUE(guitest::PumpGui([&] { return !g_log.empty(); }));
    EXPECT_EQ(g_log, std::vector<std::string>{"view:both"});
    // Fly-by: the command's prompt while the mouse is over its button.
    RECT c{};
    win32::detail::ClientScreenRect(frame->m_hWnd, c);
    POINT p = Centre(item);
    QTest::mouseMove(winqt::FormWidget(frame->m_hWnd), QPoint(p.x - c.left, p.y - c.top + ::GetSystemMetrics(SM_CYMENU)));
    ASSERT_TRUE(guitest::PumpGui([&] { return frame->m_wndStatusBar.GetPaneText(0) == "Both view and frame"; }));
}

}  // namespace
