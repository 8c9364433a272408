// Playing a file to the board: the playback job that keeps the board's ring filled ahead of the
// output, single frames for seeks, the jog on the window thread, and the shuttle job.
#include "AVIThread.h"
#include "MediaMessages.h"

#include <algorithm>

#include <afxx/wnd.h>
#include <kvtx32.h>

namespace {


// The ring runs at most this many frames ahead of the frame on output.
constexpr int kPreroll = 5;
constexpr int kPrerollToTape = 31;
constexpr DWORD kShowWaitMs = 1000;

struct ShuttleGear {
    int step;
    int turns;
};
// By the speed's magnitude: frames per step and display turns held between steps.
constexpr ShuttleGear kShuttleGears[10] = {{0, 0}, {1, 3}, {1, 1}, {1, 0}, {2, 0}, {4, 0}, {8, 0}, {10, 0}, {20, 0}, {40, 0}};

bool KeyDown(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

}  // namespace

HWND CAVIThread::MainWindow() const
{
    CWnd* pMain = AfxGetMainWnd();
    if (!pMain) {
        CWinApp* pApp = AfxGetApp();
        pMain = pApp ? pApp->m_pMainWnd : NULL;
    }
    return pMain ? pMain->m_hWnd : NULL;
}

void CAVIThread::ReportFrame(LONG nFrame)
{
    if (HWND hMain = MainWindow())
        SendMessage(hMain, WM_COMMAND, ID_MEDIA_FRAME_SHOWN, nFrame);
}

DWORD CAVIThread::GetPlaybackFrame()
{
    m_nNextPlaybackFrame = KvtGetPlaybackFrame() + 1;
    return m_nNextPlaybackFrame;
}

// ---- playback job -----------------------------------------------------------------------------

BOOL CAVIThread::PreparePlayback()
{
    if (!m_bRangeSet) {
        m_nRangeStart = 0;
        m_nRangeEnd = m_nFrameCount - 1;
        if (m_nPosition >= m_nRangeEnd)
            m_nPosition = 0;
    }
    m_nNextSource = m_nPosition;
    m_nBoardFrame = 0;
    m_nFramesTaken = 0;
    m_bPause = FALSE;
    ReadLockedAudioFlag();
    const BOOL bResult = PreparePlaybackAudio();
    m_bTwelveBit = m_nEffectiveRate == 32000;
    if (m_bTwelveBit)
        std::fill(std::begin(DvAudioData().decode2), std::end(DvAudioData().decode2), int16_t(0));
    return bResult;
}

BOOL CAVIThread::PreparePlaybackAudio()
{
    ResetAudioResampler(modePlayback);
    m_nEffectiveRate = m_nSourceRate;
    return FillAudioBlock(m_nPosition);
}

LONG CAVIThread::PositionOnBoard(DWORD dwBoard) const
{
    // The segment of the ring that holds the frame now on output: the first queuing of the
    // range, or its latest start again when looping.
    LONG nPosition;
    if (m_bLoopPlay && m_nLoopRing != 0 && dwBoard >= m_nLoopRing) {
        nPosition = m_nRangeStart + static_cast<LONG>(dwBoard - m_nLoopRing);
        if (nPosition > m_nRangeEnd)
            nPosition = m_nRangeEnd;
    } else {
        nPosition = m_nPlayStart + static_cast<LONG>(dwBoard - m_nBoardAtStart) - static_cast<LONG>(m_nRingLead);
        if (m_bLoopPlay && nPosition > m_nRangeEnd)
            nPosition = m_nRangeEnd;
    }
    return nPosition < m_nRangeStart ? m_nRangeStart : nPosition;
}

LONG CAVIThread::FollowBoard(DWORD dwBoard)
{
    DWORD dwStart = 0;
    if (m_LoopStarts.Reach(dwBoard, &dwStart))
        m_nLoopRing = dwStart;
    return PositionOnBoard(dwBoard);
}

int CAVIThread::PlaybackPreroll() const
{
    return m_bRecordToTape ? kPrerollToTape : kPreroll;
}

void CAVIThread::PlaybackJob()
{
    if (!CanPlay())
        return;
    PreparePlayback();
    if (m_bRecordToTape)
        EndPlayback(FALSE, 0);
    const DWORD dwDriver = KvtGetDriverState();
    if ((IsPlaybackDriverState(dwDriver) && m_nPlaybackState == 0) ||
        (dwDriver != 0 && !IsPlaybackDriverState(dwDriver))) {
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        return;
    }
    if (dwDriver == 0) {
        m_nPlaybackState = 0;
        if (!KvtBeginPlayback()) {
            MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
            return;
        }
    } else {
        m_nPlaybackState = 2;
        if (dwDriver == 17) {
            const BOOL bStarted =
                m_bRecordToTape ? KvtSyncRecStart(m_nRangeEnd - m_nPosition + 1) : KvtStartPlayback();
            if (!bStarted)
                return;
        }
        KvtPausePlayback(1);
    }

    m_bOutputHeld = FALSE;
    m_nBoardAtStart = KvtGetPlaybackFrame();
    // The first ring frame follows the one on output. Recording to tape begins the board afresh
    // and records every frame it plays from its first, so there the clip starts in that first
    // frame: the tape gets the range and nothing else.
    m_nRingLead = m_bRecordToTape && dwDriver == 0 ? 0 : 1;
    DWORD dwTaken = m_nBoardAtStart + m_nRingLead;
    m_nFirstRing = dwTaken;
    m_nLoopRing = 0;
    m_LoopStarts.Clear();
    m_nPlayStart = m_nPosition;
    LONG nSegmentStart = m_nPosition;
    m_nState = statePlaying;

    LONG nRemaining = m_nRangeEnd - m_nPosition + 1;
    const int nPreroll = PlaybackPreroll();
    for (int i = 0; i < nPreroll && nRemaining > 0; ++i) {
        BYTE* pSlot = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(dwTaken));
        if (!pSlot) {
            MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
            m_nState = stateStopped;
            return;
        }
        PlaybackFrame(m_nNextSource, pSlot);
        ++m_nNextSource;
        ++dwTaken;
        KvtSetPlaybackFrame(dwTaken);
        --nRemaining;
    }
    m_nFramesTaken = static_cast<LONG>(dwTaken);

