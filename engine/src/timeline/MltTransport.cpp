// CMltAvi: single frames on the board, keyboard jog, edit points and shuttle. The ring handling
// is the file playback's (CAVIThread::BeginShowFrame/EndShowFrame, the queue cut and drop of the
// jog and shuttle); what differs is that each frame is composed from the timeline.
#include "MltAvi.h"

#include "DvAudio.h"

#include <kvtx32.h>

#include <algorithm>
#include <cstring>

// ---- single frames ----------------------------------------------------------------------------

BYTE* CMltAvi::BeginTimelineFrame()
{
    // Files closed for another program are looked at again (and reopened) before a frame is
    // composed from them; on a board another program plays nothing is shown anyway.
    if (m_bMediaCheckArmed && !(m_nPlaybackState == 0 && IsPlaybackDriverState(KvtGetDriverState())))
        RefreshChangedMedia();
    return BeginShowFrame(m_bFilmStrip);
}

BOOL CMltAvi::ShowFrame(LONG nFrame)
{
    BYTE* pSlot = BeginTimelineFrame();
    if (!pSlot)
        return FALSE;
    // A frame that cannot be composed is not queued: the caller learns that nothing was shown.
    if (!ComposeFrame(nFrame, pSlot))
        return FALSE;
    if (m_bSilentShow)
        ScaleDvAudio(pSlot, 0);
    if (!EndShowFrame())
        return FALSE;
    if (!m_bShuttling)
        ReportFrame(m_nReportMode ? m_nDisplayFrame : nFrame);
    return TRUE;
}

BOOL CMltAvi::OutputFrame(const BYTE* pFrame, BOOL bSilence)
{
    if (!pFrame)
        return FALSE;
    BYTE* pSlot = BeginTimelineFrame();
    if (!pSlot)
        return FALSE;
    std::memcpy(pSlot, pFrame, s_nFrameBytes);
    if (bSilence)
        ScaleDvAudio(pSlot, 0);
    return EndShowFrame();
}

// ---- seeks and edit points --------------------------------------------------------------------

BOOL CMltAvi::StopForSeek()
{
    if (!IsJobRunning())
        return TRUE;
    const int nState = m_nState;
    if (nState == stateCapturing || nState == stateRecording || m_nMode == modeCapture || m_nMode == modeDeckCapture)
        return FALSE;
    // A play or shuttle job ends first; the render's decode threads are the render's to end.
    if (m_nMode == modePlayback || m_nMode == modeShuttle)
        StopAndWaitForJob();
    return TRUE;
}

void CMltAvi::GoToFrame(LONG nFrame)
{
    if (!StopForSeek())
        return;
    if (m_bMediaCheckArmed)
        RefreshChangedMedia();
    if (m_nTimelineFrames <= 0)
        return;
    m_nPosition = std::clamp<LONG>(nFrame, 0, m_nTimelineFrames - 1);
    ShowFrame(m_nPosition);
}

LONG CMltAvi::PreviousEditPoint(LONG nPosition)
{
    if (nPosition <= 0 || m_Main.empty())
        return 0;
    // The latest insert clip start or end below the position.
    LONG nIns = -1;
    for (int i = 0; i < static_cast<int>(m_Ins.size()); ++i) {
        const LONG nStart = GetInsClipPosition(i), nEnd = GetInsClipEnd(i);
        if (nStart < nPosition)
            nIns = std::max(nIns, nStart);
        if (nEnd < nPosition)
            nIns = std::max(nIns, nEnd);
    }
    // The start of the clip the frame before the position lies in: at a clip's first frame
    // that is the clip before.
    const int nClip = MapFrameToClip(nPosition - 1, NULL, FALSE);
    const LONG nClipStart = nClip >= 0 ? GetClipStart(nClip) : 0;
    const LONG nFloor = std::max(nClipStart, nIns);
    for (int t = static_cast<int>(m_Trans.size()) - 1; t >= 0; --t) {
        LONG nFirst = 0, nLast = 0;
        if (!GetTransitionSpan(t, &nFirst, &nLast))
            continue;
        const LONG nAfter = nLast + 1;
        if (nAfter < nPosition && nAfter < m_nTimelineFrames - 1 && nAfter > nFloor)
            return nAfter;
        if (nFirst < nPosition && nFirst > nFloor)
            return nFirst;
    }
    return nFloor;
}

