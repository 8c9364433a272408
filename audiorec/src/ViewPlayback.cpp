// Zun Audio's view: playback, positions, in and out, the shuttle and the deck.
#include "AudioRecApp.h"
#include "AudioRecDoc.h"
#include "AudioRecView.h"
#include "MainFrm.h"
#include "resource.h"

#include <afxole.h>
#include <kvtx32.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Carries out transport commands on two targets: the wave engine, and a tape deck reached through
// the Kvt calls. HasBoardPlayback() decides which of the two the shuttle and jog commands act on.
// The in and out points, kept as frame numbers, steer jumping and the range played with Ctrl.
// Playback that a seek interrupts is started again by posting ID_PLAY, which leads back to OnPlay.
// Deck commands may be refused for a while, so they are repeated, and mode changes polled, against
// a time limit. DeckPortOfView lends the view to the shared deck and wheel logic.
BOOL DeckPortOfView::WaitMode(const std::function<bool(int)>& until, DWORD dwMilliseconds)
{
    const DWORD start = ::GetTickCount();
    while (!until(m_pView->DeckMode())) {
        // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0
        // and a reading of 0x10 give 32 ms. The condition is tested before the time, so even a
        // limit of 0 gets one look at the deck.
        if (::GetTickCount() - start >= dwMilliseconds)
            return FALSE;
        m_pView->WaitPumping(1);
    }
    return TRUE;
}

void CAudioRecView::OnPlay()
{
    // 1.
    if (m_nTakeBackTimer != 0)
        return;
    // A running shuttle is ended before the state is read, so the command starts playback instead
    // of toggling the pause of the shuttle job.
    if (m_Engine.IsShuttling())
        StopEngine();
    // 2.
    const int state = m_Engine.GetState();
    if (state == 2 || state == 1) {
        m_Engine.TogglePause();
        return;
    }
    // 3.
    if (::GetKeyState(VK_CONTROL) < 0) {
        // Equal or reversed points leave no range to play, so the engine is put on the in point
        // and given an end one frame before it: in 500 gives (500, 499). For in 0 that end would
        // be -1, hence the explicit pair (-1, -1).
        if (m_nIn >= m_nOut) {
            m_Engine.GoToFrame(static_cast<LONG>(m_nIn));
            if (m_nIn > 0)
                m_Engine.SetInOutRange(static_cast<LONG>(m_nIn), static_cast<LONG>(m_nIn) - 1);
            else
                m_Engine.SetInOutRange(-1, -1);
        } else {
            const DWORD pos = static_cast<DWORD>(m_Engine.GetPosition());
            // The out point is exclusive here: with in 100 and out 200, position 199 plays on from
            // where it is, while 200 goes back to 100.
            if (pos < m_nIn || pos >= m_nOut) {
                m_Engine.SetPosition(static_cast<LONG>(m_nIn));
                UpdatePositionSlider();
            }
            m_Engine.SetInOutRange(static_cast<LONG>(m_nIn), static_cast<LONG>(m_nOut));
        }
    }
    // 4.
    const int startMode = HasBoardPlayback() ? (::GetKeyState(VK_SHIFT) < 0 ? 1 : 0) : 2;
    // The mode is 2 without board playback; with it, 1 while Shift is held and 0 otherwise. It has
    // to be set before StartJob below.
    if (startMode != 0)
        ReshowPosition();
    m_Engine.SetReservedValue(startMode);
    // 5.
    const CString& path = GetDocument()->GetPathName();
    CMainFrame* pFrame = Frame();
    // A document that was never saved has an empty path, so there is no file to hand to the
    // engine.
    if (path.IsEmpty() || pFrame == NULL)
        return;
    // The running flag, the button and the callback follow only a successful start, so a refused
    // job leaves the view as it was.
    if (m_Engine.StartJob(2, path, 0, pFrame->m_hWnd)) {
        m_bJobRunning = TRUE;
        pFrame->SetPlayButtonState(TRUE);
        RegisterCallback();
    }
}