    if (m_bRecordToTape && !PrepareRecordToTape()) {
        m_nPlaybackState = 1;
        Stop();
        return;
    }
    if (m_nPlaybackState == 2) {
        KvtPausePlayback(0);
    } else {
        const BOOL bStarted = m_bRecordToTape ? KvtSyncRecStart(m_nRangeEnd - m_nPosition + 1) : KvtStartPlayback();
        if (!bStarted) {
            m_nState = stateStopped;
            return;
        }
    }
    m_nPlaybackState = 1;
    m_bPause = FALSE;

    BOOL bPaused = FALSE;
    DWORD dwMarked = 0xFFFFFFFF;
    DWORD dwLastBoard = 0xFFFFFFFF;
    while (m_nState == statePlaying) {
        const DWORD dwBoard = KvtGetPlaybackFrame();
        m_nBoardFrame = dwBoard;
        const DWORD dwDriverNow = KvtGetDriverState();
        if (InterlockedCompareExchange(&m_nAbortRequest, 0, 0) != 0 || (dwDriverNow != 18 && dwDriverNow != 19)) {
            Stop();
            break;
        }
        if (dwBoard != dwLastBoard) {
            dwLastBoard = dwBoard;
            m_nPosition = FollowBoard(dwBoard);
            m_nQueuedFrames = static_cast<LONG>(dwTaken - dwBoard);
            if (CheckStopRequest())
                break;
        }
        const BOOL bPause = m_bPause;
        if (bPause != bPaused) {
            bPaused = bPause;
            KvtPausePlayback(bPause ? 1 : 0);
            dwMarked = 0xFFFFFFFF;
        }
        // The frame the paused board holds is marked for still display; the pause takes hold
        // at the end of the frame going out, so the mark follows the board until it stands.
        if (bPaused && MarksPausedFrame()) {
            const DWORD dwHeld = KvtGetPlaybackFrame();
            if (dwHeld != dwMarked) {
                dwMarked = dwHeld;
                if (BYTE* pShown = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(dwHeld)))
                    ApplyStillFieldMode(pShown);
            }
        }
        if (nRemaining > 0) {
            if (dwTaken < dwBoard + kRingAhead) {
                if (dwBoard >= dwTaken) {
                    // The board caught up with the ring: go on from where it stands.
                    dwTaken = dwBoard + 1;
                    m_nPosition = FollowBoard(dwBoard);
                    const LONG nNext = nSegmentStart + static_cast<LONG>(dwTaken - m_nFirstRing);
                    nRemaining = nNext > m_nRangeEnd ? 0 : m_nRangeEnd - nNext + 1;
                    if (nRemaining == 0)
                        continue;
                }
                const LONG nSource = nSegmentStart + static_cast<LONG>(dwTaken - m_nFirstRing);
                BYTE* pSlot = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(dwTaken));
                if (!pSlot || !PlaybackFrame(nSource, pSlot)) {
                    Stop();
                    break;
                }
                m_nNextSource = nSource + 1;
                ++dwTaken;
                m_nFramesTaken = static_cast<LONG>(dwTaken);
                KvtSetPlaybackFrame(dwTaken);
                if (--nRemaining == 0)
                    FillAudioBlock(m_nRangeStart);
            } else {
                WaitOneMessage();
            }
        } else if (m_bLoopPlay && !m_bRecordToTape) {
            // The range again from its start, behind what is queued.
            m_nFirstRing = dwTaken;
            m_LoopStarts.Push(dwTaken);
            nSegmentStart = m_nRangeStart;
            nRemaining = m_nRangeEnd - m_nRangeStart + 1;
        } else if (m_nPosition >= m_nRangeEnd) {
            if (m_bRecordToTape) {
                m_bRecordToTape = FALSE;
                m_bPause = TRUE;
            }
            Stop();
            m_nPosition = m_nRangeEnd;
            break;
        } else {
            WaitOneMessage();
        }
    }

    const LONG nFinal = m_nPlayStart + static_cast<LONG>(m_nBoardFrame - m_nBoardAtStart) + 1 -
                        static_cast<LONG>(m_nRingLead);
    if (nFinal > m_nRangeStart) {
        m_nPosition = nFinal - 1 > m_nRangeEnd ? m_nRangeEnd : nFinal - 1;
    } else {
        m_nPosition = m_nRangeStart;
    }
    if (m_bLoopPlay) {
        const LONG nOnBoard = FollowBoard(m_nBoardFrame);
        if (m_nLoopRing != 0)
            m_nPosition = nOnBoard;
    }
    m_bRecordToTape = FALSE;
    PumpAllMessages();
}