LONG CMltAvi::NextEditPoint(LONG nPosition)
{
    const LONG nLast = m_nTimelineFrames - 1;
    // The first insert clip start or end beyond the position.
    LONG nIns = 0x7FFFFFFF;
    for (int i = 0; i < static_cast<int>(m_Ins.size()); ++i) {
        const LONG nStart = GetInsClipPosition(i), nEnd = GetInsClipEnd(i);
        if (nStart > nPosition) {
            nIns = nStart;
            break;
        }
        if (nEnd > nPosition) {
            nIns = nEnd;
            break;
        }
    }
    int t = -1;
    if (IsFrameInTransition(nPosition, &t)) {
        LONG nFirst = 0, nSpanLast = 0;
        GetTransitionSpan(t, &nFirst, &nSpanLast);
        const LONG nAfter = nSpanLast + 1;
        if (nAfter > nPosition && nAfter < m_nTimelineFrames && nAfter < nIns)
            return nAfter;
    }
    LONG nNext = nLast;
    const int nClip = MapFrameToClip(nPosition, NULL, FALSE);
    if (nClip >= 0) {
        int nTarget = nClip + 1;
        // Already inside the next clip's overlap with this one: the clip after that.
        if (ValidClip(nTarget) && GetClipStart(nTarget) <= nPosition)
            ++nTarget;
        if (ValidClip(nTarget))
            nNext = GetClipStart(nTarget);
    }
    return std::min(nNext, nIns);
}

void CMltAvi::GoToEditPoint(LONG (CMltAvi::*pEditPoint)(LONG))
{
    if (!StopForSeek())
        return;
    if (m_Main.empty())
        return;
    m_nPosition = (this->*pEditPoint)(m_nPosition);
    ShowFrame(m_nPosition);
}

void CMltAvi::GoToStart()
{
    GoToEditPoint(&CMltAvi::PreviousEditPoint);
}

void CMltAvi::GoToEnd()
{
    GoToEditPoint(&CMltAvi::NextEditPoint);
}

// ---- jog --------------------------------------------------------------------------------------

void CMltAvi::BeginJogReport()
{
    m_dwJogFirstBoard = KvtGetPlaybackFrame();
}

void CMltAvi::JogStepReport(int nDirection, BOOL bFast, int nCount)
{
    if (bFast)
        m_nReportMode = nDirection > 0 ? 1 : 2;
    // The report names the frame on output: the one shown as many steps after the first as
    // the board has gone on since.
    const DWORD dwOnOutput = KvtGetPlaybackFrame() - m_dwJogFirstBoard;
    m_nDisplayFrame = m_nHistory[std::min<DWORD>(dwOnOutput, static_cast<DWORD>(nCount - 1)) % kHistory];
}

void CMltAvi::EndJogReport()
{
    m_nReportMode = 0;
}

// ---- shuttle ----------------------------------------------------------------------------------

void CMltAvi::SetMediaShuttling(BOOL bShuttling, int nSpeed)
{
    for (CAVIThread* p : m_Media)
        p->SetShuttling(bShuttling, nSpeed);
}

void CMltAvi::ShuttleJob()
{
    ReadLockedAudioFlag();
    BuildSpanCaches();
    m_bShuttling = TRUE;
    m_nState = stateShuttling;
    m_nShuttleSpeed = 0;
    SetMediaMode(stateShuttling);
    // Outside transitions the clip under the position reads from its own audio bank.
    int t = -1;
    LONG nSource = 0;
    const int nClip = MapFrameToClip(m_nPosition, &nSource, TRUE);
    if (nClip >= 0 && !IsFrameInTransition(m_nPosition, &t))
        m_Main[nClip].pMedia->SelectAudioContext(GetClipBank(nClip));
    ShuttleLoop();
    SetMediaMode(0);
    m_bShuttling = FALSE;
    ClearSpanCaches();
}