void CAudioRecView::OnSliderAction(int nAction, int nPos)
{
    OnSliderScroll(static_cast<UINT>(nAction), nPos);
}

void CAudioRecView::OnSliderScroll(UINT nSBCode, int nPos)
{
    OnPositionScroll(static_cast<int>(nSBCode), nPos, TRUE);
}

// The codes are the Windows scroll bar codes, 0 to 7, from line back to end. With bResume,
// playback that ran unpaused before the move is started again afterwards; OnJog passes FALSE and
// so leaves it.
void CAudioRecView::OnPositionScroll(int nCode, int nPos, BOOL bResume)
{
    if (!m_Engine.IsWaveOpen())
        return;
    // State and pause are read before any seek, because the decision to resume needs the values
    // from before the move.
    int a = m_Engine.GetState();
    BOOL b = m_Engine.GetPause();
    const LONG c = m_Engine.GetPosition();
    CMainFrame* pFrame = Frame();
    CSliderCtrl* pSlider = pFrame != NULL ? pFrame->PositionSlider() : NULL;
    const int page = pSlider != NULL ? pSlider->GetPageSize() : 300;
    // The slider's own position wins over nPos, which serves only when there is no frame or
    // slider.
    const LONG sliderPos = pSlider != NULL ? pSlider->GetPos() : nPos;
    switch (nCode) {
    case 0:
        if (m_Engine.IsShuttling())
            m_Engine.ShuttleStep(-1);
        else
            m_Engine.StepBackward(ID_PREV_FRAME);
        break;
    case 1:
        if (m_Engine.IsShuttling())
            m_Engine.ShuttleStep(1);
        else
            m_Engine.StepForward(ID_NEXT_FRAME);
        break;
    // Paging is clamped to the recording: from frame 120 with a page of 300 it lands on 0, not
    // -180.
    case 2: m_Engine.GoToFrame(std::max<LONG>(0, c - page)); break;
    case 3: m_Engine.GoToFrame(std::min<LONG>(c + page, m_Engine.GetFrameCount())); break;
    case 4:
        // Releasing the thumb takes back the state saved when the drag began, since the seeks
        // during the drag have changed what the engine reports.
        a = m_nDragState;
        b = m_bDragPause;
        m_bDragSaved = FALSE;
        m_Engine.GoToFrame(sliderPos);
        break;
    case 5:
        // Only the first tracking message of a drag saves the state; later ones would overwrite it
        // with that of an engine already moved.
        if (!m_bDragSaved) {
            m_nDragState = a;
            m_bDragPause = b;
            m_bDragSaved = TRUE;
        }
        // Clearing the local copies keeps playback from restarting at each tracking step; the
        // release decides that.
        a = 0;
        b = FALSE;
        m_Engine.GoToFrame(sliderPos);
        break;
    case 6: m_Engine.GoToStart(); break;
    case 7: m_Engine.GoToEnd(); break;
    default: break;
    }
    // Posted, not called, so OnPlay runs after the present message has been handled.
    if (bResume && a == 2 && !b)
        PostMessage(WM_COMMAND, ID_PLAY);
}

void CAudioRecView::OnUpdateTransport(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_Engine.IsWaveOpen() && !m_bRecording);
}

void CAudioRecView::OnPrevFrame()
{
    if (m_nTakeBackTimer == 0 && m_Engine.IsWaveOpen() && !m_bRecording)
        m_Engine.StepBackward(ID_PREV_FRAME);
}

void CAudioRecView::OnNextFrame()
{
    if (m_nTakeBackTimer == 0 && m_Engine.IsWaveOpen() && !m_bRecording)
        m_Engine.StepForward(ID_NEXT_FRAME);
}

