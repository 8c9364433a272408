// The capture under deck control: for each entry of the batch the deck is cued before its IN
// frame, the board captures while the deck plays, and the frames from IN to OUT (by the tape
// position each frame carries) go into the one capture file.
#include "AVIThread.h"
#include "MediaMessages.h"

#include <kvtx32.h>
#include <kvtx32_dvstatus.h>


// The status byte is read from the mapped mirror on each call. Without a mapping the result is 0,
// which DeckCaptureJob treats like any other state outside its short list.
int CAVIThread::DeckTransportStatus()
{
    const volatile BYTE* pMirror = static_cast<const volatile BYTE*>(GetDvmillAddress());
    return pMirror ? pMirror[dvstatus::kTransport] : 0;
}

// Adjustment 9 chooses between the timecode in the frame and a position worked out from its track
// number. DeckCaptureJob takes -1 as "no position" and compares other results with the IN frame,
// so both sources must count in the same frames as the batch.
LONG CAVIThread::CapturedTapeFrame(const BYTE* pFrame)
{
    if (KvtGetAdjustment(9))
        return GetFrameTimecode(pFrame);
    return GetTapeFrame(ReadTrackNumber(pFrame));
}

// Returns 0 when file and board are ready, 1 when the file could not be created, and 2 when the
// header or the start of the capture failed. BeginDeckTarget relies on the difference: after 2 it
// also ends the board's capture and shows a message.
int CAVIThread::OpenCaptureTarget(int nStartMode)
{
    CloseFiles();
    CloseRefSources();
    if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeCreate))
        return 1;
    m_bAviOpen = TRUE;
    BuildAviHeader();
    if (!WriteAviHeader() || !BeginCaptureFile(2048, nStartMode, NULL)) {
        m_nState = stateStopped;
        m_AviFile.Abort(TRUE);
        m_SpillFile.Abort(TRUE);
        m_bAviOpen = FALSE;
        return 2;
    }
    m_bCompanionOpen = FALSE;
    if (m_bCaptureWave)
        OpenCompanionWave();
    return 0;
}

// A frame refused because its data is invalid is not a write failure: m_bWriteFailed stays FALSE
// then, and CloseCaptureTarget still writes out the remaining audio.
BOOL CAVIThread::TakeCaptureFrame(const BYTE* pFrame)
{
    if (WriteCapturedFrame(pFrame))
        return TRUE;
    m_bWriteFailed = !m_bInvalidData;
    return FALSE;
}

void CAVIThread::CloseCaptureTarget(LONG nFrames)
{
    // After a failed write nothing more is appended. Otherwise the pending audio is flushed before
    // the last chunk is written, and a failure of either step is recorded before FinishCapture
    // runs.
    if (!m_bWriteFailed && (!FlushPendingAudio() || !WriteAudioChunk()))
        m_bWriteFailed = TRUE;
    m_bPause = FALSE;
    m_bStartPaused = FALSE;
    m_nFrameCount = nFrames;
    FinishCapture();
}

void CAVIThread::DeleteCaptureFiles() const
{
    if (m_strFileName.IsEmpty())
        return;
    DeleteFile(m_strFileName);
    if (s_bReferenceCapture)
        DeleteSpillFiles();
    // Replaces the last three characters, so the name must end in a three-letter extension:
    // "clip.avi" is cut to "clip." and becomes "clip.wav".
    if (m_bCaptureWave)
        DeleteFile(m_strFileName.Left(m_strFileName.GetLength() - 3) + "wav");
}