void CMltAvi::ShuttleLoop()
{
    if (m_Main.empty())
        return;
    SetMediaShuttling(TRUE, m_nShuttleSpeed);
    std::fill(std::begin(DvAudioData().lastGood), std::end(DvAudioData().lastGood), int16_t(0));
    LONG nPosition = m_nPosition;
    int nShown = 0, nCount = 0;
    int nSpeed = 0, nStep = 0, nTurns = 0, nCounter = 0;
    BOOL bFirst = TRUE, bShownOnce = FALSE;
    while (m_nState == stateShuttling) {
        if (InterlockedCompareExchange(&m_nAbortRequest, 0, 0) != 0) {
            Stop();
            break;
        }
        const int nNow = m_nShuttleSpeed;
        if (bFirst || nNow != nSpeed) {
            bFirst = FALSE;
            nSpeed = nNow;
            SetMediaShuttling(TRUE, nSpeed);
            GetShuttleGear(nSpeed, &nStep, &nTurns);
            nCounter = nTurns;
            if (nSpeed == 0)
                bShownOnce = FALSE;
            if (nShown > 0 && nCount > 0)
                CutQueue(nCount, nPosition);
        }
        const LONG nLast = std::max<LONG>(m_nTimelineFrames - 1, 0);
        if (nCounter > 0) {
            --nCounter;
        } else {
            nCounter = nTurns;
            nPosition = std::clamp<LONG>(nPosition + (nSpeed < 0 ? -nStep : nStep), 0, nLast);
        }
        m_nPosition = nPosition;
        if (nSpeed != 0) {
            ShowFrame(nPosition);
            ++nShown;
        } else if (!bShownOnce) {
            ShowFrame(nPosition);
            ++nShown;
            bShownOnce = TRUE;
        }
        // At an end the shuttle stands on the frame it just showed.
        if (m_bStopAtEnds && ((nSpeed > 0 && nPosition >= nLast) || (nSpeed < 0 && nPosition <= 0))) {
            SetMediaShuttling(TRUE, 0);
            nSpeed = 0;
            m_nShuttleSpeed = 0;
            GetShuttleGear(0, &nStep, &nTurns);
            nCounter = 0;
            bShownOnce = TRUE;
        }
        PumpShuttleMessage(TRUE);
        m_nHistory[nCount % kHistory] = nPosition;
        ++nCount;
        if (nSpeed == 0 && bShownOnce && m_nShuttleSpeed == 0)
            Sleep(1);
    }
    if (nShown > 1 && DropQueued(nCount, nPosition))
        m_nPosition = nPosition;
    SetMediaShuttling(FALSE, 0);
}

// ---- auditioning an extra audio clip ----------------------------------------------------------

void CMltAvi::PreviewExClipAudio(int k, int nClip)
{
    if (!ValidTrack(k) || nClip < 0 || nClip >= static_cast<int>(m_Ex[k].size()))
        return;
    if (m_nPlaybackState == 0 || m_nNextPlaybackFrame == 0)
        return;
    // A play or shuttle job (or a capture) queues its own frames in the ring and hands them to
    // the board from its thread: nothing is put in between.
    if (IsJobRunning() && (m_nMode == modePlayback || m_nMode == modeShuttle || m_nMode == modeCapture ||
                           m_nMode == modeDeckCapture))
        return;
    // The next slot, after at most a second's wait for room in the ring; a board that holds
    // its output gives the slot on output itself, which already has the picture.
    BYTE* pSlot = BeginShowFrame(m_bFilmStrip);
    if (!pSlot)
        return;
    if (!m_bShowHeld) {
        const BYTE* pOnOutput = static_cast<const BYTE*>(KvtGetPlaybackFrameAddr(m_nNextPlaybackFrame - 1));
        if (!pOnOutput)
            return;
        std::memmove(pSlot, pOnOutput, s_nFrameBytes);
    }
    const PlacedClip& c = m_Ex[k][nClip];
    int nLevel = 0;
    if (m_nPosition >= c.nPosition && m_nPosition < c.nPosition + c.nLength) {
        const LONG nSource = c.nIn + m_nPosition - c.nPosition;
        CSNDThread* pWave = static_cast<CSNDThread*>(c.pMedia);
        if (pWave && pWave->PutWaveAudio(nSource, pSlot) > 0 && c.pLevel)
            nLevel = c.pLevel->GetLevelAt(static_cast<DWORD>(nSource), static_cast<DWORD>(c.nIn),
                                          static_cast<DWORD>(c.nIn + c.nLength - 1));
    }
    ScaleDvAudio(pSlot, nLevel);
    EndShowFrame();
}
