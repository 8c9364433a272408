/*
 * Builds the main window with its bars, shows the engine's progress in the status bar and keeps
 * the view's overlay in step with the window. Notices from the media engine and the board arrive
 * as command messages in OnCommand, which updates the panes and passes the event on to the view
 * found by GetKolvapView. Window events such as moving, activation, closing and session end are
 * likewise turned into calls on that view. Placement and bar layout are read from the profile at
 * creation and written back on close. A flag shared between running copies decides whether the
 * saved position is used.
 */
#include "MainFrm.h"

#include "KolvapApp.h"
#include "KolvapDoc.h"
#include "KolvapView.h"
#include "Timecode.h"
#include "VideoParts.h"
#include "resource.h"

#include <kvtx32.h>
#include <win32x/exports.h>

#include <atomic>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_GETMINMAXINFO()
    ON_WM_CLOSE()
    ON_WM_ACTIVATEAPP()
    ON_WM_SETCURSOR()
    ON_WM_DROPFILES()
    ON_WM_SYSCOMMAND()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_COMMAND(ID_VIEW_CONTROLBAR, OnViewControlBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CONTROLBAR, OnUpdateViewControlBar)
    ON_COMMAND(ID_VIEW_DECKBAR, OnViewDeckBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_DECKBAR, OnUpdateViewDeckBar)
    ON_COMMAND(101, OnDockSliderBar)
    ON_COMMAND(ID_ORIGINAL_SIZE, OnOriginalSize)
    ON_COMMAND(ID_SQUARE_PIXEL_SWITCH, OnSquarePixelSwitch)
END_MESSAGE_MAP()

namespace {

// The order fixes the pane numbers that SetPane is called with: 1 input, 2 transport, 3 timecode,
// 4 frame, 5 in, 6 out, 7 behind. ID_INDICATOR_BEHIND has to stay last, because OnCreate leaves it
// off by passing a count of 7 instead of 8.
const UINT kIndicators[] = {ID_SEPARATOR,       ID_INDICATOR_INPUT, ID_INDICATOR_TRANSPORT, ID_INDICATOR_TIMECODE,
                            ID_INDICATOR_FRAME, ID_INDICATOR_IN,    ID_INDICATOR_OUT,       ID_INDICATOR_BEHIND};

const char kBarState[] = "Bars";

// The instance flag lives in the program's shared data: 1 in the program file, 0 while a main
// window of any running copy is open.
struct InstanceData {
    // Read and written through std::atomic_ref, since several processes can touch it at once.
    int32_t flag;
};
const InstanceData& InstanceImage()
{
    static const InstanceData image{1};
    return image;
}
TAVIK_SHARED_SECTION(InstanceData, g_instance, InstanceImage);

}  // namespace

// When the shared section can't be had, a flag private to this process stands in. It starts at 1
// too, so such a copy acts as the first one and takes the saved position.
int32_t& CMainFrame::InstanceFlag()
{
    static int32_t local = 1;
    InstanceData* p = g_instance.get();
    return p != NULL ? p->flag : local;
}

