// A single-document program on screen: a pinned frame with its menu, a toolbar and a status bar
// made from resource 128, driven with Qt's test input: the frame keeps its size, a click on the
// menu bar opens a popup whose items were updated as it opened and the chosen item's command
// reaches the view, the prompt of the item under the mouse shows while the menu is open, a click
// on a toolbar button sends its command, the fly-by prompt shows in the status bar; a floating
// toolbar and a dialog bar drawn on screen; data dragged between the program's windows to
// targets that take it, refuse it or hand files to the frame; data on the clipboard.
#include <afxwin.h>
#include <afxole.h>
#include <commctrl.h>

#include "guitest.h"
#include "ids.h"

#include <win32x/input.h>
#include <win32x/surface.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <algorithm>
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

// With this set, the frame lays its bars out as the programs do: a second bar docked just right
// of the toolbar, a bar with a slider over a wide separator at the bottom, the layout taken from
// the profile at creation and saved there when the frame closes.
bool g_programBars = false;

// The bar that carries a slider over its last item: a separator of 270 pixels.
class CSliderBar : public CToolBar {
public:
    HWND slider = nullptr;
    BOOL Make(CFrameWnd* parent)
    {
        static const UINT ids[] = {ID_BOTH, ID_SEPARATOR, ID_FRAME_ONLY};
        if (!CreateEx(parent, 0, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_TOOLTIPS, CRect(0, 0, 0, 0), 0xE840) ||
            !SetButtons(ids, 3))
            return FALSE;
        SetButtonInfo(2, ID_FRAME_ONLY, TBBS_SEPARATOR, 270);
        RECT r{};
        GetItemRect(2, &r);
        slider = ::CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, m_hWnd, reinterpret_cast<HMENU>(101), nullptr, nullptr);
        SetWindowText("WAV Controller");
        return slider != nullptr;
    }
};

// The frame: 556 x 325 without maximize box or sizing border, pinned by its size limits; a
// toolbar at the top with tooltips and fly-by prompts, a status bar of one pane.
class CScreenFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CScreenFrame)
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    CDialogBar m_wndDialogBar;
    CToolBar m_wndDeck;
    CSliderBar m_wndSlider;
    bool nobodyGreyAtOpen = false;
    std::vector<std::string> droppedFiles;
    std::vector<std::string> promptsWhileOpen;

    afx_msg void OnDropFiles(HDROP hDropInfo)
    {
        UINT n = ::DragQueryFileA(hDropInfo, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            char name[MAX_PATH];
            ::DragQueryFileA(hDropInfo, i, name, sizeof name);
            droppedFiles.push_back(name);
        }
        ::DragFinish(hDropInfo);
    }
    afx_msg LRESULT OnMenuSelectSeen(WPARAM wParam, LPARAM lParam)
    {
        LRESULT r = CFrameWnd::OnMenuSelectMsg(wParam, lParam);
        promptsWhileOpen.push_back(static_cast<LPCTSTR>(m_wndStatusBar.GetPaneText(0)));
        return r;
    }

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
        if (g_programBars) {
            static const UINT deck[] = {ID_GREYED, ID_NO_HANDLER};
            if (!m_wndDeck.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0), 0xE830) ||
                !m_wndDeck.SetButtons(deck, 2) || !m_wndSlider.Make(this))
                return -1;
            m_wndDeck.SetWindowText("Deck Controller");
            EnableDocking(CBRS_ALIGN_ANY);
            m_wndDeck.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
            m_wndSlider.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
            DockControlBar(&m_wndToolBar);
            RECT beside{};
            m_wndToolBar.GetWindowRect(&beside);
            ::OffsetRect(&beside, 1, 0);
            DockControlBar(&m_wndDeck, AFX_IDW_DOCKBAR_TOP, &beside);
            DockControlBar(&m_wndSlider, AFX_IDW_DOCKBAR_BOTTOM);
            LoadBarState("Frame Tests");
        }
        return 0;
    }
    afx_msg void OnClose()
    {
        if (g_programBars)
            SaveBarState("Frame Tests");
        CFrameWnd::OnClose();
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
    ON_WM_CLOSE()
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitPopup)
    ON_MESSAGE(WM_MENUSELECT, OnMenuSelectSeen)
    ON_COMMAND(ID_FRAME_ONLY, OnFrameOnly)
    ON_WM_DROPFILES()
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
    // While the menu was open the item under the mouse prompted; its end brought "Ready" back.
    auto& seen = frame->promptsWhileOpen;
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Both view and frame"), seen.end());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "Ready");
    EXPECT_STREQ(frame->m_wndStatusBar.GetPaneText(0), "Ready");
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