BOOL CAVIThread::BeginDeckTarget()
{
    if (BoardCapturesElsewhere())
        return FALSE;
    switch (OpenCaptureTarget(0)) {
    case 0:
        return TRUE;
    case 2:
        KvtEndCapture();
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CAVIThread::TakeDeckFrame(const BYTE* pFrame)
{
    return TakeCaptureFrame(pFrame);
}

void CAVIThread::EndDeckTarget()
{
    CloseCaptureTarget(m_nFramesTaken);
}

void CAVIThread::DeckCaptureJob()
{
    if (!KvtIsConnectedDV()) {
        MessageBox(m_hOwner, media_msg::kNoDeck, AfxGetAppName(), MB_OK);
        return;
    }
    if (m_strFileName.IsEmpty())
        return;
    if (!BeginDeckTarget())
        return;
    // k is the number of the next ring frame to read, and nLast the board's count when last looked
    // at. Both live outside the batch loop because the numbering carries on from entry to entry.
    DWORD k = static_cast<DWORD>(m_nFramesTaken);
    DWORD nLast = 0;
    m_nFramesSkipped = 0;
    const bool bDeckPath = KvtGetAdjustment(10) != 0;
    // Twenty seconds of frames: at 25 frames per second the limit is 500, and the 501st frame read
    // without reaching IN gives up the entry.
    const LONG nSearchLimit = 20 * s_nFramesPerSecond;
    // Once an entry lagged, the report says so, whichever entry it was.
    BOOL bAnyLagged = FALSE;

    const int t = DeckTransportStatus();
    if (t != 7 && t != 10 && t != 14)
        DeckCommandWait(bDeckPath ? 130 : 2, 2, TRUE);

    // An IN without an OUT, or the reverse, is left out: the shorter list sets the number of
    // entries.
    const size_t nEntries = m_BatchIn.size() < m_BatchOut.size() ? m_BatchIn.size() : m_BatchOut.size();
    for (size_t i = 0; i < nEntries && m_nState == stateCapturing; ++i) {
        const LONG nIn = m_BatchIn[i];
        const LONG nOut = m_BatchOut[i];
        InterlockedExchange(&m_nAbortRequest, 0);
        m_bDiskTooSlow = FALSE;
        // An entry whose IN frame cannot be reached ends with its message; the batch goes on.
        if (!CueDeck(nIn))
            continue;
        if (!KvtStartCapture())
            break;
        // Frames still in the ring from the entry before belong to another stretch of tape.
        nLast = KvtGetCapturedFrame();
        if (nLast > k) {
            k = nLast;
            KvtSetCapturedFrame(k);
        }

        // OUT is included, so IN 100 and OUT 149 give 50 frames. An OUT below IN gives zero or
        // less, and the entry ends after the first frame read with nothing written.
        LONG nRemaining = nOut == kNoOutFrame ? static_cast<LONG>(0x7FFFFFFF) : nOut - nIn + 1;
        BOOL bStarted = FALSE;
        LONG nPrevious = -1;
        LONG nSearched = 0;
        BOOL bLeft = FALSE;
        while (m_nState == stateCapturing) {
            // Exchanging 0 for 0 changes nothing and serves as an atomic read. bLeft ends the
            // whole batch, whereas a plain break out of this loop ends just the entry.
            if (InterlockedCompareExchange(&m_nAbortRequest, 0, 0) != 0) {
                Stop();
                bLeft = TRUE;
                break;
            }
            const DWORD nBoard = KvtGetCapturedFrame();
            if (nBoard != nLast) {
                nLast = nBoard;
                m_nQueuedFrames = static_cast<LONG>(nBoard - k);
                // Too large a backlog gives up this entry without setting bLeft, so the batch can
                // go on with the next one.
                if (static_cast<DWORD>(m_nQueuedFrames) > kCaptureMaxLag) {
                    m_bDiskTooSlow = TRUE;
                    bAnyLagged = TRUE;
                    break;
                }
                if (CheckStopRequest()) {
                    bLeft = TRUE;
                    break;
                }
            }
            if (k >= nBoard) {
                WaitOneMessage();
                continue;
            }
            const BYTE* pFrame = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(k));
            const LONG nPosition = CapturedTapeFrame(pFrame);
            // The first valid position is only a reference; the start is decided when a later
            // position differs from it. With IN 100 and positions 98, 98, 99, 100, the 98 is
            // stored, 99 is still too early, and the frame at 100 starts the entry and is written.
            if (nPosition != -1 && !bStarted) {
                if (nPrevious == -1) {
                    nPrevious = nPosition;
                } else if (nPosition != nPrevious) {
                    // The unsigned comparison makes negative positions very large, so they count
                    // as past IN. -1 has been sorted out before.
                    if (static_cast<DWORD>(nPosition) >= static_cast<DWORD>(nIn)) {
                        bStarted = TRUE;
                    } else if (static_cast<DWORD>(nPrevious) >= static_cast<DWORD>(nIn)) {
                        bStarted = TRUE;
                        const BYTE* pPrevious = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(k - 1));
                        if (!TakeDeckFrame(pPrevious)) {
                            Stop();
                            bLeft = TRUE;
                            break;
                        }
                        // The earlier frame counts toward the entry as well. With IN equal to OUT
                        // it uses up the single frame, and the current one is no longer written
                        // below.
                        ++m_nFramesTaken;
                        --nRemaining;
                    }
                    nPrevious = nPosition;
                }
            }
            if (!bStarted) {
                if (++nSearched > nSearchLimit) {
                    MessageBox(m_hOwner, media_msg::kNoInFrame, AfxGetAppName(), MB_OK);
                    break;
                }
            } else if (!m_bPause && nRemaining > 0) {
                if (!TakeDeckFrame(pFrame)) {
                    Stop();
                    bLeft = TRUE;
                    break;
                }
                ++m_nFramesTaken;
                --nRemaining;
            }
            // The read position moves on for searched and paused frames too. The board is told
            // only after the frame has been dealt with, because pFrame points into its ring.
            ++k;
            KvtSetCapturedFrame(k);
            if (nRemaining <= 0 ||
                static_cast<DWORD>(m_nFramesTaken) >= static_cast<DWORD>(m_nCaptureLimit))
                break;
        }
        // Capture is stopped between entries, so that the next cueing does not fill the ring with
        // unwanted tape; the next entry starts it again.
        if (KvtGetDriverState() == 2)
            KvtStopCapture();
        if (bLeft || m_nState != stateCapturing)
            break;
    }
    if (m_nState == stateCapturing)
        Stop();

    PumpAllMessages();
    // Each entry clears m_bDiskTooSlow, so the result for the whole batch must be put back before
    // EndDeckTarget closes the file.
    m_bDiskTooSlow = bAnyLagged;
    EndDeckTarget();
    // The deck stops after the batch, also when the batch was stopped or aborted.
    DeckCommandWait(bDeckPath ? 130 : 2, 2, TRUE, TRUE);
}