// ---- single frames ----------------------------------------------------------------------------

BYTE* CAVIThread::BeginShowFrame(BOOL bThumbnails)
{
    m_bShowHeld = FALSE;
    if (m_nPlaybackState == 0) {
        if (IsPlaybackDriverState(KvtGetDriverState()))
            return NULL;  // another program plays
        if (!(bThumbnails ? KvtBeginPlayback120x80() : KvtBeginPlayback()))
            return NULL;
        m_nNextPlaybackFrame = 0;
        m_bOutputHeld = FALSE;
    } else if (m_nPlaybackState == 1) {
        m_nNextPlaybackFrame = KvtGetPlaybackFrame() + 1;
    }
    // A board that holds its output (paused, or started with nothing queued beyond the frame it
    // shows) sends the slot on output again every frame: the frame goes there, so that it is
    // what the output shows, and the board stays as it is.
    if (m_nPlaybackState != 0 && (m_bOutputHeld || KvtGetDriverState() == 19)) {
        const DWORD dwBoard = KvtGetPlaybackFrame();
        BYTE* pSlot = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(dwBoard));
        if (!pSlot) {
            m_nPlaybackState = 0;
            return NULL;
        }
        // Frames follow each other at the board's rate: the slot is filled again once the frame
        // written last has gone out (at most 1000 ms). The first turn after that write may end a
        // send that read the slot before it, so the frame is known to be out after the second.
        const DWORD dwStart = timeGetTime();
        while (KvtGetInterruptCounter() - m_nLastHeldTurn < 2 && timeGetTime() - dwStart < kShowWaitMs)
            Sleep(1);
        m_nNextPlaybackFrame = dwBoard;
        m_bShowHeld = TRUE;
        return pSlot;
    }
    if (m_nNextPlaybackFrame != 0) {
        DWORD dwBoard = KvtGetPlaybackFrame();
        if (dwBoard < m_nNextPlaybackFrame) {
            const DWORD dwStart = timeGetTime();
            while (dwBoard + kRingAhead < m_nNextPlaybackFrame && timeGetTime() - dwStart < kShowWaitMs) {
                Sleep(1);
                dwBoard = KvtGetPlaybackFrame();
            }
        } else {
            m_nNextPlaybackFrame = dwBoard + 1;
        }
    }
    BYTE* pSlot = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(m_nNextPlaybackFrame));
    if (!pSlot)
        m_nPlaybackState = 0;
    return pSlot;
}