// A colour of GDI (0x00BBGGRR) as the surface holds it (0xRRGGBB).
uint32_t Rgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A frame with a floating toolbar and a dialog bar at the bottom, as a person sees it.
TEST_F(FrameOnScreen, AFloatingToolbarAndADialogBarAreDrawnOnScreen)
{
    ASSERT_TRUE(frame->m_wndDialogBar.Create(frame, IDD_CONTROLBAR, CBRS_BOTTOM | CBRS_TOOLTIPS, 0xE840));
    frame->m_wndDialogBar.SetWindowText("AVI Controller");
    frame->EnableDocking(CBRS_ALIGN_ANY);
    frame->m_wndDialogBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    frame->DockControlBar(&frame->m_wndDialogBar, AFX_IDW_DOCKBAR_BOTTOM);
    frame->m_wndToolBar.SetWindowText("Standard");
    RECT fr{};
    ::GetWindowRect(frame->m_hWnd, &fr);
    frame->FloatControlBar(&frame->m_wndToolBar, CPoint(fr.left + 120, fr.bottom + 40));
    CMiniDockFrameWnd* mini = frame->m_wndToolBar.m_pMiniFrame;
    ASSERT_NE(mini, nullptr);
    QWidget* miniForm = winqt::FormWidget(mini->m_hWnd);
    ASSERT_NE(miniForm, nullptr);
    ASSERT_TRUE(guitest::PumpGui([&] { return miniForm->isVisible() && !::GetUpdateRect(mini->m_hWnd, nullptr, FALSE); }));
    EXPECT_EQ(miniForm->windowTitle(), QString("Standard"));
    // The toolbar's face and the green image of its second button show in the small frame.
    CToolBar& bar = frame->m_wndToolBar;
    RECT b1{};
    bar.GetItemRect(1, &b1);
    const uint32_t face = Rgb(::GetSysColor(COLOR_BTNFACE));
    ASSERT_TRUE(guitest::PumpGui([&] { return (guitest::SurfacePixel(mini->m_hWnd, 2, 2) & 0xFFFFFF) == face; }));
    uint32_t image = guitest::SurfacePixel(mini->m_hWnd, (b1.left + b1.right) / 2, (b1.top + b1.bottom) / 2);
    EXPECT_NE(image & 0xFFFFFF, face);
    // The dialog bar's controls sit in the frame's surface, above the status bar.
    HWND dock = ::GetDlgItem(frame->m_wndDialogBar.m_hWnd, IDC_DOCK_BACK);
    ASSERT_TRUE(dock && ::IsWindowVisible(dock));
    RECT inFrame{};
    ::GetWindowRect(frame->m_wndDialogBar.m_hWnd, &inFrame);
    RECT status{};
    ::GetWindowRect(frame->m_wndStatusBar.m_hWnd, &status);
    EXPECT_EQ(inFrame.bottom, status.top);
    // Everything painted: the status bar shows its face again after the bars moved under the
    // frame's own fill, and the menu bar given at creation is drawn in its strip.
    std::function<bool(HWND)> painted = [&](HWND w) {
        if (::IsWindowVisible(w) && win32::detail::WindowNeedsPaint(w))
            return false;
        for (HWND c = ::FindWindowExA(w, nullptr, nullptr, nullptr); c; c = ::FindWindowExA(w, c, nullptr, nullptr))
            if (!painted(c))
                return false;
        return true;
    };
    ASSERT_TRUE(guitest::PumpGui([&] { return painted(frame->m_hWnd) && painted(mini->m_hWnd); }));
    RECT cr{};
    win32::detail::ClientScreenRect(frame->m_hWnd, cr);
    EXPECT_EQ(guitest::SurfacePixel(frame->m_hWnd, 10, status.top - cr.top + 5), face);
    EXPECT_TRUE(win32::detail::WithMenuBarImage(frame->m_hWnd, [](win32::detail::SurfaceView&) {}));
    // A look for a person (TAVIK_FRAME_SHOT: a folder): the screen is taken there once the
    // program says it is ready, and the test goes on once told it was taken.
    if (const char* dir = std::getenv("TAVIK_FRAME_SHOT")) {
        std::string ready = std::string(dir) + "/ready", taken = std::string(dir) + "/taken";
        std::ofstream(ready) << "ready\n";
        guitest::PumpGui([&] { return std::ifstream(taken).good(); });
    }
}

