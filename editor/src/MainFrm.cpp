/*
 * Builds the editor's frame window with its toolbar, status panes and two further dockable bars,
 * and turns commands sent to it into calls on the active view and text in the panes. OnCommand
 * handles the internal ids itself, reading a frame number or a text pointer from lParam where one
 * is needed, and leaves other ids to the base class. The Show functions write through SetPane.
 * Window placement and bar layout are saved in OnClose and read back when the next frame is
 * created.
 */
#include "MainFrm.h"

#include "EditorApp.h"
#include "MediaFiles.h"
#include "TesmarDoc.h"
#include "TesmarView.h"
#include "Timecode.h"
#include "resource.h"

#include <win32x/shared.h>

#include <atomic>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_ACTIVATEAPP()
    ON_WM_DROPFILES()
    ON_WM_SETCURSOR()
    ON_COMMAND(ID_VIEW_DECKBAR, OnViewDeckBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_DECKBAR, OnUpdateViewDeckBar)
    ON_COMMAND(ID_VIEW_CONTROLBAR, OnViewControlBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CONTROLBAR, OnUpdateViewControlBar)
END_MESSAGE_MAP()

namespace {

// A place in this list is the pane number given to SetPane: 1 input, 2 transport, 3 and 4
// position, 5 and 6 total, 7 audio format, 8 the behind count. The last must stay last, because
// OnCreate leaves it out by passing 8 instead of 9.
const UINT kIndicators[] = {ID_SEPARATOR,         ID_INDICATOR_INPUT, ID_INDICATOR_TRANSPORT,
                            ID_INDICATOR_TIMECODE, ID_INDICATOR_FRAME, ID_INDICATOR_TOTAL,
                            ID_INDICATOR_TOTAL_FRAMES, ID_INDICATOR_AUDIO, ID_INDICATOR_BEHIND};

const char kBarState[] = "Bars";

}  // namespace

volatile int32_t* CMainFrame::InstanceFlag()
{
    // Shared by every running copy of the program; 1 while no editor window is open.
    static volatile int32_t* s_pFlag = [] {
        static const int32_t initial = 1;
        void* p = win32::detail::AttachSharedSection("zunedit.instance", &initial, sizeof initial, NULL);
        // If the section cannot be attached, a word private to this process takes its place:
        // callers still get a valid pointer, but other copies do not see the value.
        static int32_t local = 1;
        return static_cast<volatile int32_t*>(p != NULL ? p : &local);
    }();
    return s_pFlag;
}

CMainFrame::CMainFrame()
{
    m_nDspBehind = AfxGetApp()->GetProfileInt("Config", "DspBehind", 0);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    CWinApp* pApp = AfxGetApp();
    if (*InstanceFlag() == 1) {
        cs.x = pApp->GetProfileInt("Config", "WindowLeft", 5);
        cs.y = pApp->GetProfileInt("Config", "WindowTop", 4);
    }
    cs.cx = pApp->GetProfileInt("Config", "WindowWidth", 1007);
    cs.cy = pApp->GetProfileInt("Config", "WindowHeight", 736);
    // With no Maximize value stored, the way the program was started decides. A stored 0 leaves
    // m_nCmdShow as it is.
    if (pApp->GetProfileInt("Config", "Maximize", pApp->m_nCmdShow == SW_SHOWMAXIMIZED) != 0)
        pApp->m_nCmdShow = SW_SHOWMAXIMIZED;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                               CRect(0, 0, 0, 0), 0xE800) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, 0xE801) ||
        !m_wndStatusBar.SetIndicators(kIndicators, m_nDspBehind != 0 ? 9 : 8))
        return -1;
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);

    if (!m_wndDeckBar.Create(this, IDR_DECKBAR))
        return -1;
    m_wndDeckBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    // Beside the toolbar, on the side the toolbar's dock style names.
    CRect beside;
    m_wndToolBar.GetWindowRect(&beside);
    // The rectangle overlaps the toolbar's but lies one pixel to the right, which makes the
    // docking code put the deck bar after the toolbar on the same row instead of on a new one.
    beside.OffsetRect(1, 0);
    DWORD style = m_wndToolBar.GetBarStyle();
    UINT side = (style & CBRS_ALIGN_TOP) ? AFX_IDW_DOCKBAR_TOP
                : (style & CBRS_ALIGN_BOTTOM) ? AFX_IDW_DOCKBAR_BOTTOM
                : (style & CBRS_ALIGN_LEFT)   ? AFX_IDW_DOCKBAR_LEFT
                                              : AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(&m_wndDeckBar, side, &beside);
    m_wndDeckBar.SetWindowText("Deck Controller");

    if (!m_wndSliderBar.Create(this, IDR_SLIDERBAR))
        return -1;
    m_wndSliderBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    DockControlBar(&m_wndSliderBar, AFX_IDW_DOCKBAR_BOTTOM);
    m_wndSliderBar.SetWindowText("AVI Controller");

    SetTransportText("STOP");
    SetPane(7, " ");
    *InstanceFlag() = 0;
    // Has to come after the three bars are created and docked, since the saved layout is applied
    // to existing bars.
    LoadBarState(kBarState);
    return 0;
}

