// CMltAvi: playing the timeline to the board in real time.
#include "MltAvi.h"
#include "MediaMessages.h"

#include "DvAudio.h"

#include <kvtx32.h>

#include <algorithm>
#include <cstring>

namespace {

// How long the last frame of the range holds, paused, before the play stops.
constexpr DWORD kOutPointHoldMs = 1000;

}  // namespace

void CMltAvi::PreparePlay()
{
    if (!m_bRangeSet) {
        m_nRangeStart = 0;
        m_nRangeEnd = m_nTimelineFrames - 1;
        if (m_nPosition >= m_nRangeEnd)
            m_nPosition = 0;
    }
    m_nNextRingFrame = 0;
    m_nBoardFrame = 0;
    m_bPause = FALSE;
    ReadLockedAudioFlag();
    DvAudioShared& d = DvAudioData();
    std::fill(std::begin(d.lastGood), std::end(d.lastGood), int16_t(0));
    // The continuity words, both extra audio mixing states and the last transition composed.
    ResetMixState();
    BuildSpanCaches();
}

// The frame now on output goes into slot 0, where a board begun afresh shows it until the first
// queued frame follows. Only our own begun playback has a ring to copy within: outside it the
// addresses are null, and another program's ring is not ours to write.
void CMltAvi::KeepFrameOnOutput()
{
    if (m_nPlaybackState == 0 || !IsPlaybackDriverState(KvtGetDriverState()))
        return;
    const BYTE* pShown = static_cast<const BYTE*>(KvtGetPlaybackFrameAddr(KvtGetPlaybackFrame()));
    BYTE* pFirst = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(0));
    if (pShown && pFirst && pShown != pFirst)
        std::memmove(pFirst, pShown, DvAudioData().frameBytes);
}

void CMltAvi::MarkFrameOnOutput()
{
    if (BYTE* pShown = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(KvtGetPlaybackFrame())))
        ApplyStillFieldMode(pShown);
}