CMainFrame::CMainFrame()
{
    m_bDspBehind = AfxGetApp()->GetProfileInt("Config", "DspBehind", 0) != 0;
    // The video standard is read once here; the default window height, timecodes and original size
    // all follow from it.
    m_bPal = ::KvtGetAdjustment(1) == 1;
    m_nFramesPerSecond = m_bPal ? 25 : 30;
    m_nLines = m_bPal ? 576 : 480;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    CWinApp* pApp = AfxGetApp();
    const int width = pApp->GetProfileInt("Config", "WindowWidth", -1);
    // A width of -1 means no placement was ever saved. The default height then depends on the
    // lines: 576 + 129 = 705 for PAL, 480 + 129 = 609 otherwise. The position is left as the
    // framework set it.
    if (width == -1) {
        cs.cx = 732;
        cs.cy = m_nLines + 129;
        return TRUE;
    }
    // Only the first running copy takes the saved position.
    if (std::atomic_ref<int32_t>(InstanceFlag()).load() == 1) {
        cs.x = pApp->GetProfileInt("Config", "WindowLeft", 5);
        cs.y = pApp->GetProfileInt("Config", "WindowTop", 4);
    }
    cs.cx = width;
    cs.cy = pApp->GetProfileInt("Config", "WindowHeight", 0);
    // Without a saved value, the show command the program was started with decides, so a start as
    // maximized is still honoured.
    if (pApp->GetProfileInt("Config", "Maximize", pApp->m_nCmdShow == SW_SHOWMAXIMIZED) != 0)
        pApp->m_nCmdShow = SW_SHOWMAXIMIZED;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // 1, 2.
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                               CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, m_bDspBehind ? 8 : 7))
        return -1;
    m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_NOBORDERS | SBPS_STRETCH, 5);
    // 3.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);

    // 4. The Deck Controller on the toolbar's row, to its left.
    m_wndDeckBar.m_nPopupMenu = IDR_DECK_POPUP;
    m_wndDeckBar.m_nDeck1Command = ID_DVDECK_1;
    m_wndDeckBar.m_nDeck2Command = ID_DVDECK_2;
    if (!m_wndDeckBar.Create(this, IDR_DECKBAR))
        return -1;
    m_wndDeckBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    CRect beside;
    // The toolbar has its docked rectangle only after a layout pass. That rectangle, shifted by
    // one pixel, is what makes DockControlBar place the deck bar in the same row instead of a new
    // one.
    RecalcLayout();
    m_wndToolBar.GetWindowRect(&beside);
    beside.OffsetRect(1, 0);
    const DWORD style = m_wndToolBar.GetBarStyle();
    const UINT side = (style & CBRS_ALIGN_TOP)      ? AFX_IDW_DOCKBAR_TOP
                      : (style & CBRS_ALIGN_BOTTOM) ? AFX_IDW_DOCKBAR_BOTTOM
                      : (style & CBRS_ALIGN_LEFT)   ? AFX_IDW_DOCKBAR_LEFT
                                                    : AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(&m_wndDeckBar, side, &beside);
    m_wndDeckBar.SetWindowText("Deck Controller");

    // 5. The AVI Controller at the bottom; the slider lies over its item 14.
    if (!m_wndSliderBar.Create(this, IDR_SLIDERBAR, 0xE840, 14))
        return -1;
    m_wndSliderBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    DockControlBar(&m_wndSliderBar, AFX_IDW_DOCKBAR_BOTTOM);
    m_wndSliderBar.SetWindowText("AVI Controller");

    // 6-8.
    SetStatusText("STOP");
    // Set only once all bars exist, so a creation that fails with -1 leaves the flag untouched.
    // PreCreateWindow has already run by now and has seen the old value.
    std::atomic_ref<int32_t>(InstanceFlag()).store(0);
    // Has to follow the creation and docking of the bars: the saved state is applied to existing
    // bars and replaces the default docking above.
    LoadBarState(kBarState);
    return 0;
}

// Can return NULL, for instance while the frame is still being created, so callers test the
// result.
CKolvapView* CMainFrame::GetKolvapView() const
{
    if (m_pView != NULL)
        return m_pView;
    CView* pView = const_cast<CMainFrame*>(this)->GetActiveView();
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CKolvapView)) ? static_cast<CKolvapView*>(pView) : NULL;
}

// Showing, hiding or docking a bar changes the view's area without moving or sizing the frame, so
// the overlay is repositioned from here as well.
void CMainFrame::RecalcLayout(BOOL bNotify)
{
    CFrameWnd::RecalcLayout(bNotify);
    if (CKolvapView* pView = GetKolvapView())
        pView->PositionOverlay(TRUE);
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    if (CKolvapView* pView = GetKolvapView()) {
        pView->PositionOverlay(TRUE);
        pView->PositionOverlay(TRUE);
    }
    // The slider keeps its created size until one non-zero width has been recorded below. The
    // window handles are tested because sizing messages can arrive before the bars exist.
    if (m_nLastWidth != 0 && m_wndSliderBar.m_hWnd != NULL && m_wndSliderBar.m_wndSlider.m_hWnd != NULL &&
        !m_wndSliderBar.IsCompact()) {
        // From the item's left edge to 16 pixels before the frame's width, at most 1000 wide.
        CRect r;
        m_wndSliderBar.GetItemRect(m_wndSliderBar.SliderItem(), &r);
        r.top -= 2;
        r.bottom += 2;
        // With a frame width of 800 and the item at 200, the slider gets 800 - 16 - 200 = 584
        // pixels. At 1300 the result of 1084 is cut to 1000.
        int width = cx - 16 - r.left;
        if (width < 0)
            width = 0;
        if (width > 1000)
            width = 1000;
        m_wndSliderBar.m_wndSlider.MoveWindow(r.left, r.top, width, r.Height());
    }
    // Minimizing reports a width of 0, which must not replace the last real size.
    if (cx != 0) {
        m_nLastWidth = cx;
        m_nLastHeight = cy;
    }
}