CTesmarView* CMainFrame::GetTesmarView() const
{
    // GetActiveView is not const, hence the cast. The result is NULL while no view is active or
    // the active one is of another class, so callers must test it.
    CView* pView = const_cast<CMainFrame*>(this)->GetActiveView();
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CTesmarView)) ? static_cast<CTesmarView*>(pView) : NULL;
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    if (CTesmarView* pView = GetTesmarView())
        pView->PositionOverlay(TRUE);
    // The first size message only sets m_bSizedOnce; the slider is stretched from the second one
    // on.
    if (m_bSizedOnce && m_wndSliderBar.m_hWnd != NULL && m_wndSliderBar.m_wndSlider.m_hWnd != NULL &&
        !m_wndSliderBar.IsCompact()) {
        // The slider reaches to the frame's right edge, at most 1000 pixels long.
        CRect r;
        m_wndSliderBar.GetItemRect(CSliderToolBar::kSliderItem, &r);
        r.top -= 2;
        r.bottom += 2;
        // With r.left at 200, a cx of 800 gives a right edge of 784, a cx of 1500 gives 1200
        // instead of 1484, and a cx of 150 gives 200, which is a width of 0.
        int right = cx - 16;
        if (right < r.left)
            right = r.left;
        if (right > r.left + 1000)
            right = r.left + 1000;
        r.right = right;
        m_wndSliderBar.m_wndSlider.MoveWindow(r.left, r.top, r.Width(), r.Height());
    }
    m_bSizedOnce = TRUE;
    m_nLastWidth = cx;
    m_nLastHeight = cy;
}

void CMainFrame::OnActivateApp(BOOL bActive, DWORD dwThreadID)
{
    CFrameWnd::OnActivateApp(bActive, dwThreadID);
    m_bAppActive = bActive;
}