// The programs' bar layout: a floated bar, the program closed and started again, comes back
// floating at the same point with its slider, and the bars beside each other stay so.
TEST_F(FrameOnScreen, TheProgramsBarLayoutComesBackAfterTheProgramIsClosedAndStartedAgain)
{
    // The fixture's frame has the plain layout; this one is made again with the programs' bars.
    theApp.m_pMainWnd->DestroyWindow();
    guitest::PumpGui([] { return true; });
    g_programBars = true;
    auto start = [&] {
        theApp.OnFileNew();
        frame = dynamic_cast<CScreenFrame*>(theApp.m_pMainWnd);
        return frame && guitest::PumpGui([&] { return winqt::FormWidget(frame->m_hWnd)->isVisible(); });
    };
    ASSERT_TRUE(start());
    RECT tool{}, deck{};
    ::GetWindowRect(frame->m_wndToolBar.m_hWnd, &tool);
    ::GetWindowRect(frame->m_wndDeck.m_hWnd, &deck);
    EXPECT_EQ(deck.top, tool.top);
    EXPECT_EQ(deck.left, tool.right);
    RECT fr{};
    ::GetWindowRect(frame->m_hWnd, &fr);
    CPoint floatAt(fr.left + 40, fr.bottom + 30);
    frame->FloatControlBar(&frame->m_wndSlider, floatAt);
    ASSERT_TRUE(frame->m_wndSlider.IsFloating());
    // Closed as the user closes it.
    frame->SendMessage(WM_CLOSE);
    ASSERT_TRUE(guitest::PumpGui([&] { return theApp.m_pMainWnd == nullptr; }));
    MSG quit;
    while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }

    ASSERT_TRUE(start());
    CSliderBar& slider = frame->m_wndSlider;
    ASSERT_TRUE(slider.IsFloating());
    RECT mini{};
    ::GetWindowRect(slider.m_pMiniFrame->m_hWnd, &mini);
    EXPECT_EQ(mini.left, floatAt.x);
    EXPECT_EQ(mini.top, floatAt.y);
    EXPECT_EQ(winqt::FormWidget(slider.m_pMiniFrame->m_hWnd)->windowTitle(), QString("WAV Controller"));
    // The slider went with its bar into the small frame.
    EXPECT_EQ(win32::detail::TopLevelWindowOf(slider.slider), slider.m_pMiniFrame->m_hWnd);
    EXPECT_TRUE(::IsWindowVisible(slider.slider));
    ::GetWindowRect(frame->m_wndToolBar.m_hWnd, &tool);
    ::GetWindowRect(frame->m_wndDeck.m_hWnd, &deck);
    EXPECT_EQ(deck.top, tool.top);
    EXPECT_EQ(deck.left, tool.right);
    // Docked again for the next start.
    frame->DockControlBar(&slider, AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(win32::detail::TopLevelWindowOf(slider.slider), frame->m_hWnd);
    frame->SaveBarState("Frame Tests");
    g_programBars = false;
}

// A view that drags its document's file out, and a view beside it that takes drops (or refuses
// them, or leaves them to the view's defaults).
class CDropView : public CView {
public:
    enum Mode { Accept, Refuse, Default } mode = Accept;
    COleDropTarget target;
    std::vector<std::string> calls;
    std::string dropped;
    CPoint droppedAt;
    void OnDraw(CDC* pDC) override
    {
        CRect r;
        ::GetClientRect(m_hWnd, &r);
        pDC->FillSolidRect(&r, RGB(0, 128, 0));
    }
    DWORD OnDragEnter(COleDataObject* data, DWORD keys, CPoint point) override
    {
        calls.push_back("enter");
        return mode == Default ? CView::OnDragEnter(data, keys, point) : Answer();
    }
    DWORD OnDragOver(COleDataObject* data, DWORD keys, CPoint point) override
    {
        if (calls.empty() || calls.back() != "over")
            calls.push_back("over");
        return mode == Default ? CView::OnDragOver(data, keys, point) : Answer();
    }
    void OnDragLeave() override { calls.push_back("leave"); }
    BOOL OnDrop(COleDataObject* data, DWORD effect, CPoint point) override
    {
        calls.push_back("drop");
        if (mode == Default)
            return CView::OnDrop(data, effect, point);
        if (HGLOBAL files = data->GetGlobalData(CF_HDROP)) {
            char name[MAX_PATH] = {};
            ::DragQueryFileA(reinterpret_cast<HDROP>(files), 0, name, sizeof name);
            dropped = name;
            ::GlobalFree(files);
        }
        droppedAt = point;
        return TRUE;
    }
    DWORD Answer() const { return mode == Accept ? DROPEFFECT_COPY : DROPEFFECT_NONE; }
    void PostNcDestroy() override {}  // a member of the test, not a view of a document
};

