/*
 * Builds the fixed-size main window with its three docked bars and passes window events on to the
 * audio view. Activation, session end, closing and the middle mouse button each become a call on
 * the view, which GetAudioView finds and which may be NULL. Internal commands arrive in OnCommand,
 * where the view updates its state first and the play button and display follow. The bar layout is
 * loaded at the end of OnCreate and saved in OnClose under the same profile name.
 */
#include "MainFrm.h"

#include "AudioRecApp.h"
#include "AudioRecView.h"
#include "resource.h"

#include <kvtx32.h>
#include <shellapi.h>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_ACTIVATEAPP()
    ON_WM_ENDSESSION()
    ON_WM_SETCURSOR()
    ON_WM_CLOSE()
    ON_WM_SYSCOMMAND()
    ON_WM_DROPFILES()
    ON_COMMAND(ID_SLIDER_ITEM, OnDockSlider)
    ON_COMMAND(ID_VIEW_CONTROLBAR, OnViewControlBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_CONTROLBAR, OnUpdateViewControlBar)
    ON_COMMAND(ID_VIEW_DECKBAR, OnViewDeckBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_DECKBAR, OnUpdateViewDeckBar)
    ON_UPDATE_COMMAND_UI(ID_SLIDER_END, OnUpdateSliderEnd)
END_MESSAGE_MAP()

namespace {

const UINT kIndicators[] = {ID_SEPARATOR};
// Button and item positions in the WAV Controller count from 0 and include separators, so these
// constants must follow any change to the IDR_WAVBAR resource.
constexpr int kWavPlayButton = 4;
constexpr int kPlayImage = 3, kPauseImage = 12;
constexpr int kSliderItem = 15, kSliderWidth = 270, kSliderButtonImage = 11;

}  // namespace

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.cx = 556;
    cs.cy = 325;
    // Without the sizing border and the maximize box the user cannot resize the window;
    // OnGetMinMaxInfo backs this up with equal limits.
    cs.style &= ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
    return TRUE;
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    const int b = ::GetSystemMetrics(SM_CXBORDER);
    // The same size serves as minimum, maximum and maximized size, which pins the window. With a
    // border of 1 pixel the width is 554 + 2 = 556, the width asked for in PreCreateWindow. The
    // height adds the system's caption and menu, whose sizes vary with the user's settings.
    const int w = 554 + 2 * b;
    const int h = 292 + ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYMENU) + 2 * b;
    lpMMI->ptMaxSize = CPoint(w, h);
    lpMMI->ptMinTrackSize = CPoint(w, h);
    lpMMI->ptMaxTrackSize = CPoint(w, h);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // Returning -1 here or below makes Windows abandon the creation of the frame.
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, 0, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC,
                               CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 1))
        return -1;
    // The frame has to accept docking before a bar can be docked to it.
    EnableDocking(CBRS_ALIGN_ANY);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    DockControlBar(&m_wndToolBar);

    // The Deck Controller in the toolbar's row, just right of it.
    if (!m_wndDeckBar.Create(this, IDR_DECKBAR))
        return -1;
    m_wndDeckBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    CRect beside;
    m_wndToolBar.GetWindowRect(&beside);
    // The docking rectangle is the toolbar's own, moved one pixel to the right. It therefore falls
    // in the toolbar's row, and the deck bar is placed after the toolbar there instead of opening
    // a new row.
    beside.OffsetRect(1, 0);
    DWORD style = m_wndToolBar.GetBarStyle();
    // DockControlBar wants the ID of a dock bar, so the toolbar's alignment style is translated
    // into the matching one.
    UINT side = (style & CBRS_ALIGN_TOP) ? AFX_IDW_DOCKBAR_TOP
                : (style & CBRS_ALIGN_BOTTOM) ? AFX_IDW_DOCKBAR_BOTTOM
                : (style & CBRS_ALIGN_LEFT)   ? AFX_IDW_DOCKBAR_LEFT
                                              : AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(&m_wndDeckBar, side, &beside);
    m_wndDeckBar.SetWindowText("Deck Controller");

    // The WAV Controller at the bottom; upright, the slider's item is the button that docks
    // it back.
    m_wndWavBar.m_nCompactImage = kSliderButtonImage;
    if (!m_wndWavBar.Create(this, IDR_WAVBAR, 0xE840, kSliderItem, kSliderWidth))
        return -1;
    m_wndWavBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    DockControlBar(&m_wndWavBar, AFX_IDW_DOCKBAR_BOTTOM);
    m_wndWavBar.SetWindowText("WAV Controller");

    // Comes last because the stored state is applied to bars by their IDs, so all of them must
    // exist by now.
    LoadBarState(AfxGetApp()->m_pszProfileName);
    return 0;
}