void CMainFrame::OnClose()
{
    CWinApp* pApp = AfxGetApp();
    if (CTesmarView* pView = GetTesmarView()) {
        pView->m_nReleaseOverlay = 0;
        // A close that comes while the view waits for the engine is done when the wait ends.
        if (pView->m_bWaiting) {
            pView->m_bCloseRequested = TRUE;
            return;
        }
        pView->m_wndTimeline.Stop(TRUE);
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (::GetWindowPlacement(m_hWnd, &wp)) {
        // The normal position is the restored rectangle even while the window is maximized or
        // minimized, so the full-screen size is not saved as the window's own.
        const RECT& r = wp.rcNormalPosition;
        pApp->WriteProfileInt("Config", "WindowLeft", r.left);
        pApp->WriteProfileInt("Config", "WindowTop", r.top);
        pApp->WriteProfileInt("Config", "WindowWidth", r.right - r.left);
        pApp->WriteProfileInt("Config", "WindowHeight", r.bottom - r.top);
        pApp->WriteProfileInt("Config", "Maximize", wp.showCmd == SW_SHOWMAXIMIZED ? 1 : 0);
    }
    *InstanceFlag() = 1;
    // Must run before the base class's OnClose, which can destroy the frame and its bars.
    SaveBarState(kBarState);
    CFrameWnd::OnClose();
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CTesmarView* pView = GetTesmarView();
    switch (LOWORD(wParam)) {
    case ID_OPEN_STARTUP_FILE:
        if (pView != NULL)
            pView->OpenStartupFile();
        return TRUE;
    case ID_EDIT_INOUT_CHANGED:
        // Applied once the board is back; at once while the editor holds it.
        if (pView != NULL) {
            pView->m_nPendingAction = 1;
            if (!pView->m_bReleased && !pView->IsTakeBackRunning())
                pView->RunPendingAction();
        }
        return TRUE;
    case ID_MEDIA_FRAME_SHOWN:
        if (pView != NULL && pView->m_bNoReport)
            return TRUE;
        ShowPosition(static_cast<LONG>(lParam));
        if (pView != NULL) {
            // Comparing with the last total shown means the total panes are rewritten only when
            // the timeline's length has changed, not for each frame reported.
            LONG total = pView->m_wndTimeline.m_Model.GetFrameCount();
            if (total != m_nLastTotal)
                ShowTotalTime(total);
            pView->RefreshSlider();
        }
        return TRUE;
    case ID_BOARD_INTERRUPT:
        return TRUE;
    case ID_MEDIA_CAPTURE_DONE:
        return TRUE;
    case ID_STATUS_TEXT:
        // The text pointer must still be valid when the command is handled; 0 leaves the pane
        // alone and only refreshes the slider.
        if (lParam != 0)
            m_wndStatusBar.SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam));
        if (pView != NULL)
            pView->RefreshSlider();
        return TRUE;
    case ID_MEDIA_PLAY_DONE:
    case ID_MEDIA_SHUTTLE_DONE:
        // The view ends playback first; the position, play button and STOP text are set
        // afterwards, so they have the last word on what is shown.
        if (pView != NULL)
            pView->OnPlayEnded();
        ShowPosition(static_cast<LONG>(lParam));
        if (pView != NULL)
            pView->RefreshSlider();
        SetPlayButtonState(FALSE);
        ShowBehind(0);
        SetTransportText("STOP");
        return TRUE;
    default:
        return CFrameWnd::OnCommand(wParam, lParam);
    }
}

void CMainFrame::SetPane(int nIndex, const CString& text, CString* pLast)
{
    if (pLast != NULL) {
        if (*pLast == text)
            return;
        *pLast = text;
    }
    // The index test drops writes to pane 8 when the bar was made with eight panes.
    if (m_wndStatusBar.m_hWnd != NULL && nIndex < m_wndStatusBar.GetCount())
        m_wndStatusBar.SetPaneText(nIndex, text);
}

void CMainFrame::SetPlayButtonState(BOOL bPlaying)
{
    int i = m_wndSliderBar.CommandToIndex(ID_TL_PLAY);
    // Only the button's picture changes, 13 while playing and 1 otherwise; its command stays
    // ID_TL_PLAY. A negative index means the bar has no such button.
    if (i >= 0)
        m_wndSliderBar.SetButtonInfo(i, ID_TL_PLAY, TBBS_BUTTON, bPlaying ? 13 : 1);
}

void CMainFrame::ShowPosition(LONG nFrame)
{
    // A repeated frame number ends here, before any formatting. Frame 1234 shows as 00001234 in
    // pane 4; a negative number empties both position panes.
    if (nFrame == m_nLastFrame)
        return;
    m_nLastFrame = nFrame;
    CString frame;
    if (nFrame >= 0)
        frame.Format("%08d", static_cast<int>(nFrame));
    SetPane(3, nFrame >= 0 ? FormatTimecode(nFrame) : CString());
    SetPane(4, frame);
}

void CMainFrame::ShowTotalTime(LONG nFrames)
{
    // Written without comparing, unlike ShowPosition; OnCommand makes the comparison against this
    // field before it calls.
    m_nLastTotal = nFrames;
    CString total, frames;
    total.Format("Total Time : %s", static_cast<LPCTSTR>(FormatTimecode(nFrames)));
    frames.Format("%08d", static_cast<int>(nFrames));
    SetPane(5, total);
    SetPane(6, frames);
}

void CMainFrame::ShowBehind(int n)
{
    if (m_nDspBehind == 0)
        return;
    CString text;
    text.Format("%02d", n);
    SetPane(8, text);
}

void CMainFrame::SetTransportText(LPCTSTR lpszText)
{
    SetPane(2, lpszText, &m_strTransport);
}

void CMainFrame::ShowInputSource(int nChannel)
{
    const char* text = nChannel == 0 ? "IN1" : nChannel == 1 ? "IN2" : nChannel == 16 ? "DV1" : nChannel == 17 ? "DV2" : "AVI";
    SetPane(1, text, &m_strInput);
}

