// The free capture job: frames from the board's capture ring into the capture file until the job
// is stopped, paused frames taken and dropped, the frames left in the ring taken after a stop.
#include "AVIThread.h"
#include "MediaMessages.h"

#include "MediaUtil.h"

#include <kvtx32.h>
#include <kvtx32_av.h>

#include <algorithm>

BOOL CAVIThread::WriteCapturedFrame(const BYTE* pFrame)
{
    return WriteCaptureFrame(pFrame) && WriteCaptureAudio(pFrame);
}

void CAVIThread::PumpAllMessages()
{
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_MOUSEWHEEL)
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

BOOL CAVIThread::BoardCapturesElsewhere() const
{
    const DWORD dwState = KvtGetDriverState();
    if (dwState != KVT_STATE_CAPTURING && dwState != KVT_STATE_CAPTURE_OTHER)
        return FALSE;
    MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
    return TRUE;
}

void CAVIThread::CaptureJob()
{
    if (m_strFileName.IsEmpty())
        return;
    CloseFiles();
    CloseRefSources();

    // The board first: while another program holds it, the target file stays as it is.
    if (BoardCapturesElsewhere())
        return;
    if (!KvtBeginCapture()) {
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        return;
    }
    if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeCreate)) {
        KvtEndCapture();
        ShowLastError();
        return;
    }
    m_bAviOpen = TRUE;
    BuildAviHeader();
    if (!WriteAviHeader() || !BeginCaptureFile(2048, -1, NULL) || !KvtStartCapture()) {
        m_nState = stateStopped;
        // No capture of ours started: only what this job began is ended.
        KvtEndCapture();
        m_AviFile.Abort(TRUE);
        m_SpillFile.Abort(TRUE);
        m_bAviOpen = FALSE;
        // Nothing was captured into it: the file that was truncated for the capture goes.
        DeleteFile(m_strFileName);
        MessageBox(m_hOwner, media_msg::kHardwareBusy, AfxGetAppName(), MB_OK);
        return;
    }

    m_bCompanionOpen = FALSE;
    if (m_bCaptureWave)
        OpenCompanionWave();
    m_nFramesSkipped = 0;
    InterlockedExchange(&m_nAbortRequest, 0);
    m_bDiskTooSlow = FALSE;
    BOOL bLimit = FALSE;

    DWORD nBoard = 0;
    DWORD nLast = ~0u;
    while (m_nState == stateCapturing) {
        if (!PollCapture(nBoard, nLast, kCaptureMaxLag))
            break;
        if (nBoard > static_cast<DWORD>(m_nFramesTaken)) {
            const BYTE* pFrame = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(m_nFramesTaken));
            if (m_bPause) {
                ++m_nFramesSkipped;
            } else if (!WriteCapturedFrame(pFrame)) {
                Stop();
                m_bWriteFailed = !m_bInvalidData;
                break;
            }
            ++m_nFramesTaken;
            KvtSetCapturedFrame(m_nFramesTaken);
            if (static_cast<DWORD>(m_nFramesTaken - m_nFramesSkipped) >= static_cast<DWORD>(m_nCaptureLimit)) {
                bLimit = TRUE;
                Stop();
                break;
            }
        } else {
            WaitOneMessage();
        }
    }
    PumpAllMessages();

    if (!m_bWriteFailed) {
        // The frames the board had captured when the capture stopped, unless the stop came from
        // frames the capture cannot take.
        if (!m_bPause && !bLimit && !m_bInvalidData && nLast != ~0u) {
            const DWORD nEnd = std::min(nLast, static_cast<DWORD>(m_nFramesTaken) + kCaptureDrain);
            while (static_cast<DWORD>(m_nFramesTaken) < nEnd) {
                if (static_cast<DWORD>(m_nFramesTaken) + 1 == nEnd)
                    m_bFinalFlush = TRUE;
                const BYTE* pFrame = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(m_nFramesTaken));
                if (!WriteCapturedFrame(pFrame)) {
                    m_bWriteFailed = !m_bInvalidData;
                    break;
                }
                ++m_nFramesTaken;
            }
        }
        // The partial last second.
        if (!m_bWriteFailed && (!FlushPendingAudio() || !WriteAudioChunk()))
            m_bWriteFailed = TRUE;
    }
    m_bPause = FALSE;
    m_bStartPaused = FALSE;
    m_nFrameCount = m_nFramesTaken - m_nFramesSkipped;
    FinishCapture();
}
