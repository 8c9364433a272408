// Zun Video's view: the deck's transport from keys, the Deck Controller bar and the wheel, the
// step timer, the tape end search, recording the file back to tape, and the deck jog mode.
#include "KolvapView.h"

#include "DeckOps.h"
#include "KolvapApp.h"
#include "KolvapDoc.h"
#include "MainFrm.h"
#include "resource.h"

#include <TapePosition.h>
#include <TimeCode.h>
#include <kvtx32.h>
#include <kvtx32_dvstatus.h>

namespace {

// Shared by StartStepTimer and KillStepTimer; it must differ from the ids of the view's other
// timers, since SetTimer with a used id replaces that timer.
constexpr UINT_PTR kStepTimer = 3;

// The cast is not checked at run time and relies on the main window being a CMainFrame. A null
// main window passes through, so callers test the result.
CMainFrame* Frame()
{
    return static_cast<CMainFrame*>(AfxGetMainWnd());
}

}  // namespace

// The driver's deck as the deck operations see it.
class CViewDeckPort : public CDeckPort {
public:
    // Keeps a reference to the view, so the port must not outlive it; the view holds the port in
    // m_pDeckPort.
    explicit CViewDeckPort(CKolvapView& view) : m_View(view) {}

    BOOL Send(DWORD dwCode) override { return ::KvtDeckControl(dwCode) != 0; }
    int Transport() override { return Mirror(dvstatus::kTransport); }
    BOOL StatusValid() override { return (Mirror(dvstatus::kStatus) & dvstatus::kStatusValid) != 0; }
    DWORD Track() override
    {
        DWORD word = 0;
        // The four bytes are joined lowest first, then the lowest bit is shifted out. Bytes 0x21,
        // 0x03, 0, 0 give 0x0321, or 801, and after the shift 400. With no status block the bytes
        // read as 0, so the result is 0 and not kNoTrack; StatusValid is FALSE in that case.
        for (int i = 0; i < 4; ++i)
            word |= DWORD(Mirror(dvstatus::kTrack + i)) << (8 * i);
        return (word >> 1) & deck::kNoTrack;
    }
    LONG SourceFrame() override
    {
        // The pack places are tried in order and the first pack that starts with 0x13 gives the
        // frame. With none of them the answer is -1.
        for (DWORD at : dvstatus::kPacks) {
            BYTE pack[5];
            for (int i = 0; i < 5; ++i)
                pack[i] = Mirror(at + i);
            if (pack[0] == 0x13)
                return TapeFrameOfPack(pack, m_View.m_bPal, m_View.m_bDropFrame);
        }
        return -1;
    }
    DWORD Now() override { return ::timeGetTime(); }
    void Pump() override
    {
        // Lets messages through and then sleeps 1 ms, so a deck operation that calls this in a
        // loop keeps the window alive without using up the processor.
        m_View.PumpWaiting();
        ::Sleep(1);
    }
    void StartStepTimer() override { m_View.SetTimer(kStepTimer, deck::kStepRepeatMs, NULL); }
    void KillStepTimer() override { m_View.KillTimer(kStepTimer); }
    BOOL Cancelled() override
    {
        // Outside the tape end search nothing is cancelled here, so a held Esc or a stop has no
        // effect on the other deck operations.
        if (!m_View.m_bDeckSearch)
            return FALSE;
        // Esc while the main window is active, or the view's stop.
        CWnd* pMain = AfxGetMainWnd();
        // GetAsyncKeyState sees the key even when another program has the keyboard, hence the test
        // that the main window is active. A negative value means the key is down now.
        const BOOL bEsc = ::GetAsyncKeyState(VK_ESCAPE) < 0 && pMain != NULL && ::GetActiveWindow() == pMain->m_hWnd;
        // OnStop sets m_nModalLoop to 2 when it is called while the search runs.
        return bEsc || m_View.m_nModalLoop == 2;
    }

private:
    BYTE Mirror(DWORD dwOffset) const
    {
        // Volatile because the driver's block changes while it is read: each call fetches the byte
        // again. Without a block 0 is returned.
        const volatile BYTE* p = m_View.m_pDvStatus;
        return p != NULL ? p[dwOffset] : 0;
    }

    CKolvapView& m_View;
};