void CAudioRecView::OnGoStart()
{
    if (m_nTakeBackTimer != 0 || !m_Engine.IsWaveOpen() || m_bRecording)
        return;
    const DWORD pos = static_cast<DWORD>(m_Engine.GetPosition());
    // Both points at 0 count as no selection. Otherwise each press goes back one stop: with in 100
    // and out 200, from 250 to 200, then 100, then 0.
    if (m_nIn == 0 && m_nOut == 0)
        m_Engine.GoToStart();
    else if (pos > m_nOut)
        m_Engine.GoToFrame(static_cast<LONG>(m_nOut));
    else if (m_nIn < pos)
        m_Engine.GoToFrame(static_cast<LONG>(m_nIn));
    else
        m_Engine.GoToFrame(0);
}

void CAudioRecView::OnGoEnd()
{
    if (m_nTakeBackTimer != 0 || !m_Engine.IsWaveOpen() || m_bRecording)
        return;
    const DWORD pos = static_cast<DWORD>(m_Engine.GetPosition());
    // The mirror of OnGoStart: with in 100 and out 200, from 50 to 100, then 200, then the end.
    if (m_nIn == 0 && m_nOut == 0)
        m_Engine.GoToEnd();
    else if (pos < m_nIn)
        m_Engine.GoToFrame(static_cast<LONG>(m_nIn));
    else if (pos < m_nOut)
        m_Engine.GoToFrame(static_cast<LONG>(m_nOut));
    else
        m_Engine.GoToEnd();
}

void CAudioRecView::OnSetIn()
{
    if (!HasBoardPlayback() || !m_Engine.IsWaveOpen())
        return;
    m_nIn = static_cast<DWORD>(m_Engine.GetPosition());
    if (m_Engine.IsRangeSet()) {
        // State and pause must be read before GoToFrame. The new range is set before ID_PLAY is
        // posted, so the restart finds it in place.
        const int state = m_Engine.GetState();
        const BOOL paused = m_Engine.GetPause();
        m_Engine.GoToFrame(static_cast<LONG>(m_nIn));
        if (state == 2) {
            m_Engine.SetInOutRange(static_cast<LONG>(m_nIn), static_cast<LONG>(m_nOut));
            if (!paused)
                PostMessage(WM_COMMAND, ID_PLAY);
        }
    }
    ShowSelection();
    UpdateDisplay(TRUE);
}

void CAudioRecView::OnSetOut()
{
    if (!HasBoardPlayback() || !m_Engine.IsWaveOpen())
        return;
    // The out point is not compared with the in point, so it may lie before it; OnPlay copes with
    // that order when Ctrl is held.
    m_nOut = static_cast<DWORD>(m_Engine.GetPosition());
    if (m_Engine.IsRangeSet()) {
        const int state = m_Engine.GetState();
        const BOOL paused = m_Engine.GetPause();
        m_Engine.GoToFrame(static_cast<LONG>(m_nOut));
        if (state == 2) {
            m_Engine.SetInOutRange(static_cast<LONG>(m_nIn), static_cast<LONG>(m_nOut));
            if (!paused)
                PostMessage(WM_COMMAND, ID_PLAY);
        }
    }
    ShowSelection();
    UpdateDisplay(TRUE);
}

void CAudioRecView::OnUpdateSetInOut(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasBoardPlayback() && m_Engine.IsWaveOpen());
}

// Works as a toggle: a second call ends the shuttle. States 1 and 3 refuse it, while state 2 is
// stopped first to free the engine for the shuttle job.
void CAudioRecView::StartShuttle()
{
    if (m_nTakeBackTimer != 0)
        return;
    if (m_Engine.IsShuttling()) {
        StopEngine();
        return;
    }
    const int state = m_Engine.GetState();
    if (state == 1 || state == 3)
        return;
    if (state == 2)
        StopEngine();
    m_Engine.SetWheelMessage(theApp.m_nWheelMessage);
    CMainFrame* pFrame = Frame();
    if (pFrame != NULL && m_Engine.StartJob(4, GetDocument()->GetPathName(), 0, pFrame->m_hWnd))
        m_bJobRunning = TRUE;
}