void CMainFrame::ResetTimePanes()
{
    // ShowPosition(-1) would return at once if the last frame were already -1, so a different
    // value is stored first to force the panes to be emptied.
    m_nLastFrame = -2;
    ShowPosition(-1);
    ShowTotalTime(0);
}

void CMainFrame::ShowAudioFormat(int nCode)
{
    // An unlisted code gives a blank, which wipes the previous format from the pane.
    const char* text = (nCode == 32000 || nCode == 32012) ? "32kHz 12bit"
                       : nCode == 32016                   ? "32kHz 16bit"
                       : nCode == 44100                   ? "44.1kHz 16bit"
                       : nCode == 48000                   ? "48kHz 16bit"
                                                          : " ";
    SetPane(7, text);
}

void CMainFrame::OnViewDeckBar()
{
    // The last argument asks for no delay, so the frame's layout is redone at once.
    ShowControlBar(&m_wndDeckBar, !m_wndDeckBar.IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateViewDeckBar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndDeckBar.IsWindowVisible());
}

void CMainFrame::OnViewControlBar()
{
    ShowControlBar(&m_wndSliderBar, !m_wndSliderBar.IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateViewControlBar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndSliderBar.IsWindowVisible());
}

BOOL CMainFrame::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CTesmarView* pView = GetTesmarView();
    // WM_SETCURSOR carries the mouse message that caused it, and child windows pass it up to their
    // parent, so middle-button presses over them arrive here too.
    if (pView != NULL && (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP)) {
        const BOOL bBusy = pView->m_pShared != NULL &&
                           std::atomic_ref<int32_t>(pView->m_pShared->busy).load() != 0;
        // m_bMiddleDown lets one press act once until a release is seen, as a second start or
        // toggle would follow from a repeated message.
        if (message == WM_MBUTTONDOWN && !bBusy && !m_bMiddleDown) {
            m_bMiddleDown = TRUE;
            // The middle button: the timeline's shuttle while it is on the board, else the
            // deck's jog switch.
            if (pView->m_wndTimeline.m_Model.GetPlaybackState() != 0) {
                if (!pView->IsTakeBackRunning())
                    pView->m_wndTimeline.StartShuttle();
            } else {
                pView->ToggleDeckJog();
            }
        } else if (message == WM_MBUTTONUP && !bBusy) {
            m_bMiddleDown = FALSE;
        }
    }
    return CFrameWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CMainFrame::OnDropFiles(HDROP hDropInfo)
{
    ::SetForegroundWindow(m_hWnd);
    CTesmarView* pView = GetTesmarView();
    const UINT n = ::DragQueryFile(hDropInfo, 0xFFFFFFFF, NULL, 0);
    for (UINT i = 0; i < n; ++i) {
        // A longer path would come cut short and name another file: it is passed over.
        const UINT length = ::DragQueryFile(hDropInfo, i, NULL, 0);
        // The length leaves out the closing zero, so MAX_PATH - 1 characters is the longest path
        // that fits the buffer.
        if (length >= MAX_PATH)
            continue;
        char path[MAX_PATH] = "";
        ::DragQueryFile(hDropInfo, i, path, sizeof path);
        if (IsMediaFile(path)) {
            // The bin is asked first, and a drop it takes goes no further. Otherwise the view gets
            // the file, but only while m_bReleased is not set.
            if (pView != NULL && pView->m_wndBin.TakeOwnDrop(path))
                continue;
            if (pView != NULL && !pView->m_bReleased)
                pView->TakeDroppedFile(path);
            continue;
        }
        // Only the first item can open a project, and the items after it are then ignored. The
        // loop is left with break so that DragFinish still frees the drop handle.
        if (i == 0 && CTesmarDoc::IsProjectName(path)) {
            AfxGetApp()->OpenDocumentFile(path);
            break;
        }
        const DWORD attributes = ::GetFileAttributes(path);
        // INVALID_FILE_ATTRIBUTES has all its bits set and would pass the directory test, so it is
        // ruled out first.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && pView != NULL) {
            std::vector<CString> files;
            ScanFolderForMedia(path, files);
            for (const CString& f : files)
                pView->m_DroppedFiles.Add(f);
            // Several folders add to the same list; one without media leaves the pending action as
            // it was.
            if (!files.empty())
                pView->m_nPendingAction = 2;
        }
    }
    ::DragFinish(hDropInfo);
}