// Builds the deck operations on first use. The port comes first, as CDeckOps is constructed on it.
// The controller setting is passed on at each call, so a later change of m_bDeckCommands takes
// effect without building them again.
CDeckOps& CKolvapView::Deck()
{
    if (!m_pDeck) {
        m_pDeckPort = std::make_unique<CViewDeckPort>(*this);
        m_pDeck = std::make_unique<CDeckOps>(*m_pDeckPort, m_bDeckCommands);
    }
    m_pDeck->SetController(m_bDeckCommands);
    return *m_pDeck;
}

BYTE CKolvapView::DeckState() const
{
    return m_pDvStatus != NULL ? m_pDvStatus[dvstatus::kTransport] : 0;
}

LONG CKolvapView::GetTapeTimecodeFrames(BOOL bWait)
{
    // Fields that the driver call does not write keep 0xFFFF, which is no valid hour, minute,
    // second or frame.
    WORD h = 0xFFFF, m = 0xFFFF, s = 0xFFFF, f = 0xFFFF;
    if (bWait)
        ::KvtGetTimecodePtr(&h, &m, &s, &f);
    else
        ::KvtGetTimecodePtrNoWait(&h, &m, &s, &f);
    return deck::TapeTimecodeFrames(h, m, s, f, m_bPal, m_bDropFrame);
}

void CKolvapView::OnDeckTransport(UINT nID)
{
    Deck().TransportCommand(nID);
}

void CKolvapView::OnStepTimer()
{
    Deck().OnStepTimer();
}

// Tries three things in order: end a shuttle step, pause the deck in jog mode, end stepping. TRUE
// is returned for the first two. Only the jog pause sets m_bSuppressPopup, which makes
// OnContextMenu swallow the menu that follows the click.
BOOL CKolvapView::DeckRightButton()
{
    m_bSuppressPopup = FALSE;
    if (m_pEngine->IsShuttling()) {
        m_pEngine->ShuttleStep(0);
        return TRUE;
    }
    const BYTE state = DeckState();
    // Jog mode applies only while no file is on the output. A deck already in one of the two pause
    // states gets no command and the click goes on to the stepping test.
    if (m_bDeckJogMode && m_pEngine->GetPlaybackState() == 0 && state != dvstatus::kPaused &&
        state != dvstatus::kReversePause) {
        Deck().SendDeckCommand(5);
        m_bSuppressPopup = TRUE;
        return TRUE;
    }
    if (Deck().IsStepping())
        Deck().EndStepping();
    return FALSE;
}

void CKolvapView::DeckStep(BOOL bForward, BOOL bKeyboard)
{
    const int state = m_pEngine->GetState();
    if (state == CAVIThread::stateCapturing || state == CAVIThread::stateRecording)
        return;
    // Deck operations can pump messages through the port, so another key or wheel step can arrive
    // before this one has returned. It is dropped, not queued.
    if (m_bDeckStepBusy)
        return;
    m_bDeckStepBusy = TRUE;
    m_bDeckKey = bKeyboard;
    if (m_pEngine->GetPlaybackState() != 0) {
        // A file on the output is stepped instead.
        if (bForward)
            m_pEngine->StepForward(ID_PLAY);
        else
            m_pEngine->StepBackward(ID_PLAY);
    } else {
        // Shift and Ctrl are read at the moment of the step, so the same key or wheel turn can ask
        // for a different step from one call to the next.
        Deck().RequestStep(bForward, m_bDeckJogMode, ::GetAsyncKeyState(VK_SHIFT) < 0,
                           ::GetAsyncKeyState(VK_CONTROL) < 0, bKeyboard);
    }
    m_bDeckKey = FALSE;
    m_bDeckStepBusy = FALSE;
}

void CKolvapView::StepDeckByWheel(int nTowardUser)
{
    DeckStep(nTowardUser != 0, FALSE);
}

void CKolvapView::OnDeckKey(UINT nID)
{
    DeckStep(nID == ID_DECK_KEY_FORWARD, TRUE);
}