void CMainFrame::OnMove(int x, int y)
{
    CFrameWnd::OnMove(x, y);
    if (CKolvapView* pView = GetKolvapView())
        pView->PositionOverlay(TRUE);
}

// While m_nDrwDVstatus is set, the width is pinned by giving the minimum and maximum the same
// value; the height keeps only a lower limit. This message also arrives before there is a view,
// and then the defaults stand.
void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CFrameWnd::OnGetMinMaxInfo(lpMMI);
    CKolvapView* pView = GetKolvapView();
    if (pView == NULL || pView->m_nDrwDVstatus == 0)
        return;
    const int width = 554 + 2 * ::GetSystemMetrics(SM_CXFRAME);
    lpMMI->ptMaxSize.x = width;
    lpMMI->ptMinTrackSize.x = width;
    lpMMI->ptMaxTrackSize.x = width;
    CRect window, client;
    GetWindowRect(&window);
    pView->GetClientRect(&client);
    // The difference is what frame, menu and bars take up, so the view never gets less than 198
    // lines. A window 700 high with a client of 600 may shrink to 298.
    lpMMI->ptMinTrackSize.y = (window.Height() - client.Height()) + 198;
}

// These notices carry data in lParam, which the framework would take for a control's window
// handle. They are therefore handled before the base class and end with TRUE; other commands go on
// to the message map.
BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CKolvapView* pView = GetKolvapView();
    const LONG value = static_cast<LONG>(lParam);
    switch (LOWORD(wParam)) {
    case ID_EDIT_INOUT_CHANGED:
        if (pView != NULL)
            pView->OnEditInOutChanged();
        return TRUE;
    case ID_MEDIA_FRAME_SHOWN:
        ShowFramePosition(value);
        if (pView != NULL) {
            pView->UpdateSliderPosition();
            pView->OnDriverTick(FALSE);
        }
        return TRUE;
    case ID_BOARD_INTERRUPT:
        if (pView != NULL)
            pView->OnDriverTick(FALSE);
        return TRUE;
    case ID_MEDIA_CAPTURE_DONE:
        if (pView != NULL) {
            // The slider range is renewed before the view handles the end of the job. Unlike the
            // end of playback, which shows the frame passed in lParam, a finished capture puts the
            // position back to 0.
            pView->ResetSliderRange();
            pView->OnJobEnded();
        }
        SetPlayButton(FALSE);
        ShowFramePosition(0);
        SetBehindCount(0);
        SetStatusText("STOP");
        if (pView != NULL)
            pView->OnDriverTick(FALSE);
        return TRUE;
    case ID_STATUS_TEXT:
        // Here lParam is a pointer, so the full value is used and not the 32-bit copy above. The
        // text must stay valid until this call returns; 0 leaves the pane as it is and just
        // updates slider and band.
        if (lParam != 0 && m_wndStatusBar.m_hWnd != NULL)
            m_wndStatusBar.SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam));
        if (pView != NULL) {
            pView->UpdateSliderPosition();
            pView->OnDriverTick(FALSE);
        }
        return TRUE;
    case ID_MEDIA_PLAY_DONE:
    case ID_MEDIA_SHUTTLE_DONE:
        if (pView != NULL)
            pView->OnJobEnded();
        ShowFramePosition(value);
        SetPlayButton(FALSE);
        SetBehindCount(0);
        SetStatusText("STOP");
        return TRUE;
    default:
        return CFrameWnd::OnCommand(wParam, lParam);
    }
}

void CMainFrame::SetPane(int nIndex, const CString& text)
{
    // Calls made before the status bar exists, or for the pane left off the bar, are dropped
    // silently.
    if (m_wndStatusBar.m_hWnd != NULL && nIndex < m_wndStatusBar.GetCount())
        m_wndStatusBar.SetPaneText(nIndex, text);
}

CString CMainFrame::FormatTimecode(LONG nFrame) const
{
    CVideoStandard standard;
    standard.bPal = m_bPal;
    const CKolvapView* pView = GetKolvapView();
    standard.bDropFrame = pView != NULL && pView->m_bDropFrame;
    return ::FormatTimecode(nFrame, standard);
}

void CMainFrame::ShowFramePosition(LONG nFrame)
{
    // Frame notices come often, so an unchanged number costs no redraw. Code that writes panes 3
    // and 4 directly must also set m_nLastFrame, as ResetPositionPanes does, or the next update
    // may be skipped wrongly.
    if (nFrame == m_nLastFrame)
        return;
    m_nLastFrame = nFrame;
    // -1 stands for no position and blanks both panes. Other numbers are padded to eight digits,
    // 1500 becoming 00001500.
    if (nFrame == -1) {
        SetPane(3, CString());
        SetPane(4, CString());
        return;
    }
    CString frame;
    frame.Format("%08d", static_cast<int>(nFrame));
    SetPane(3, FormatTimecode(nFrame));
    SetPane(4, frame);
}