CAudioRecView* CMainFrame::GetAudioView() const
{
    // An explicitly set view wins. Otherwise MFC's active view is used after a type check, so
    // callers must expect NULL, for instance while the frame is being built.
    if (m_pActiveView != NULL)
        return m_pActiveView;
    CView* pView = const_cast<CMainFrame*>(this)->GetActiveView();
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CAudioRecView)) ? static_cast<CAudioRecView*>(pView) : NULL;
}

CSliderCtrl* CMainFrame::PositionSlider()
{
    // NULL until both the bar and its slider have windows; callers test for that.
    return m_wndWavBar.m_hWnd != NULL && m_wndWavBar.m_wndSlider.m_hWnd != NULL ? &m_wndWavBar.m_wndSlider : NULL;
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    // m_nLastWidth is 0 until the first real size has been seen, so the slider is left alone
    // during that first pass.
    if (m_nLastWidth != 0 && PositionSlider() != NULL && !m_wndWavBar.IsCompact()) {
        CRect r;
        m_wndWavBar.GetItemRect(m_wndWavBar.SliderItem(), &r);
        r.top -= 2;
        r.bottom += 2;
        // The slider ends 16 pixels before the client edge, is at most kSliderWidth wide and never
        // has a negative width. With its left at 300 and cx = 554 the right edge is 538, giving
        // 238 pixels; with its left at 250 the limit cuts it to 520.
        int right = cx - 16;
        if (right < r.left)
            right = r.left;
        if (right > r.left + kSliderWidth)
            right = r.left + kSliderWidth;
        r.right = right;
        m_wndWavBar.m_wndSlider.MoveWindow(r.left, r.top, r.Width(), r.Height());
    }
    // Minimizing reports a width of 0, which must not replace the last real size.
    if (cx != 0) {
        m_nLastWidth = cx;
        m_nLastHeight = cy;
    }
}

void CMainFrame::OnActivateApp(BOOL bActive, DWORD dwThreadID)
{
    CFrameWnd::OnActivateApp(bActive, dwThreadID);
    if (CAudioRecView* pView = GetAudioView()) {
        if (bActive)
            pView->ReacquireHardware();
        else
            pView->ReleaseHardware();
    }
}

void CMainFrame::OnEndSession(BOOL bEnding)
{
    // Windows also sends this message with FALSE when the shutdown was cancelled; the view must
    // then keep running.
    if (bEnding)
        if (CAudioRecView* pView = GetAudioView())
            pView->Shutdown();
    CFrameWnd::OnEndSession(bEnding);
}

BOOL CMainFrame::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // WM_SETCURSOR names the mouse message that caused it and child windows pass it up to their
    // parent, so the frame sees the middle button over its children too.
    if (message == WM_MBUTTONDOWN) {
        // The guard lets one press act once; it is released by the button-up message.
        if (!m_bMiddleGuard) {
            m_bMiddleGuard = TRUE;
            if (CAudioRecView* pView = GetAudioView()) {
                if (pView->HasBoardPlayback())
                    pView->StartShuttle();
                else
                    pView->ToggleDeckJogMode();
            }
        }
    } else if (message == WM_MBUTTONUP) {
        m_bMiddleGuard = FALSE;
    }
    return CFrameWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CMainFrame::OnClose()
{
    if (CAudioRecView* pView = GetAudioView())
        pView->OnStop();
    // Must run before the base class call, which destroys the bars whose state is saved here.
    SaveBarState(AfxGetApp()->m_pszProfileName);
    CFrameWnd::OnClose();
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Windows uses the low four bits of the command internally, so they are masked off: 0xF063
    // still counts as SC_CLOSE (0xF060). This path stops the view before WM_CLOSE is sent, and
    // OnClose then calls OnStop again, so OnStop has to bear a second call.
    if ((nID & 0xFFF0) == SC_CLOSE)
        if (CAudioRecView* pView = GetAudioView())
            pView->OnStop();
    CFrameWnd::OnSysCommand(nID, lParam);
}

