// CMltAvi as a batch capture job: a list of capture targets, each an AVI with an IN tape frame
// and a frame count, captured one after another from the board. Entries with an IN frame are
// cued on the deck and start at that frame; entries without one take the frames that follow the
// entry before, so that the board captures on without a gap from one file into the next.
#include "MltAvi.h"
#include "MediaMessages.h"

#include <kvtx32.h>
#include <kvtx32_av.h>
#include <kvtx32_dvstatus.h>

#include <algorithm>

namespace {

using dvstatus::kPaused;
using dvstatus::kPlaying;
using dvstatus::kReversePause;
using dvstatus::kStopped;

}  // namespace

BOOL CMltAvi::AppendAviFile(LPCTSTR lpszPath, LONG nIn, LONG nOut)
{
    const CString strPath = lpszPath ? lpszPath : "";
    if (!strPath.IsEmpty() && (strPath.GetLength() < 5 || strPath.Right(3).CompareNoCase("avi") != 0)) {
        MessageBox(NULL, media_msg::kNotAvi, AfxGetAppName(), MB_OK);
        return FALSE;
    }
    CAVIThread* pMedia = NewObject<CAVIThread>();
    if (!pMedia) {
        NoMemory();
        return FALSE;
    }
    // The target does not exist yet as a rule: only its name is wanted.
    pMedia->OpenAvi(strPath, TRUE);
    m_Media.push_back(pMedia);
    m_CaptureList.push_back({pMedia, nIn, nIn == -1 ? nOut : nOut - nIn + 1});
    return TRUE;
}