BOOL CAVIThread::EndShowFrame()
{
    ++m_nNextPlaybackFrame;
    KvtSetPlaybackFrame(m_nNextPlaybackFrame);
    if (m_bShowHeld) {
        // The turn is taken once the frame is in the slot: a thread held up between the wait
        // and the write must not count a turn that sent the frame before.
        m_nLastHeldTurn = KvtGetInterruptCounter();
        m_nPlaybackState = 2;
        m_bOutputHeld = TRUE;
        return TRUE;
    }
    if (m_nPlaybackState == 0 || KvtGetDriverState() == 17) {
        // With only this frame queued the board starts holding it; the next frame may take
        // its slot only after the board's next turn has sent it.
        m_bOutputHeld = m_nNextPlaybackFrame == 1;
        if (!KvtStartPlayback())
            return FALSE;
        m_nLastHeldTurn = KvtGetInterruptCounter();
        m_nPlaybackState = 2;
    } else if (m_nPlaybackState == 1) {
        KvtPausePlayback(0);
        m_nPlaybackState = 2;
    }
    return TRUE;
}

BOOL CAVIThread::ShowFrame(LONG nFrame)
{
    BYTE* pSlot = BeginShowFrame(TRUE);
    if (!pSlot)
        return FALSE;
    PlaybackFrame(nFrame, pSlot);
    if (m_bSilentFrames)
        ScaleDvAudio(pSlot, 0);
    if (!EndShowFrame())
        return FALSE;
    if (!m_bShuttling)
        ReportFrame(nFrame);
    return TRUE;
}

void CAVIThread::StopAndWaitForJob()
{
    Stop();
    while (IsJobRunning()) {
        PumpOneMessage();
        Sleep(1);
    }
}

void CAVIThread::GoToFrame(LONG nFrame)
{
    if (IsJobRunning()) {
        if (m_nMode == modeCapture || m_nMode == modeDeckCapture)
            return;
        StopAndWaitForJob();
    }
    if (!HasFrames() || m_nFrameCount <= 0)
        return;
    if (nFrame > m_nFrameCount - 1)
        nFrame = m_nFrameCount - 1;
    if (nFrame < 0)
        nFrame = 0;
    m_nPosition = nFrame;
    ShowFrame(nFrame);
}

void CAVIThread::GoToStart()
{
    GoToFrame(0);
}

void CAVIThread::GoToEnd()
{
    GoToFrame(m_nFrameCount - 1);
}

// ---- jog --------------------------------------------------------------------------------------