class DragsOnScreen : public FrameOnScreen {
protected:
    void SetUp() override
    {
        FrameOnScreen::SetUp();
        ASSERT_TRUE(AfxOleInit());
        ::DragAcceptFiles(frame->m_hWnd, TRUE);
        source = frame->GetActiveView();
        // The target over the right half of the view.
        RECT v{};
        ::GetWindowRect(source->m_hWnd, &v);
        ::MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&v), 2);
        ASSERT_TRUE(target.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, (v.left + v.right) / 2, v.top,
                                    (v.right - v.left) / 2, v.bottom - v.top, frame->m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST + 1))));
        ASSERT_TRUE(target.target.Register(&target));
        EXPECT_FALSE(target.target.Register(&target));
        guitest::PumpGui([] { return true; });
    }
    void TearDown() override
    {
        win32::detail::SetKeyDown(VK_LBUTTON, false);
        if (target.m_hWnd)
            target.DestroyWindow();
        FrameOnScreen::TearDown();
    }
    static POINT ScreenCentre(HWND h)
    {
        RECT r{};
        ::GetWindowRect(h, &r);
        return Centre(r);
    }
    void Mouse(UINT msg, WPARAM keys, POINT screen)
    {
        win32::detail::SetCursorPosState(screen);
        POINT c = screen;
        ::ScreenToClient(source->m_hWnd, &c);
        win32::detail::PostInputMessage(source->m_hWnd, msg, keys, MAKELPARAM(c.x, c.y));
    }
    // The left button pressed in the left half of the view, the view capturing the mouse: the
    // point pressed and the rectangle around it a drag must leave.
    POINT PressToDrag(RECT& startRect)
    {
        RECT v{};
        ::GetWindowRect(source->m_hWnd, &v);
        POINT start{v.left + 20, (v.top + v.bottom) / 2};
        startRect = RECT{start.x - 5, start.y - 5, start.x + 5, start.y + 5};
        win32::detail::SetKeyDown(VK_LBUTTON, true);
        win32::detail::SetCursorPosState(start);
        ::SetCapture(source->m_hWnd);
        return start;
    }
    // A drag of data from the left half of the view, dropped at a screen point; what it did.
    DROPEFFECT DragTo(COleDataSource& data, POINT drop, bool leaveStart = true)
    {
        RECT startRect{};
        const POINT start = PressToDrag(startRect);
        if (leaveStart)
            Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{start.x + 20, start.y});
        else
            Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{start.x + 2, start.y});
        Mouse(WM_MOUSEMOVE, MK_LBUTTON, drop);
        Mouse(WM_LBUTTONUP, 0, drop);
        // The drop itself may come before the button's release (the window's message): the key
        // state is released when the input is taken.
        DROPEFFECT done = data.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &startRect);
        win32::detail::SetKeyDown(VK_LBUTTON, false);
        guitest::PumpGui([] { return true; });
        return done;
    }
    static HGLOBAL Files(const char* name)
    {
        return win32::detail::MakeDropFiles({name}, POINT{}, false);
    }
    CWnd* source = nullptr;
    CDropView target;
};

TEST_F(DragsOnScreen, DataDraggedToAnotherWindowIsTakenRefusedOrHandedToTheFrame)
{
    struct Case {
        CDropView::Mode mode;
        bool files;
        DROPEFFECT effect;
        bool targetDrop;  // the target's own OnDrop took it
        bool frameFiles;  // the frame got the files as its WM_DROPFILES
    } cases[] = {
        {CDropView::Accept, true, DROPEFFECT_COPY, true, false},
        {CDropView::Refuse, true, DROPEFFECT_NONE, false, false},
        {CDropView::Default, true, DROPEFFECT_COPY, false, true},
        {CDropView::Default, false, DROPEFFECT_NONE, false, false},  // no files: nothing to hand on
    };
    POINT over = ScreenCentre(target.m_hWnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        target.mode = c.mode;
        target.calls.clear();
        target.dropped.clear();
        frame->droppedFiles.clear();
        COleDataSource data;
        if (c.files) {
            data.CacheGlobalData(CF_HDROP, Files("Z:\\tmp\\clip 0001.avi"));
        } else {
            BITMAPINFOHEADER bih{sizeof bih, 1, 1, 1, 24, BI_RGB, 4, 0, 0, 0, 0};
            data.CacheGlobalData(CF_DIB, guitest::GlobalCopy(&bih, sizeof bih));
        }
        EXPECT_EQ(DragTo(data, over), c.effect);
        ASSERT_FALSE(target.calls.empty());
        EXPECT_EQ(target.calls.front(), "enter");
        EXPECT_EQ(target.calls.back(), c.effect != DROPEFFECT_NONE ? "drop" : "leave");
        if (c.targetDrop) {
            EXPECT_EQ(target.dropped, "Z:\\tmp\\clip 0001.avi");
            POINT client = over;
            ::ScreenToClient(target.m_hWnd, &client);
            EXPECT_EQ(target.droppedAt, CPoint(client));
        }
        if (c.frameFiles) {
            EXPECT_TRUE(guitest::PumpGui([&] { return !frame->droppedFiles.empty(); }));
        }
        EXPECT_EQ(frame->droppedFiles.size(), c.frameFiles ? 1u : 0u);
    }
}