void CAudioRecView::OnShuttle()
{
    if (HasBoardPlayback())
        StartShuttle();
    else
        ToggleDeckJogMode();
}

void CAudioRecView::OnShuttleEnd()
{
    RightButtonPause();
}

void CAudioRecView::OnLButtonDown(UINT nFlags, CPoint point)
{
    // During a shuttle the click sends step 0, as the right button does. Otherwise, outside
    // recording and states 1 and 3, it starts dragging the document's file.
    if (m_Engine.IsShuttling()) {
        m_Engine.ShuttleStep(0);
    } else if (!m_bRecording && m_Engine.GetState() != 1 && m_Engine.GetState() != 3) {
        const CString& path = GetDocument()->GetPathName();
        if (!path.IsEmpty()) {
            // The file as a file drop: the header, the name, and the two terminators.
            const size_t n = static_cast<size_t>(path.GetLength());
            // The zeroed block supplies both terminators: a 10-character path takes 20 + 10 + 2 =
            // 32 bytes, of which the last two stay 0.
            HGLOBAL hData = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + n + 2);
            if (hData != NULL) {
                auto* p = static_cast<BYTE*>(::GlobalLock(hData));
                auto* drop = reinterpret_cast<DROPFILES*>(p);
                drop->pFiles = sizeof(DROPFILES);
                drop->fWide = FALSE;
                std::memcpy(p + sizeof(DROPFILES), static_cast<LPCTSTR>(path), n);
                ::GlobalUnlock(hData);
                COleDataSource* pSource = new COleDataSource;
                // The data source owns the memory from here on, so it is not freed in this
                // function. The source itself is reference counted and is let go with
                // InternalRelease, not delete.
                pSource->CacheGlobalData(CF_HDROP, hData);
                pSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
                pSource->InternalRelease();
            }
        }
    }
    CView::OnLButtonDown(nFlags, point);
}

// Picks the first case that applies: shuttle, deck jog mode, or a wheel jog still being timed. The
// context menu is suppressed only when a deck command was sent.
void CAudioRecView::RightButtonPause()
{
    m_bSuppressContextMenu = FALSE;
    const BOOL ext = m_nDeckProtocol != 0;
    if (m_Engine.IsShuttling()) {
        m_Engine.ShuttleStep(0);
    } else if (m_bJogMode && !HasBoardPlayback()) {
        const int mode = DeckMode();
        if (mode != 10 && mode != 14) {
            DeckCommand(ext ? 138 : 5);
            m_bSuppressContextMenu = TRUE;
        }
    } else if (m_WheelJog.TimerRunning()) {
        DeckPortOfView port(this);
        m_WheelJog.Cancel(port, ext);
        // The id must return to 0 with the timer, because WheelDeckJog sets a new one only when it
        // finds 0.
        if (m_nWheelTimer != 0) {
            KillTimer(m_nWheelTimer);
            m_nWheelTimer = 0;
        }
    }
}

void CAudioRecView::OnRButtonDown(UINT nFlags, CPoint point)
{
    RightButtonPause();
    CView::OnRButtonDown(nFlags, point);
}

void CAudioRecView::OnSyncRec()
{
    if (!m_Engine.IsWaveOpen() || m_Engine.IsShuttling() || m_Engine.GetState() != 0)
        return;
    StopEngine();
    m_Engine.GoToFrame(0);
    if (::KvtIsConnectedDV()) {
        // Set before OnPlay, which starts the job.
        m_Engine.SetRecordToTape(TRUE);
        OnPlay();
    } else {
        AfxMessageBox("ＤＶ機器が接続されていません。");
    }
}

void CAudioRecView::OnUpdateSyncRec(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_Engine.IsWaveOpen() && !m_Engine.IsShuttling() && m_Engine.GetState() == 0);
}

// Repeats the command until the deck takes it or kDeckWaitMs has passed. The first try comes
// before the time check, so the command is sent at least once.
BOOL CAudioRecView::DeckCommand(int nCode)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (::KvtDeckControl(static_cast<DWORD>(nCode)))
            return TRUE;
        if (::GetTickCount() - start >= audiorec::kDeckWaitMs)
            return FALSE;
        WaitPumping(1);
    }
}