void CMltAvi::PlayTimeline()
{
    // 1.
    if (m_Main.empty())
        return;
    PreparePlay();
    LONG& nRemaining = m_nPlayRemaining;
    nRemaining = m_nRangeEnd - m_nPosition + 1;

    // 2.
    KeepFrameOnOutput();
    EndPlayback(0, 0);

    // 3.
    if (KvtGetDriverState() != 0) {
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        ClearSpanCaches();
        return;
    }
    m_nPlaybackState = 0;
    if (!KvtBeginPlayback()) {
        ClearSpanCaches();
        return;
    }

    // 4.
    // The first frame goes into the ring frame after the one on output. Recording to tape the
    // deck records from the frame the board holds at its start: there the range begins, so that
    // the tape gets the range and nothing before it. The position of ring frame r is
    // r - nFirstBoard + nFirstPosition - 1 either way.
    const LONG nBoardAtStart = static_cast<LONG>(KvtGetPlaybackFrame());
    LONG nFirstBoard = m_bRecordToTape ? nBoardAtStart - 1 : nBoardAtStart;
    LONG nLastBoard = nBoardAtStart;
    m_nNextRingFrame = nFirstBoard + 1;
    LONG nFirstPosition = m_nPosition;
    LONG nCompose = m_nPosition;
    m_nState = statePlaying;
    const int nSavedMarking = SetStillFieldMode(0);
    SetMediaMode(statePlaying);

    // 5.
    const int nPreroll = PlaybackPreroll();
    SetPreRoll(TRUE);
    for (int i = 0; i < nPreroll && nRemaining > 0; ++i) {
        BYTE* pSlot = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(m_nNextRingFrame));
        if (!pSlot) {
            SetPreRoll(FALSE);
            MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
            m_nState = stateStopped;
            SetStillFieldMode(nSavedMarking);
            SetMediaMode(0);
            ClearSpanCaches();
            return;
        }
        if (!ComposeFrame(nCompose, pSlot)) {
            // A frame that cannot be composed ends the play before it starts.
            SetPreRoll(FALSE);
            SetStillFieldMode(nSavedMarking);
            m_nPlaybackState = 1;
            Stop();
            SetMediaMode(0);
            ClearSpanCaches();
            return;
        }
        ++m_nNextRingFrame;
        KvtSetPlaybackFrame(m_nNextRingFrame);
        ++nCompose;
        --nRemaining;
    }
    SetPreRoll(FALSE);
    SetStillFieldMode(nSavedMarking);

    // 6.
    if (m_bRecordToTape && !PrepareRecordToTape()) {
        m_nPlaybackState = 1;
        Stop();
        SetMediaMode(0);
        ClearSpanCaches();
        return;
    }
    const BOOL bStarted = m_bRecordToTape ? KvtSyncRecStart(static_cast<DWORD>(m_nRangeEnd - m_nPosition + 1))
                                          : KvtStartPlayback();
    if (!bStarted) {
        m_nState = stateStopped;
        // The board was begun here: it is ended again rather than left to nobody.
        m_nPlaybackState = 1;
        EndPlayback(0, 0);
        SetMediaMode(0);
        ClearSpanCaches();
        return;
    }
    m_nPlaybackState = 1;
    m_bPause = FALSE;
    InterlockedExchange(&m_nAbortRequest, 0);

    // 7.
    BOOL bPaused = FALSE;
    LONG nMarked = -1;
    // The ring frames where the range start was queued again and the board has not reached: with
    // a range shorter than the queue several wait at once.
    LoopStarts loopStarts;
    LONG nBoard = nBoardAtStart;
    while (m_nState == statePlaying) {
        // a.
        nBoard = static_cast<LONG>(KvtGetPlaybackFrame());
        m_nBoardFrame = nBoard;
        const DWORD dwDriver = KvtGetDriverState();
        if (InterlockedCompareExchange(&m_nAbortRequest, 0, 0) != 0 || (dwDriver != 18 && dwDriver != 19)) {
            Stop();
            break;
        }
        // b.
        if (nBoard != nLastBoard) {
            nLastBoard = nBoard;
            // The board went on into the range again: from the ring frame that holds its start.
            DWORD dwLoopStart = 0;
            if (loopStarts.Reach(static_cast<DWORD>(nBoard), &dwLoopStart)) {
                nFirstPosition = m_nRangeStart;
                nFirstBoard = static_cast<LONG>(dwLoopStart) - 1;
            }
            LONG nPosition = std::max(m_nRangeStart, nBoard - nFirstBoard + nFirstPosition - 1);
            if (m_bLoop)
                nPosition = std::min(nPosition, m_nRangeEnd);
            m_nPosition = nPosition;
            m_nQueuedAhead = m_nNextRingFrame - nBoard;
            m_nQueuedFrames = m_nQueuedAhead;
            if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 && m_hOwner != NULL && GetActiveWindow() == m_hOwner) {
                Stop();
                break;
            }
        }
        // c.
        if (m_nEndRequest.exchange(0) != 0) {
            Stop();
            break;
        }
        // d. The pause takes hold at the end of the frame going out: the mark follows the board
        // until it stands.
        const BOOL bPause = m_bPause;
        if (bPause != bPaused) {
            bPaused = bPause;
            KvtPausePlayback(bPause ? 1 : 0);
            nMarked = -1;
        }
        if (bPaused && nMarked != static_cast<LONG>(KvtGetPlaybackFrame())) {
            nMarked = static_cast<LONG>(KvtGetPlaybackFrame());
            MarkFrameOnOutput();
        }
        // e.
        if (nRemaining == 0) {
            if (!m_bRecordToTape && m_bLoop) {
                loopStarts.Push(static_cast<DWORD>(m_nNextRingFrame));
                nCompose = m_nRangeStart;
                nRemaining = m_nRangeEnd - m_nRangeStart + 1;
            } else if (m_nPosition >= m_nRangeEnd) {
                if (m_bRecordToTape) {
                    m_bRecordToTape = FALSE;
                    m_bPause = TRUE;
                } else if (!m_bPause) {
                    m_bPause = TRUE;
                    KvtPausePlayback(1);
                    MarkFrameOnOutput();
                }
                Sleep(kOutPointHoldMs);
                Stop();
                m_nPosition = m_nRangeEnd;
                break;
            } else {
                WaitOneMessage();
            }
            continue;
        }
        // f.
        if (m_nNextRingFrame >= nBoard + kRingAhead) {
            WaitOneMessage();
            continue;
        }
        // g. The board ran past what was queued: composition goes on with the frame the board
        // will show next, so that what it shows and the position agree again.
        if (nBoard >= m_nNextRingFrame) {
            m_nNextRingFrame = nBoard + 1;
            const LONG nPosition = std::max(m_nRangeStart, nBoard - nFirstBoard + nFirstPosition - 1);
            if (nPosition >= m_nRangeEnd) {
                nRemaining = 0;
                m_nPosition = m_nRangeEnd;
                continue;
            }
            m_nPosition = nPosition;
            nCompose = nPosition + 1;
            nRemaining = m_nRangeEnd - nCompose + 1;
        }
        // h.
        BYTE* pSlot = static_cast<BYTE*>(KvtGetPlaybackFrameAddr(m_nNextRingFrame));
        if (!pSlot || !ComposeFrame(nCompose, pSlot)) {
            Stop();
            break;
        }
        ++nCompose;
        ++m_nNextRingFrame;
        KvtSetPlaybackFrame(m_nNextRingFrame);
        --nRemaining;
    }

    // 8.
    if (nBoard - nFirstBoard == m_nRangeStart - nFirstPosition)
        m_nPosition = m_nRangeStart;
    else
        m_nPosition = std::min(nBoard - nFirstBoard + nFirstPosition - 1, m_nRangeEnd);
    m_bRecordToTape = FALSE;
    nRemaining = 0;
    PumpAllMessages();
    SetMediaMode(0);
    ClearSpanCaches();
}