// Works as a switch: a call while shuttling stops the shuttle. Otherwise whatever job is running
// is stopped first, except a capture or recording, which is left alone.
void CKolvapView::OnShuttle()
{
    if (IsTakingBack() || m_bTapeEndSearch)
        return;
    if (m_pEngine->IsShuttling()) {
        StopAndWait();
        return;
    }
    const int state = m_pEngine->GetState();
    if (state == CAVIThread::stateCapturing || state == CAVIThread::stateRecording)
        return;
    StopAndWait();
    CKolvapDoc* pDoc = GetDocument();
    CMainFrame* pFrame = Frame();
    if (pDoc == NULL || pFrame == NULL)
        return;
    m_pEngine->SetWheelMessage(theApp.m_nWheelMessage);
    // m_bJob is set only after the job has started, because StopAndWait waits until OnJobEnded
    // clears it.
    if (m_pEngine->StartJob(CAVIThread::modeShuttle, pDoc->GetPathName(), 0, pFrame->m_hWnd))
        m_bJob = TRUE;
}

void CKolvapView::OnShuttleOrJog()
{
    if (m_pEngine->GetPlaybackState() != 0) {
        OnShuttle();
        return;
    }
    // The deck is paused before the mode changes, both when jog mode is entered and when it is
    // left.
    Deck().PauseForJogMode();
    m_bDeckJogMode = !m_bDeckJogMode;
    ::InvalidateRect(m_hWnd, NULL, FALSE);
}

// Does the work of DeckRightButton for a command, with one difference: in jog mode with the deck
// already paused it ends here and does not look at IsStepping.
void CKolvapView::OnEndStepping()
{
    m_bSuppressPopup = FALSE;
    if (m_pEngine->IsShuttling()) {
        m_pEngine->ShuttleStep(0);
        return;
    }
    const BYTE state = DeckState();
    if (m_bDeckJogMode && m_pEngine->GetPlaybackState() == 0) {
        if (state != dvstatus::kPaused && state != dvstatus::kReversePause) {
            Deck().SendDeckCommand(5);
            m_bSuppressPopup = TRUE;
        }
    } else if (Deck().IsStepping()) {
        Deck().EndStepping();
    }
}

void CKolvapView::OnDeckPlayPause()
{
    Deck().PlayPauseToggle();
}

void CKolvapView::OnTapeEndSearch()
{
    if (m_bTapeEndSearch || m_nModalLoop != 0)
        return;
    // These flags must be set before the search starts, as it pumps messages and commands arrive
    // meanwhile. They keep out a second search, playback, capture and shuttle. m_nModalLoop is 0
    // when idle, 1 while searching and 2 after OnStop.
    m_bTapeEndSearch = TRUE;
    m_nModalLoop = 1;
    if (CMainFrame* pFrame = Frame())
        pFrame->SetStatusText(" << END SEARCH >>");
    // Makes the port's Cancelled answer to Esc and to the stop; it is cleared as soon as the
    // search returns.
    m_bDeckSearch = TRUE;
    const TapeEndResult result = Deck().TapeEndSearch();
    m_bDeckSearch = FALSE;
    m_nModalLoop = 0;
    m_bTapeEndSearch = FALSE;
    if (CMainFrame* pFrame = Frame())
        pFrame->SetStatusText("");
    // The messages come after the flags are reset, so commands handled while a box is open find
    // the view idle. Other results, a cancelled search among them, show no box.
    if (result == TapeEndResult::kNotConnected)
        AfxMessageBox("ＤＶ機器が接続されていません。", MB_OK);
    else if (result == TapeEndResult::kEndNotFound)
        AfxMessageBox("テープのエンドが見つかりません。", MB_OK);
}

void CKolvapView::OnUpdateTapeEndSearch(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bTapeEndSearch);
}

void CKolvapView::OnSyncRec()
{
    if (m_bTapeEndSearch)
        return;
    StopAndWait();
    // The file goes to its first frame before the device is looked for, so it stands at frame 0
    // even when the recording is refused.
    m_pEngine->GoToFrame(0);
    if (!::KvtIsConnectedDV()) {
        AfxMessageBox("ＤＶ機器が接続されていません。", MB_OK);
        return;
    }
    // Must come before OnPlay, which reads this setting to start from frame 0 with a hold.
    m_pEngine->SetRecordToTape(TRUE);
    OnPlay();
}

void CKolvapView::OnUpdateSyncRec(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bTapeEndSearch && IsEngineBusy() == 0 && m_pEngine->IsOpen() && !m_pEngine->IsShuttling());
}