void CAudioRecView::OnDeckButton(UINT nID)
{
    DeckPortOfView port(this);
    audiorec::DeckButton(port, nID, m_nDeckProtocol != 0);
}

void CAudioRecView::OnJog(UINT nID)
{
    const BOOL bForward = nID == ID_JOG_FORWARD;
    m_bKeyboardJog = TRUE;
    // The guard belongs to the application, so a jog that arrives while another is being handled
    // is dropped, not nested.
    if (!theApp.m_bWheelGuard) {
        theApp.m_bWheelGuard = TRUE;
        if (HasBoardPlayback())
            OnPositionScroll(bForward ? 1 : 0, 0, FALSE);
        else
            WheelDeckJog(bForward, TRUE);
        theApp.m_bWheelGuard = FALSE;
    }
    m_bKeyboardJog = FALSE;
}

void CAudioRecView::WheelDeckJog(BOOL bForward, BOOL bKeyboard)
{
    if (m_bRecording)
        return;
    DeckPortOfView port(this);
    const BOOL ext = m_nDeckProtocol != 0;
    // Comes before both ways of jogging, so either one meets a deck that has been woken if it was
    // stopped.
    audiorec::WakeStoppedDeck(port, ext);
    if (m_bJogMode) {
        audiorec::JogModeStep(port, bForward, ext);
        return;
    }
    m_WheelJog.Step(port, bForward, ::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0,
                    bKeyboard || m_bKeyboardJog, ext);
    // Keeps the window timer in line with m_WheelJog: one 250 ms timer while it wants one, none
    // otherwise. The id check prevents a second SetTimer for every wheel step.
    if (m_WheelJog.TimerRunning() && m_nWheelTimer == 0)
        m_nWheelTimer = SetTimer(3, 250, NULL);
    else if (!m_WheelJog.TimerRunning() && m_nWheelTimer != 0) {
        KillTimer(m_nWheelTimer);
        m_nWheelTimer = 0;
    }
}

void CAudioRecView::ToggleDeckJogMode()
{
    if (m_bRecording)
        return;
    const int mode = DeckMode();
    // Leaving jog mode sends the same command as RightButtonPause, and modes 10 and 14 are
    // likewise left alone.
    if (m_bJogMode && mode != 14 && mode != 10)
        DeckCommand(m_nDeckProtocol != 0 ? 138 : 5);
    m_bJogMode = !m_bJogMode;
    UpdateDisplay(TRUE);
}

LONG CAudioRecView::GetDeckTimecodeFrame(BOOL bWait)
{
    // 0xFFFF marks a field the driver did not fill. It becomes -1 below, which keeps it apart from
    // a genuine 0.
    WORD h = 0xFFFF, m = 0xFFFF, s = 0xFFFF, f = 0xFFFF;
    if (bWait)
        ::KvtGetTimecodePtr(&h, &m, &s, &f);
    else
        ::KvtGetTimecodePtrNoWait(&h, &m, &s, &f);
    auto v = [](WORD w) { return w == 0xFFFF ? -1 : static_cast<int>(w); };
    return audiorec::DeckTimecodeFrame(v(h), v(m), v(s), v(f), m_bPal, !m_bPal && ::KvtGetAdjustment(4) != 0);
}

void CAudioRecView::SelectDeckInput(int nChannel)
{
    ::KvtSetConnectedDV(static_cast<DWORD>(nChannel));
    // Only an input already within 16 to 18 follows the deck: 17 becomes nChannel, while an input
    // of 3 stays 3.
    if (m_nInputChannel >= 16 && m_nInputChannel <= 18)
        m_nInputChannel = static_cast<WORD>(nChannel);
}

int CAudioRecView::GetConnectedDeck() const
{
    return static_cast<int>(::KvtGetConnectedDV());
}