// Cuts the board's queue back to three frames beyond the one on output when more are queued,
// moving the history index back by the frames dropped; the position comes from the history.
void CAVIThread::CutQueue(int& nCount, LONG& nPosition)
{
    const DWORD dwBoard = KvtGetPlaybackFrame();
    if (dwBoard + 3 >= m_nNextPlaybackFrame)
        return;
    const int nDropped = static_cast<int>(m_nNextPlaybackFrame - (dwBoard + 3));
    m_nNextPlaybackFrame = dwBoard + 3;
    KvtSetPlaybackFrame(m_nNextPlaybackFrame);
    nCount = nCount > nDropped ? nCount - nDropped : 1;
    nPosition = m_nHistory[(nCount - 1) % kHistory];
}

// After a fast run: what is still queued beyond the frame on output is dropped, and the position
// is the frame the board shows.
BOOL CAVIThread::DropQueued(int nCount, LONG& nPosition)
{
    const DWORD dwBoard = KvtGetPlaybackFrame();
    if (m_nNextPlaybackFrame <= dwBoard + 1)
        return FALSE;
    const int nBehind = static_cast<int>(m_nNextPlaybackFrame - 1 - dwBoard);
    KvtPausePlayback(1);
    m_nNextPlaybackFrame = dwBoard + 1;
    KvtSetPlaybackFrame(m_nNextPlaybackFrame);
    KvtPausePlayback(0);
    const int nIndex = nCount - 1 - nBehind;
    nPosition = m_nHistory[(nIndex < 0 ? 0 : nIndex) % kHistory];
    return TRUE;
}

void CAVIThread::JogCallbacksOff()
{
    DisableCallbackWindowHandle();
}

void CAVIThread::JogCallbacksOn()
{
    EnableCallbackWindowHandle();
}

BOOL CAVIThread::StopForSeek()
{
    if (!IsJobRunning())
        return TRUE;
    if (m_nState == stateCapturing)
        return FALSE;
    StopAndWaitForJob();
    return TRUE;
}

void CAVIThread::Jog(UINT nCommand, int nDirection)
{
    const BOOL bResume = IsJobRunning() && m_nMode == modePlayback && m_nState == statePlaying && !m_bPause;
    if (!StopForSeek())
        return;
    const LONG nFrames = TransportFrames();
    if (nFrames <= 0)
        return;
    const LONG nLast = nFrames - 1;
    LONG nPosition = m_nPosition;
    int nStep = 4;
    int nCount = 0;
    BOOL bFast = FALSE;
    BeginJogReport();
    do {
        const BOOL bShift = KeyDown(VK_SHIFT);
        if (!bShift) {
            nPosition += nDirection;
        } else {
            nPosition += nDirection * nStep;
            if (!bFast)
                JogCallbacksOff();
            bFast = TRUE;
        }
        nPosition = std::clamp<LONG>(nPosition, 0, nLast);
        m_nPosition = nPosition;
        // The history holds the frame before it is shown: the report of the frame on output
        // may name it at once.
        m_nHistory[nCount % kHistory] = nPosition;
        ++nCount;
        JogStepReport(nDirection, bShift, nCount);
        ShowFrame(nPosition);
        PumpOneMessage();

        int nNext;
        if (KeyDown(VK_SPACE))
            nNext = KeyDown(VK_CONTROL) ? 4 : 1;
        else if (KeyDown(VK_CONTROL))
            nNext = 20;
        else if (nCount > 90)
            nNext = 10;
        else
            nNext = 4;
        const BOOL bChange = nNext != nStep && (LongHoldCutsQueue() || !(nNext == 10 && nStep == 4));
        if (bChange && KeyDown(VK_SHIFT)) {
            CutQueue(nCount, nPosition);
            m_nPosition = nPosition;
        }
        nStep = nNext;
    } while (KeyDown(VK_SHIFT));

    EndJogReport();
    if (!bFast)
        return;
    if (nCount > 1 && DropQueued(nCount, nPosition)) {
        m_nPosition = nPosition;
        ReportFrame(nPosition);
    }
    m_nPosition = nPosition;
    JogCallbacksOn();
    if (bResume)
        if (HWND hMain = MainWindow())
            PostMessage(hMain, WM_COMMAND, nCommand, 0);
}