void CMainFrame::SetInText(LONG nFrame)
{
    SetPane(5, "in:" + FormatTimecode(nFrame));
}

void CMainFrame::SetOutText(LONG nFrame)
{
    SetPane(6, "out:" + FormatTimecode(nFrame));
}

void CMainFrame::SetBehindCount(int n)
{
    if (!m_bDspBehind)
        return;
    CString text;
    text.Format("%02d", n);
    SetPane(7, text);
}

void CMainFrame::SetStatusText(LPCTSTR lpszText)
{
    if (m_strStatus == lpszText)
        return;
    m_strStatus = lpszText;
    SetPane(2, m_strStatus);
}

void CMainFrame::ShowInputName(int nChannel)
{
    const char* text = nChannel == 0    ? "IN1"
                       : nChannel == 1  ? "IN2"
                       : nChannel == 16 ? "DV1"
                       : nChannel == 17 ? "DV2"
                                        : "AVI";
    if (m_strInput == text)
        return;
    m_strInput = text;
    SetPane(1, m_strInput);
}

void CMainFrame::ResetPositionPanes()
{
    // Matches the zeros written below, so a following ShowFramePosition(0) rightly finds nothing
    // to do.
    m_nLastFrame = 0;
    SetPane(3, "00:00:00:00");
    SetPane(4, "00000000");
    SetPane(5, "in:00:00:00:00");
    SetPane(6, "out:00:00:00:00");
    if (m_bDspBehind)
        SetPane(7, "00");
}

void CMainFrame::SetPlayButton(BOOL bPlaying)
{
    m_bPlayButton = bPlaying;
    // Only the picture of item 3 changes; its command remains ID_PLAY in both states.
    if (m_wndSliderBar.m_hWnd != NULL)
        m_wndSliderBar.SetButtonInfo(3, ID_PLAY, TBBS_BUTTON, bPlaying ? 11 : 2);
}

void CMainFrame::SaveWindowPlacement()
{
    CWinApp* pApp = AfxGetApp();
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!::GetWindowPlacement(m_hWnd, &wp))
        return;
    // The normal rectangle is the restored size even while the window is maximized or minimized.
    // The next start can thus open maximized and still restore to the right size.
    const RECT& r = wp.rcNormalPosition;
    pApp->WriteProfileInt("Config", "WindowLeft", r.left);
    pApp->WriteProfileInt("Config", "WindowTop", r.top);
    pApp->WriteProfileInt("Config", "WindowWidth", r.right - r.left);
    pApp->WriteProfileInt("Config", "WindowHeight", r.bottom - r.top);
    pApp->WriteProfileInt("Config", "Maximize", wp.showCmd == SW_SHOWMAXIMIZED ? 1 : 0);
}

// The board is held only while the program is active: switching away releases it for other
// programs, and coming back asks for it again.
void CMainFrame::OnActivateApp(BOOL bActive, DWORD dwThreadID)
{
    CFrameWnd::OnActivateApp(bActive, dwThreadID);
    if (CKolvapView* pView = GetKolvapView()) {
        if (bActive)
            pView->ReacquireHardware();
        else
            pView->ReleaseHardware();
    }
}

BOOL CMainFrame::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // WM_SETCURSOR names the mouse message that caused it, so a middle press is noticed here even
    // over child windows. m_bMiddleDown limits the switch to one per press.
    if (message == WM_MBUTTONDOWN) {
        if (!m_bMiddleDown) {
            m_bMiddleDown = TRUE;
            if (CKolvapView* pView = GetKolvapView()) {
                // Without a playing or paused engine the deck's jog mode switches.
                if (pView->m_pEngine->GetState() != CAVIThread::statePlaying)
                    pView->m_bDeckJogMode = !pView->m_bDeckJogMode;
            }
        }
    } else if (message == WM_MBUTTONUP || ::GetAsyncKeyState(VK_MBUTTON) >= 0) {
        // A non-negative key state means the button is up. This also clears the flag after a
        // release outside the window, whose WM_MBUTTONUP never came here.
        m_bMiddleDown = FALSE;
    }
    return CFrameWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CMainFrame::OnDropFiles(HDROP hDropInfo)
{
    ::SetForegroundWindow(m_hWnd);
    char name[MAX_PATH] = {0};
    // Index 0xFFFFFFFF asks for the number of files; of several dropped files, the first is
    // opened.
    if (::DragQueryFile(hDropInfo, 0xFFFFFFFF, NULL, 0) > 0 && ::DragQueryFile(hDropInfo, 0, name, sizeof name) > 0)
        AfxGetApp()->OpenDocumentFile(name);
    ::DragFinish(hDropInfo);
}