void CMainFrame::OnDropFiles(HDROP hDropInfo)
{
    ::SetForegroundWindow(m_hWnd);
    // The index 0xFFFFFFFF asks for the number of files. Just the first one is opened, however
    // many were dropped.
    if (::DragQueryFile(hDropInfo, 0xFFFFFFFF, NULL, 0) > 0) {
        char name[MAX_PATH] = {0};
        ::DragQueryFile(hDropInfo, 0, name, sizeof name);
        AfxGetApp()->OpenDocumentFile(name);
    }
    ::DragFinish(hDropInfo);
}

void CMainFrame::OnDockSlider()
{
    DockControlBar(&m_wndWavBar, AFX_IDW_DOCKBAR_BOTTOM);
}

void CMainFrame::OnViewControlBar()
{
    ShowControlBar(&m_wndWavBar, !m_wndWavBar.IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateViewControlBar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndWavBar.IsWindowVisible());
}

void CMainFrame::OnViewDeckBar()
{
    ShowControlBar(&m_wndDeckBar, !m_wndDeckBar.IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateViewDeckBar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndDeckBar.IsWindowVisible());
}

void CMainFrame::OnUpdateSliderEnd(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

void CMainFrame::SetPlayButtonState(BOOL bPlaying)
{
    if (m_wndWavBar.m_hWnd != NULL)
        m_wndWavBar.SetButtonInfo(kWavPlayButton, ID_PLAY, TBBS_BUTTON, bPlaying ? kPauseImage : kPlayImage);
    // Recorded even when the bar has no window. UpdateDisplay reads it to restore the play image
    // once no job is running.
    m_bPlayState = bPlaying;
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CAudioRecView* pView = GetAudioView();
    // The cases below return TRUE even without a view, so these internal commands never reach
    // MFC's normal routing.
    switch (LOWORD(wParam)) {
    case ID_EDIT_INOUT_CHANGED:
        if (pView != NULL)
            pView->OnEditInOutChanged();
        return TRUE;
    case ID_FRAME_SHOWN:
        if (pView != NULL) {
            pView->UpdatePositionSlider();
            pView->UpdateDisplay(FALSE);
        }
        return TRUE;
    case ID_BOARD_INTERRUPT:
        if (pView != NULL)
            pView->UpdateDisplay(FALSE);
        return TRUE;
    case ID_CAPTURE_DONE:
        if (pView != NULL) {
            // The slider's range is renewed before the job's end is processed.
            pView->ResetPositionRange();
            pView->OnJobEnded();
        }
        SetPlayButtonState(FALSE);
        return TRUE;
    case ID_STATUS_TEXT:
        // lParam carries the address of the text, which must stay valid until this command has
        // been handled.
        if (lParam != 0 && m_wndStatusBar.m_hWnd != NULL)
            m_wndStatusBar.SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam));
        if (pView != NULL) {
            pView->UpdatePositionSlider();
            pView->UpdateDisplay(FALSE);
        }
        return TRUE;
    case ID_PLAYBACK_DONE:
    case ID_SHUTTLE_DONE:
        if (pView != NULL) {
            // The job is ended first, so that the slider, the button and the display that follow
            // show the stopped state.
            pView->OnJobEnded();
            pView->UpdatePositionSlider();
        }
        SetPlayButtonState(FALSE);
        if (pView != NULL)
            pView->UpdateDisplay(FALSE);
        return TRUE;
    default:
        return CFrameWnd::OnCommand(wParam, lParam);
    }
}