void CAVIThread::StepBackward(UINT nCommand)
{
    Jog(nCommand, -1);
}

void CAVIThread::StepForward(UINT nCommand)
{
    Jog(nCommand, 1);
}

// ---- shuttle ----------------------------------------------------------------------------------

int CAVIThread::ShuttleStep(int nDelta)
{
    if (nDelta == 0) {
        m_nShuttleSpeed = 0;
        return 0;
    }
    const int nSum = m_nShuttleSpeed + nDelta;
    m_nShuttleSpeed = std::clamp(nSum, -9, 9);
    return nSum;
}

void CAVIThread::ShuttleJob()
{
    ReadLockedAudioFlag();
    m_bShuttling = TRUE;
    m_nState = stateShuttling;
    m_nShuttleSpeed = 0;
    ResetAudioResampler(modeShuttle);
    ShuttleLoop();
    m_bShuttling = FALSE;
}

void CAVIThread::GetShuttleGear(int nSpeed, int* pStep, int* pTurns)
{
    const ShuttleGear& gear = kShuttleGears[std::min(nSpeed < 0 ? -nSpeed : nSpeed, 9)];
    *pStep = gear.step;
    *pTurns = gear.turns;
}

void CAVIThread::PumpShuttleMessage(BOOL bDropWindowCommands)
{
    MSG msg;
    if (!PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        return;
    if (m_nWheelMessage != 0 && msg.message == m_nWheelMessage) {
        ShuttleStep((static_cast<DWORD>(msg.wParam) & 0x80000000u) ? 1 : -1);
        return;
    }
    if (msg.message == WM_MOUSEWHEEL)
        return;
    if (bDropWindowCommands && (msg.message == WM_SYSCOMMAND || msg.message == WM_CLOSE))
        return;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}

void CAVIThread::ShuttleLoop()
{
    if (!HasFrames())
        return;
    const LONG nLast = m_nFrameCount - 1;
    LONG nPosition = m_nPosition;
    int nShown = 0, nCount = 0;
    int nSpeed = 0, nStep = 0, nTurns = 0, nCounter = 0;
    BOOL bFirst = TRUE, bShownStill = FALSE;
    while (m_nState == stateShuttling) {
        if (InterlockedCompareExchange(&m_nAbortRequest, 0, 0) != 0) {
            Stop();
            break;
        }
        const int nNow = m_nShuttleSpeed;
        if (bFirst || nNow != nSpeed) {
            bFirst = FALSE;
            nSpeed = nNow;
            GetShuttleGear(nSpeed, &nStep, &nTurns);
            nCounter = 0;
            bShownStill = FALSE;
            if (nShown > 0 && nCount > 0)
                CutQueue(nCount, nPosition);
        }
        if (nCounter > 0) {
            --nCounter;
        } else {
            nCounter = nTurns;
            nPosition += nSpeed < 0 ? -nStep : nStep;
            if (nPosition < 0)
                nPosition = 0;
            if (nPosition > nLast)
                nPosition = nLast;
        }
        m_nPosition = nPosition;
        if (nSpeed != 0) {
            ShowFrame(nPosition);
            ++nShown;
        } else if (!bShownStill) {
            ShowFrame(nPosition);
            ++nShown;
            bShownStill = TRUE;
        }
        if ((nSpeed > 0 && nPosition >= nLast) || (nSpeed < 0 && nPosition <= 0))
            m_nShuttleSpeed = 0;
        PumpShuttleMessage();
        m_nHistory[nCount % kHistory] = nPosition;
        ++nCount;
        if (nSpeed == 0 && bShownStill)
            Sleep(1);
    }
    if (nShown >= 2 && DropQueued(nCount, nPosition))
        m_nPosition = nPosition;
}