// Each early return leaves the window open. The order matters: the job is stopped first, then
// placement and bar state are saved while the windows still exist, and the base class destroys
// them last.
void CMainFrame::OnClose()
{
    CKolvapView* pView = GetKolvapView();
    if (pView != NULL) {
        // 1. A deck or search loop runs.
        if (pView->m_nModalLoop != 0)
            return;
        // 2. The program's close neither hands the board over nor keeps the display's width.
        pView->m_nDrwDVstatus = 0;
        pView->m_nReleaseOverlay = 0;
        // 3. A job is being stopped: close once it has ended.
        if (pView->m_bStopping) {
            // Remembers the wish to close while the stop in progress finishes; closing here would
            // pull the window away from under that job.
            pView->m_bClosePending = TRUE;
            pView->m_pEngine->RequestAbort();
            return;
        }
        // 4.
        pView->StopAndWait();
    }
    SaveWindowPlacement();
    std::atomic_ref<int32_t>(InstanceFlag()).store(1);
    SaveBarState(kBarState);
    CFrameWnd::OnClose();
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The low four bits of a system command are used by Windows itself and must be masked off
    // before comparing. The command is still passed on, so the screen saver starts with the
    // overlay closed.
    if ((nID & 0xFFF0) == SC_SCREENSAVE) {
        if (CKolvapView* pView = GetKolvapView()) {
            if (pView->m_bOverlayOpen)
                pView->CloseOverlay(TRUE);
            pView->m_bReopenOverlay = TRUE;
        }
    }
    CFrameWnd::OnSysCommand(nID, lParam);
}

BOOL CMainFrame::OnQueryEndSession()
{
    const BOOL bYes = CFrameWnd::OnQueryEndSession();
    // Jobs are stopped once the base class agrees, but another program may still refuse the end of
    // the session. Shutdown therefore waits for OnEndSession with bEnding set.
    if (bYes)
        if (CKolvapView* pView = GetKolvapView())
            pView->StopAndWait();
    return bYes;
}

void CMainFrame::OnEndSession(BOOL bEnding)
{
    if (bEnding)
        if (CKolvapView* pView = GetKolvapView())
            pView->Shutdown();
    CFrameWnd::OnEndSession(bEnding);
}

void CMainFrame::OnViewControlBar()
{
    ShowControlBar(&m_wndSliderBar, !m_wndSliderBar.IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateViewControlBar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndSliderBar.IsWindowVisible());
}

void CMainFrame::OnViewDeckBar()
{
    ShowControlBar(&m_wndDeckBar, !m_wndDeckBar.IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateViewDeckBar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndDeckBar.IsWindowVisible());
}

// Brings the slider bar back to the bottom edge from wherever it floats or is docked.
void CMainFrame::OnDockSliderBar()
{
    DockControlBar(&m_wndSliderBar, AFX_IDW_DOCKBAR_BOTTOM);
}

void CMainFrame::OnOriginalSize()
{
    CKolvapView* pView = GetKolvapView();
    if (pView == NULL)
        return;
    int top;
    const CSize size = OriginalClientSize(pView->m_bWide, pView->m_nDrwDVstatus != 0, pView->m_nSquarePixel != 0, m_bPal,
                                          &top);
    CRect window, client;
    GetWindowRect(&window);
    pView->GetClientRect(&client);
    // Keeps the border and bars and swaps the client part: a window of 740 with a client of 720
    // becomes 788 for a picture of 768. A negative top from OriginalClientSize means the window
    // keeps its vertical position.
    const int width = window.Width() + size.cx - client.Width();
    const int height = window.Height() + size.cy - client.Height();
    SetWindowPos(NULL, window.left, top >= 0 ? top : window.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SaveWindowPlacement();
    pView->PositionOverlay(TRUE);
}

void CMainFrame::OnSquarePixelSwitch()
{
    // Passes on the setting's own ID rather than that of this command, so both go through the same
    // code in the view.
    if (CKolvapView* pView = GetKolvapView())
        pView->OnSettingToggle(ID_SQUARE_PIXEL);
}