TEST_F(DragsOnScreen, NoDragBeginsWhenTheButtonIsReleasedInsideTheStartRectangle)
{
    target.calls.clear();
    COleDataSource data;
    data.CacheGlobalData(CF_HDROP, Files("Z:\\tmp\\clip 0001.avi"));
    RECT startRect{};
    const POINT start = PressToDrag(startRect);
    Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{start.x + 2, start.y});
    Mouse(WM_LBUTTONUP, 0, POINT{start.x + 2, start.y});
    EXPECT_EQ(data.DoDragDrop(DROPEFFECT_COPY, &startRect), static_cast<DROPEFFECT>(DROPEFFECT_NONE));
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(::GetCapture(), nullptr);
}

// A data source counting its life.
class CCountedSource : public COleDataSource {
public:
    explicit CCountedSource(bool* gone) : gone(gone) {}
    ~CCountedSource() override { *gone = true; }
    bool* gone;
};

TEST_F(DragsOnScreen, APictureOnTheClipboardAndTheSourceGivenToIt)
{
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + 12, 0);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    *bih = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 12, 0, 0, 0, 0};
    dib[sizeof(BITMAPINFOHEADER)] = 0x7F;
    bool gone = false;
    auto* source = new CCountedSource(&gone);
    source->CacheGlobalData(CF_DIB, guitest::GlobalCopy(dib.data(), dib.size()));
    // What a taker gets is its own copy; the source keeps the cached memory.
    COleDataObject offered;
    offered.Attach(source->GetDataObject(), FALSE);
    EXPECT_TRUE(offered.IsDataAvailable(CF_DIB));
    EXPECT_FALSE(offered.IsDataAvailable(CF_HDROP));
    HGLOBAL copy = offered.GetGlobalData(CF_DIB);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(::GlobalSize(copy), dib.size());
    ::GlobalFree(copy);
    offered.Release();
    source->SetClipboard();
    EXPECT_TRUE(gone);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    HANDLE got = ::GetClipboardData(CF_DIB);
    ASSERT_NE(got, nullptr);
    auto* bytes = static_cast<const uint8_t*>(::GlobalLock(got));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(bytes)->biWidth, 2);
    EXPECT_EQ(bytes[sizeof(BITMAPINFOHEADER)], 0x7F);
    ::GlobalUnlock(got);
    ::CloseClipboard();
    // While another thread holds the clipboard open the call fails: the maker hears of it and
    // keeps the source.
    gone = false;
    auto* busy = new CCountedSource(&gone);
    busy->CacheGlobalData(CF_DIB, guitest::GlobalCopy(dib.data(), dib.size()));
    std::mutex lock;
    std::condition_variable cv;
    bool opened = false, release = false;
    std::thread holder([&] {
        BOOL ok = ::OpenClipboard(nullptr);
        {
            std::lock_guard<std::mutex> guard(lock);
            opened = true;
        }
        cv.notify_all();
        std::unique_lock<std::mutex> guard(lock);
        cv.wait(guard, [&] { return release; });
        if (ok)
            ::CloseClipboard();
    });
    {
        std::unique_lock<std::mutex> guard(lock);
        cv.wait(guard, [&] { return opened; });
    }
    HRESULT failed = S_OK;
    try {
        busy->SetClipboard();
    } catch (CException* e) {
        failed = COleException::Process(e);
        e->Delete();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_TRUE(FAILED(failed));
    EXPECT_FALSE(gone);
    busy->SetClipboard();
    EXPECT_TRUE(gone);
    // A source given back by its maker goes with its last reference.
    gone = false;
    auto* other = new CCountedSource(&gone);
    other->ExternalAddRef();
    EXPECT_EQ(other->InternalRelease(), 1u);
    EXPECT_FALSE(gone);
    EXPECT_EQ(other->InternalRelease(), 0u);
    EXPECT_TRUE(gone);
}

}  // namespace
