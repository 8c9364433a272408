// The record module's capture jobs on the media engine's file, header, frame and finishing steps.
#include "CaptureThreads.h"

#include <kvtx32.h>

#include <SharedStateBlock.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(CVidThread, CAVIThread)
IMPLEMENT_DYNCREATE(CAudThread, CSNDThread)

namespace {

// The ring holds 32 frames and the jobs stop at a lag of 29, which leaves three slots between the
// oldest unread frame and the one that would overwrite it. Raising this value narrows that margin.
constexpr DWORD kMaxLag = 29;     // frames behind the board before the ring overruns
constexpr DWORD kRingFrames = 32;
constexpr DWORD kWaveHeaderBytes = 44;

// The IN search of both jobs: frames are skipped until the first whose timecode is at or beyond
// the IN frame; frames without timecode or with the last one's are skipped too.
class InSearch {
public:
    // An IN frame of -1 starts with the search already over, so Take accepts each frame, even one
    // without timecode.
    explicit InSearch(LONG nInFrame) : m_nIn(nInFrame), m_bSearching(nInFrame != -1) {}
    // TRUE when the frame is to be written.
    BOOL Take(LONG nTimecode)
    {
        if (!m_bSearching)
            return TRUE;
        const BOOL bRepeat = nTimecode != -1 && nTimecode == m_nLast;
        if (nTimecode != -1)
            m_nLast = nTimecode;
        // With IN at 100 the timecodes 98, 98, 99, 100 give three skips and then the first frame
        // written. The cast makes the comparison unsigned, so -1 is tested separately; as a DWORD
        // it would lie beyond any IN frame. Once a frame is taken, later timecodes are no longer
        // looked at.
        if (nTimecode == -1 || bRepeat || static_cast<DWORD>(nTimecode) < static_cast<DWORD>(m_nIn)) {
            ++m_nSkipped;
            return FALSE;
        }
        m_bSearching = FALSE;
        return TRUE;
    }
    // The search gives up after 20 seconds of frames.
    BOOL GaveUp(int nFramesPerSecond) const { return m_bSearching && m_nSkipped >= 20 * nFramesPerSecond; }

private:
    LONG m_nIn;
    BOOL m_bSearching;
    LONG m_nLast = -1;
    LONG m_nSkipped = 0;
};

// Job 1 of both threads: the busy word held, the thread above normal priority and the engine's
// audio rate kept as it was.
template <class Job>
void RunCaptureJob(Job job)
{
    // The job runs on the calling thread between saving and restoring, so early returns inside the
    // job still reach the restoring lines below.
    SharedStateBlock* pShared = CAVIThread::GetSharedState();
    sharedstate::SetBusy(pShared, true);
    HANDLE hThread = GetCurrentThread();
    const int nPriority = GetThreadPriority(hThread);
    SetThreadPriority(hThread, THREAD_PRIORITY_ABOVE_NORMAL);
    const int nRateCode = CAVIThread::GetAudioRateCode();
    job();
    CAVIThread::SetAudioRateCode(nRateCode);
    SetThreadPriority(hThread, nPriority);
    sharedstate::SetBusy(pShared, false);
}

// Fills in all that the new thread reads before CreateThread, because the job may begin before
// that call returns. The result goes back to 0 so that the host does not take the last job's code
// for this one's.
template <class Thread>
BOOL StartThread(Thread* pThread, int nJob, LPCTSTR lpszPath, volatile LONG& nResult, int& nMode,
                 CString& strFile, volatile LONG& nRunning, volatile LONG& nAbort)
{
    if (pThread->IsRunning())
        return FALSE;
    InterlockedExchange(&nResult, 0);
    InterlockedExchange(&nRunning, 1);
    InterlockedExchange(&nAbort, 0);
    nMode = nJob;
    strFile = lpszPath ? lpszPath : "";
    // Without this MFC would delete the object when the thread ends, while the host still reads
    // the result and display frame from it. The owner deletes it instead, in DeleteThreads of
    // RecordModule.cpp.
    pThread->m_bAutoDelete = FALSE;
    pThread->m_pMainWnd = NULL;
    if (!pThread->CreateThread()) {
        // No thread will clear the running flag in this case, so it is taken back here; otherwise
        // a later start would be refused.
        nMode = CAVIThread::modeNone;
        InterlockedExchange(&nRunning, 0);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// ---- CVidThread ----

CVidThread::CVidThread() : m_nResult(0), m_nInFrame(-1), m_bLagStop(FALSE) {}

BOOL CVidThread::StartCapture(int nJob, LPCTSTR lpszPath)
{
    m_nState = stateStopped;
    m_hOwner = NULL;
    m_bLagStop = FALSE;
    return StartThread(this, nJob, lpszPath, m_nResult, m_nMode, m_strFileName, m_bRunning, m_nAbortRequest);
}

// The whole job runs inside InitInstance. Returning FALSE then makes MFC skip the message loop and
// go straight on to ExitInstance.
BOOL CVidThread::InitInstance()
{
    if (m_nMode == modeCapture)
        RunCaptureJob([this] { CaptureJob(); });
    return FALSE;
}

int CVidThread::ExitInstance() { return CAVIThread::ExitInstance(); }

void CVidThread::CaptureJob()
{
    // An empty name ends the job with the result still 0. The record module passes one for a
    // refused path and reports the error itself.
    if (m_strFileName.IsEmpty())
        return;
    CloseFiles();
    CloseRefSources();
    if (!m_AviFile.Open(m_strFileName, CNoBufferingFile::modeCreate)) {
        InterlockedExchange(&m_nResult, resultCannotCreate);
        return;
    }
    m_bAviOpen = TRUE;
    BuildAviHeader();
    if (!WriteAviHeader() || !BeginCaptureFile(2048, 1, NULL)) {
        // The header or the start of the capture failed: the board is stopped, the files are given
        // up and the partial file is removed before the host gets its result code.
        m_nState = stateStopped;
        if (KvtGetDriverState() == 2)
            KvtStopCapture();
        KvtEndCapture();
        m_AviFile.Abort(TRUE);
        m_SpillFile.Abort(TRUE);
        m_bAviOpen = FALSE;
        DeleteFile(m_strFileName);
        InterlockedExchange(&m_nResult, resultCannotBegin);
        return;
    }

    InSearch search(m_nInFrame);
    m_nFramesSkipped = 0;
    BOOL bLimit = FALSE, bSearchEnded = FALSE, bWriteError = FALSE;
    // The value ~0u means that no frame count was read yet; the drain after the loop is left out
    // in that case.
    DWORD nLast = ~0u;
    while (m_nState == stateCapturing) {
        if (StopRequested()) {
            Stop();
            break;
        }
        const DWORD n = KvtGetCapturedFrame();
        if (n != nLast) {
            nLast = n;
            // Here n is the board's frame count and m_nFramesTaken the number of the next frame to
            // read. With 100 taken, the job goes on at n = 128 and stops at n = 129. The test is
            // made only when n has changed.
            if (n >= static_cast<DWORD>(m_nFramesTaken) + kMaxLag) {
                InterlockedExchange(&m_nResult, resultStopped);
                m_bLagStop = TRUE;
                Stop();
                break;
            }
        }
        // Nothing new has arrived: the thread sleeps a millisecond rather than spin at its raised
        // priority.
        if (static_cast<DWORD>(m_nFramesTaken) >= n) {
            Sleep(1);
            continue;
        }
        const BYTE* pFrame = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(m_nFramesTaken));
        if (!search.Take(GetFrameTimecode(pFrame))) {
            ++m_nFramesSkipped;
            if (search.GaveUp(s_nFramesPerSecond)) {
                InterlockedExchange(&m_nResult, resultInNotFound);
                bSearchEnded = TRUE;
                Stop();
                break;
            }
        } else if (m_bPause) {
            // Paused frames are still taken from the ring, so a pause does not build up lag;
            // counting them as skipped keeps them out of the length.
            ++m_nFramesSkipped;
        } else if (!WriteCaptureFrame(pFrame) || !WriteCaptureAudio(pFrame)) {
            Stop();
            InterlockedExchange(&m_nResult, resultStopped);
            SetWriteFailed();
            bWriteError = TRUE;
            break;
        }
        ++m_nFramesTaken;
        // The new count is passed on only after the frame's picture and sound were written, since
        // until then its ring slot is still being read.
        KvtSetCapturedFrame(m_nFramesTaken);
        m_nDisplayFrame = m_nFramesTaken - m_nFramesSkipped;
        // Only written frames count: 300 taken with 50 skipped reach a limit of 250. A limit of -1
        // becomes 4294967295 in this unsigned comparison and so stands for no limit.
        if (static_cast<DWORD>(m_nFramesTaken - m_nFramesSkipped) >= static_cast<DWORD>(m_nCaptureLimit)) {
            InterlockedExchange(&m_nResult, resultStopped);
            bLimit = TRUE;
            Stop();
            break;
        }
    }
    PumpAllMessages();

    if (!bWriteError) {
        // Frames that arrived before the stop but were not read yet are still written. After the
        // length limit, a failed search or a pause they do not belong in the file.
        if (!m_bPause && !bLimit && !bSearchEnded && nLast != ~0u) {
            // The bound handed on is at most one ring beyond the frames taken. With 100 taken and
            // 105 last seen it is min(105, 132) = 105.
            const DWORD nEnd = CaptureDrainEnd(std::min(nLast, static_cast<DWORD>(m_nFramesTaken) + kRingFrames));
            while (static_cast<DWORD>(m_nFramesTaken) < nEnd) {
                // The flag has to be set before the last frame is written, so that it applies to
                // that frame's audio.
                if (static_cast<DWORD>(m_nFramesTaken) + 1 == nEnd)
                    SetFinalFlush();
                const BYTE* pFrame = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(m_nFramesTaken));
                if (!WriteCaptureFrame(pFrame) || !WriteCaptureAudio(pFrame)) {
                    InterlockedExchange(&m_nResult, resultStopped);
                    SetWriteFailed();
                    bWriteError = TRUE;
                    break;
                }
                ++m_nFramesTaken;
            }
        }
        // Sound still waiting is written after the limit too, but not after a failed write.
        if (!bWriteError && (!FlushPendingAudio() || !WriteAudioChunk())) {
            InterlockedExchange(&m_nResult, resultStopped);
            SetWriteFailed();
        }
    }
    m_bPause = FALSE;
    m_bStartPaused = FALSE;
    // The count is set before FinishCapture, which runs on each way out of the loop, write errors
    // included.
    m_nFrameCount = m_nFramesTaken - m_nFramesSkipped;
    FinishCapture();
}

// ---- CAudThread ----

CAudThread::CAudThread() : m_nResult(0), m_nInFrame(-1) {}

BOOL CAudThread::StartCapture(int nJob, LPCTSTR lpszPath)
{
    m_nState = stateStopped;
    m_hOwner = NULL;
    m_nDisplayFrame = m_nPosition;
    return StartThread(this, nJob, lpszPath, m_nResult, m_nMode, m_strFileName, m_bRunning, m_nAbortRequest);
}

BOOL CAudThread::InitInstance()
{
    if (m_nMode == modeCapture)
        RunCaptureJob([this] { CaptureJob(); });
    return FALSE;
}

int CAudThread::ExitInstance() { return CAVIThread::ExitInstance(); }

// The lock makes the state test and the board's shutdown one step. A second call, from either
// thread, finds stateStopped and leaves the board alone. The lock is created by the application
// object's InitInstance, so no job may run before that.
void CAudThread::Stop()
{
    EnterCriticalSection(&MediaStopLock);
    if (m_nState == stateCapturing) {
        m_nState = stateStopped;
        m_nPosition = 0;
        if (KvtGetDriverState() == 2)
            KvtStopCapture();
        KvtEndCapture();
    }
    LeaveCriticalSection(&MediaStopLock);
}

void CAudThread::CaptureJob()
{
    if (m_strFileName.IsEmpty())
        return;
    if (m_bWaveOpen) {
        m_WaveFile.Close();
        m_bWaveOpen = FALSE;
    }
    if (!m_WaveFile.Open(m_strFileName, CNoBufferingFile::modeCreate)) {
        InterlockedExchange(&m_nResult, CVidThread::resultCannotCreate);
        return;
    }
    InitWaveHeader();
    // The header goes out first and the sound data follows it, which is why the same 44 is handed
    // to BeginWaveCapture.
    if (!m_WaveFile.Write(GetWaveHeader(), kWaveHeaderBytes) || !BeginWaveCapture(kWaveHeaderBytes, TRUE)) {
        m_nState = stateStopped;
        if (KvtGetDriverState() == 2)
            KvtStopCapture();
        KvtEndCapture();
        m_WaveFile.Abort(TRUE);
        DeleteFile(m_strFileName);
        InterlockedExchange(&m_nResult, CVidThread::resultCannotBegin);
        return;
    }

    InSearch search(m_nInFrame);
    BOOL bWriteError = FALSE, bStopped = FALSE, bLimit = FALSE, bSearchEnded = FALSE;
    DWORD nLast = ~0u;
    while (m_nState == stateCapturing) {
        if (StopRequested()) {
            Stop();
            break;
        }
        const DWORD n = KvtGetCapturedFrame();
        if (n != nLast) {
            nLast = n;
            if (n >= static_cast<DWORD>(m_nFramesTaken) + kMaxLag) {
                InterlockedExchange(&m_nResult, CVidThread::resultStopped);
                // Unlike the video job, this one does not drain the ring after a lag stop;
                // bStopped leaves only the final flush below.
                bStopped = TRUE;
                Stop();
                break;
            }
        }
        if (static_cast<DWORD>(m_nFramesTaken) >= n) {
            Sleep(1);
            continue;
        }
        const BYTE* pFrame = static_cast<const BYTE*>(KvtGetCapturedFrameAddr(m_nFramesTaken));
        if (!search.Take(GetFrameTimecode(pFrame))) {
            ++m_nFramesSkipped;
            if (search.GaveUp(s_nFramesPerSecond)) {
                InterlockedExchange(&m_nResult, CVidThread::resultInNotFound);
                bSearchEnded = TRUE;
                Stop();
                break;
            }
        } else if (!CaptureFrame(pFrame)) {
            Stop();
            InterlockedExchange(&m_nResult, CVidThread::resultStopped);
            // Under a second of frames without sound: the write failed; else the input had none.
            if (m_nFramesWithoutAudio < s_nFramesPerSecond)
                bWriteError = TRUE;
            else
                bStopped = TRUE;
            break;
        }
        ++m_nFramesTaken;
        KvtSetCapturedFrame(m_nFramesTaken);
        m_nDisplayFrame = m_nFramesTaken - m_nFramesSkipped;
        if (static_cast<DWORD>(m_nFramesTaken - m_nFramesSkipped) >= static_cast<DWORD>(m_nCaptureLimit)) {
            InterlockedExchange(&m_nResult, CVidThread::resultStopped);
            bLimit = TRUE;
            Stop();
            break;
        }
    }
    PumpAllMessages();

    // The frames still in the ring are drained only after a stop that was asked for. The final
    // flush below needs just the absence of a write error.
    if (!bWriteError && !bStopped && !bLimit && !bSearchEnded && !m_bPause && nLast != ~0u &&
        !DrainCapture(nLast)) {
        InterlockedExchange(&m_nResult, CVidThread::resultStopped);
        bWriteError = TRUE;
    }
    // The last second's sound, also after the limit.
    if (!bWriteError) {
        m_bFinalFlush = TRUE;
        if (!FlushCapturedAudio()) {
            InterlockedExchange(&m_nResult, CVidThread::resultStopped);
            bWriteError = TRUE;
        }
    }
    // Called after good and failed captures alike, with the flag telling the two apart.
    EndWaveCapture(bWriteError);
}