void CMltAvi::CaptureJob()
{
    const size_t nEntries = m_CaptureList.size();
    if (nEntries == 0)
        return;
    m_bCaptureFailed = FALSE;
    if (m_CaptureList[0].nIn != -1 && !KvtIsConnectedDV()) {
        MessageBox(m_hOwner, media_msg::kNoDeck, AfxGetAppName(), MB_OK);
        m_bCaptureFailed = TRUE;
        return;
    }
    if (!KvtBeginCapture()) {
        m_bCaptureFailed = TRUE;
        return;
    }

    // Every target is made before the first frame comes, so that going on from one file to the
    // next costs the stream nothing.
    BOOL bCued = FALSE;
    // Made: this job created the file (only those it deletes); open: not finished yet.
    std::vector<char> made(nEntries, 0), open(nEntries, 0);
    for (size_t i = 0; i < nEntries; ++i) {
        CAVIThread* pTarget = m_CaptureList[i].pMedia;
        pTarget->SetCaptureWave(m_bCaptureWave);
        made[i] = open[i] = pTarget->OpenCaptureTarget(-1) == 0;
        if (m_CaptureList[i].nIn != -1)
            bCued = TRUE;
    }

    m_bPause = m_bStartPaused;
    m_nBoardFrame = 0;
    m_nNextRingFrame = 0;
    m_nState = stateCapturing;
    const bool bDeckPath = KvtGetAdjustment(10) != 0;
    const int nTransport = DeckTransportStatus();
    if (bCued && nTransport != kPlaying && nTransport != kPaused && nTransport != kReversePause)
        DeckCommandWait(bDeckPath ? 130 : 2, kStopped, TRUE);
    else if (!bCued && (nTransport == kPaused || nTransport == kReversePause))
        DeckCommandWait(bDeckPath ? 135 : 4, kPlaying, TRUE);

    const LONG nThreshold = m_nBufferThreshold;
    const LONG nRaised = std::min<LONG>(nThreshold + 10, LONG(kCaptureMaxLag));
    LONG nLagLimit = nThreshold;
    m_nEndRequest = 0;
    m_bDiskTooSlow = FALSE;
    m_nQueuedFrames = m_nQueuedAhead = 0;
    m_nTotalCaptured = 0;
    m_nNotCaptured = 0;
    const LONG nSearchLimit = 20 * s_nFramesPerSecond;

    size_t nLastOpen = 0;
    for (size_t i = 0; i < nEntries; ++i)
        if (open[i])
            nLastOpen = i;

    DWORD h = 0;  // the next frame of the board's ring to take
    BOOL bWriteError = FALSE;
    size_t nEnded = nEntries;
    for (size_t i = 0; i < nEntries; ++i) {
        if (!open[i])
            continue;
        CaptureEntry& entry = m_CaptureList[i];
        CAVIThread* pTarget = entry.pMedia;
        const LONG nIn = entry.nIn;
        const bool bSeamless = nIn == -1;
        LONG nRemaining = entry.nLength;
        BOOL bStarted = FALSE;
        LONG nSearched = 0;
        LONG nLastTape = -1;
        m_nCaptureEntry = static_cast<LONG>(i);
        m_nNextRingFrame = 0;
        InterlockedExchange(&m_nAbortRequest, 0);

        if (bSeamless) {
            bStarted = TRUE;
            // The stream is started once; a seamless entry after a cued one starts it again.
            if (KvtGetDriverState() != 2 && !KvtStartCapture()) {
                m_bCaptureFailed = TRUE;
                nEnded = i;
                break;
            }
        } else {
            if (!CueDeck(nIn) || (KvtGetDriverState() != 2 && !KvtStartCapture())) {
                m_bCaptureFailed = TRUE;
                nEnded = i;
                break;
            }
            // Frames still in the ring from before the cue belong to another stretch of tape.
            h = KvtGetCapturedFrame();
            KvtSetCapturedFrame(h);
            m_nBoardFrame = static_cast<LONG>(h);
        }
        const bool bLast = i == nLastOpen;
        if (bLast)
            nLagLimit = LONG(kCaptureMaxLag);
        m_bSkipRequest = FALSE;
        if (nRemaining == 1)
            pTarget->SetFinalFlush();

        BOOL bEndList = FALSE;
        // An entry of no frames takes none.
        while (nRemaining > 0 && m_nState == stateCapturing) {
            if (InterlockedCompareExchange(&m_nAbortRequest, 0, 0) != 0) {
                Stop();
                break;
            }
            const DWORD nBoard = KvtGetCapturedFrame();
            if (static_cast<LONG>(nBoard) != m_nBoardFrame) {
                m_nBoardFrame = static_cast<LONG>(nBoard);
                const LONG nQueued = static_cast<LONG>(nBoard - h);
                m_nQueuedFrames = m_nQueuedAhead = nQueued;
                if (bSeamless) {
                    if (nQueued > nLagLimit) {
                        if (nQueued >= LONG(kCaptureMaxLag) + 1) {
                            m_bDiskTooSlow = TRUE;
                            bEndList = TRUE;
                            break;
                        }
                        // The next file goes on with the stream, with more room to catch up.
                        nLagLimit = nLagLimit == nThreshold ? nRaised : LONG(kCaptureMaxLag);
                        break;
                    }
                    if (!bLast) {
                        if (nLagLimit == nRaised && nQueued < nThreshold - 5)
                            nLagLimit = nThreshold;
                        else if (nLagLimit == LONG(kCaptureMaxLag) && nQueued < nRaised - 5)
                            nLagLimit = nRaised;
                    }
                } else if (nQueued > LONG(kCaptureMaxLag)) {
                    m_bDiskTooSlow = TRUE;
                    break;
                }
                if (CheckStopRequest())
                    break;
                if (m_nEndRequest.exchange(0) != 0) {
                    bEndList = TRUE;
                    break;
                }
                if (m_bSkipRequest.exchange(FALSE))
                    break;
            }
            if (h >= nBoard) {
                WaitOneMessage();
                continue;
            }

            const BYTE* pFrame = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(h));
            if (!bStarted) {
                const LONG nTape = CapturedTapeFrame(pFrame);
                if (nTape != nLastTape && nTape != -1) {
                    if (static_cast<DWORD>(nTape) >= static_cast<DWORD>(nIn)) {
                        bStarted = TRUE;
                    } else if (nLastTape != -1 && static_cast<DWORD>(nLastTape) >= static_cast<DWORD>(nIn) && h > 0) {
                        // The tape ran back past IN: the frame before, at or past IN, comes first.
                        bStarted = TRUE;
                        const BYTE* pPrevious = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(h - 1));
                        if (!pTarget->TakeCaptureFrame(pPrevious)) {
                            bWriteError = TRUE;
                            break;
                        }
                        ++m_nNextRingFrame;
                        --nRemaining;
                    }
                }
                nLastTape = nTape;
                if (!bStarted && ++nSearched >= nSearchLimit) {
                    MessageBox(m_hOwner, media_msg::kNoInFrame, AfxGetAppName(), MB_OK);
                    break;
                }
            }
            if (bStarted && !m_bPause && nRemaining > 0) {
                if (!pTarget->TakeCaptureFrame(pFrame)) {
                    bWriteError = TRUE;
                    break;
                }
                ++m_nNextRingFrame;
                --nRemaining;
            }
            ++h;
            KvtSetCapturedFrame(h);
            if (nRemaining == 1)
                pTarget->SetFinalFlush();
        }

        if (nRemaining > 0)
            m_nNotCaptured += nRemaining;
        m_nTotalCaptured += m_nNextRingFrame;
        entry.nLength = m_nNextRingFrame;
        // The entry's file is finished now, so that a disk filling later cannot cost it its
        // index.
        pTarget->CloseCaptureTarget(m_nNextRingFrame);
        pTarget->SetState(stateStopped);
        open[i] = 0;
        if (!bSeamless && KvtGetDriverState() == 2)
            KvtStopCapture();

        if (bWriteError) {
            if (!bSeamless)
                DeckCommandWait(bDeckPath ? 66 : 2, kStopped, TRUE);
            MessageBox(m_hOwner, media_msg::kWriteError, AfxGetAppName(), MB_OK | MB_ICONSTOP);
            Stop();
            nEnded = i;
            break;
        }
        if (m_nState != stateCapturing || bEndList) {
            nEnded = i;
            break;
        }
    }

    m_nCaptureEntry = 0;
    if (m_nState == stateCapturing)
        Stop();
    else
        m_bCaptureFailed = TRUE;  // stopped by the user or after a write error
    PumpAllMessages();
    m_bPause = FALSE;
    m_bStartPaused = FALSE;

    // The files of the entries reached stay after a write error, as after the end request; a
    // stop by the user keeps them only with KeepCapFiles.
    LONG nKeep = static_cast<LONG>(nEnded);
    if (m_bCaptureFailed && !bWriteError && GetPrivateProfileInt("Tavik", "KeepCapFiles", 0, "sarvico.ini") == 0)
        nKeep = -1;
    for (size_t i = 0; i < nEntries; ++i) {
        CAVIThread* pTarget = m_CaptureList[i].pMedia;
        if (open[i]) {
            pTarget->CloseCaptureTarget(0);
            pTarget->SetState(stateStopped);
            m_CaptureList[i].nLength = 0;
        }
        if (made[i] && m_bCaptureFailed && static_cast<LONG>(i) > nKeep)
            pTarget->DeleteCaptureFiles();
    }

    if (bCued)
        DeckCommandWait(bDeckPath ? 66 : 2, kStopped, TRUE, TRUE);

    if (!m_bCaptureFailed && m_hOwner) {
        WORD hh, mm, ss, ff;
        FrameToTimecode(static_cast<DWORD>(m_nTotalCaptured), &hh, &mm, &ss, &ff);
        CString strTotal;
        strTotal.Format(media_msg::kCapturedTotal, hh, mm, ss, ff, static_cast<long>(m_nTotalCaptured));
        if (m_bDiskTooSlow) {
            CString strText;
            strText.Format("%s\n\n%s", media_msg::kDiskTooSlow, static_cast<LPCTSTR>(strTotal));
            MessageBox(m_hOwner, strText, AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
            m_bDiskTooSlow = FALSE;
        } else {
            MessageBox(m_hOwner, strTotal, AfxGetAppName(), MB_OK);
        }
    }
}
