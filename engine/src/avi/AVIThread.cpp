// The media thread's job model: starting a job on its own worker, the job modes, stopping a job
// under the process-wide lock, the status text, and the waits that pump messages.
#include "AVIThread.h"

#include "SharedStateBlock.h"
#include "TapePosition.h"
#include "TimeCode.h"

#include <kvtx32.h>
#include <kvtx32_av.h>

// Runs one media job at a time on a worker thread and lets other threads stop it. StartJob sets
// the mode and starts the thread, InitInstance runs the job on it and posts a message to the owner
// window, and ExitInstance clears the object for the next job. Stop changes m_nState under
// MediaStopLock, while m_nAbortRequest asks the job to stop itself when it next polls. The video
// standard is held in static members that each constructor sets from the board, so all media
// threads share it.
IMPLEMENT_DYNCREATE(CAVIThread, CWinThread)

CRITICAL_SECTION MediaStopLock;

BOOL CAVIThread::s_bPal = TRUE;
int CAVIThread::s_nFramesPerSecond = 25;
int CAVIThread::s_nLines = 576;
// Twelve DIF sequences of 150 blocks with 80 bytes each; NTSC has ten, which gives 120000.
DWORD CAVIThread::s_nFrameBytes = 144000;
int CAVIThread::s_nDifSequences = 12;
BOOL CAVIThread::s_bVideoOnly = FALSE;
BOOL CAVIThread::s_bReferenceCapture = FALSE;
BOOL CAVIThread::s_bPartialRead = FALSE;
DWORD CAVIThread::s_nPartialSkip = 0;
DWORD CAVIThread::s_nPartialBytes = 0;
CStringArray* CAVIThread::s_pTempDrives = NULL;

namespace {

// Shuttle speed labels, -9 to 9.
const char* const kShuttleLabels[19] = {"-x40", "-x20", "-x10", "-x8", "-x4", "-x2", "-x1", "-1/2", "-1/4", "STOP",
                                        "1/4",  "1/2",  "x1",   "x2",  "x4",  "x8",  "x10", "x20",  "x40"};

// The class-wide output rate during a job: a job keeps the rate code it started with and puts
// it back, whatever the job changed on the way.
DWORD CurrentOutputRate()
{
    return static_cast<DWORD>(GetAudioRateCode());
}
void RestoreOutputRate(DWORD dwCode)
{
    SetAudioRateCode(static_cast<int>(dwCode));
}

}  // namespace

CAVIThread::CAVIThread()
    : m_hOwner(NULL),
      m_nReserved(0),
      m_nMode(modeNone),
      m_nState(stateStopped),
      m_bRunning(0),
      m_nQueuedFrames(0),
      m_nFrameCount(0),
      m_nAudioChunks(0),
      m_nPosition(0),
      m_nDisplayFrame(0),
      m_nFramesTaken(0),
      m_nFramesSkipped(0),
      m_dwTotalAudioBytes(0),
      m_dwLastAudioOffset(0),
      m_nChannels(0),
      m_nSamplesPerFrame(0),
      m_nAudioReadBlock(0),
      m_bHasAudio(FALSE),
      m_bOwnCapture(FALSE),
      m_bPause(FALSE),
      m_bStartPaused(FALSE),
      m_nPlaybackState(0),
      m_bRecordToTape(FALSE),
      m_bLoopPlay(FALSE),
      m_bCaptureWave(FALSE),
      m_nWheelMessage(0),
      m_nCaptureLimit(-1),
      m_nAbortRequest(0),
      m_bReferenceAvi(FALSE),
      m_bRangeSet(FALSE),
      m_nRangeStart(-1),
      m_nRangeEnd(-1),
      m_bStillFrame(FALSE),
      m_bRepeat(FALSE),
      m_bShuttling(FALSE),
      m_nShuttleSpeed(0),
      m_bSampleConversion(FALSE),
      m_nAudioLevel(100),
      m_nSavedOutputRate(0),
      m_bAviOpen(FALSE),
      m_dwHeaderEnd(0),
      m_dwWritePos(0),
      m_dwMoviSize(0),
      m_dwLargestChunk(0),
      m_nVideoChunkSize(0),
      m_bWriteFailed(FALSE),
      m_bDiskTooSlow(FALSE),
      m_bRefCapture(FALSE),
      m_nSpillFrames(0),
      m_nFramesPerSpill(0),
      m_nSpillNumber(0),
      m_pAudioChunk(NULL),
      m_nChunkBytes(0),
      m_nChunkFrames(0),
      m_nFramesWithoutAudio(0),
      m_nChunkInputRate(0),
      m_bInvalidData(FALSE),
      m_nCompanionChunkBytes(0),
      m_bCompanionOpen(FALSE),
      m_nCompanionBytes(0)
{
    m_nWide = 0;
    ReadDvAudioAdjustments();
    ReadStillFieldMode();
    // The video standard of the board, for every media thread of the process.
    s_bPal = KvtGetAdjustment(1) == 1;
    s_nFramesPerSecond = s_bPal ? 25 : 30;
    s_nLines = s_bPal ? 576 : 480;
    s_nFrameBytes = s_bPal ? 144000 : 120000;
    s_nDifSequences = s_bPal ? 12 : 10;
    // These two are class-wide as well: constructing another object switches partial reads and
    // video-only off for the existing ones too.
    s_bPartialRead = FALSE;
    s_bVideoOnly = FALSE;
}

CAVIThread::~CAVIThread()
{
    CloseFiles();
    CloseRefSources();
    ResetTables();
}

SharedStateBlock* CAVIThread::GetSharedState()
{
    return sharedstate::Block(KvtGetCommonMem());
}

// Returns FALSE while a job is running or when no thread could be made. What the worker needs is
// stored before CreateThread, since InitInstance may run at once.
BOOL CAVIThread::StartJob(int nMode, LPCTSTR lpszFileName, int, HWND hOwner)
{
    if (IsJobRunning())
        return FALSE;
    m_nMode = nMode;
    // Set before the thread exists: a short job could otherwise end first, and its 0 would be
    // overwritten by this 1 for good.
    InterlockedExchange(&m_bRunning, 1);
    m_nState = stateStopped;
    m_strFileName = lpszFileName ? lpszFileName : "";
    m_hOwner = hOwner;
    m_nDisplayFrame = m_nPosition;
    // MFC would delete the object at the end of the thread; it has to outlive the job, because its
    // owner starts the next one on it.
    m_bAutoDelete = FALSE;
    m_pMainWnd = NULL;
    if (!CreateThread()) {
        // No worker: nothing runs, so nothing may stay marked as running.
        m_nMode = modeNone;
        InterlockedExchange(&m_bRunning, 0);
        return FALSE;
    }
    return TRUE;
}

BOOL CAVIThread::IsJobRunning() const
{
    // Comparing with 0 and storing 0 changes nothing, so this is an atomic read. The cast is there
    // because the call takes a non-const pointer.
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_bRunning), 0, 0) != 0;
}

// Runs on the worker. The whole job takes place in here, and FALSE makes MFC go straight to
// ExitInstance without a message loop.
BOOL CAVIThread::InitInstance()
{
    m_nSavedOutputRate = CurrentOutputRate();
    // A request left from an earlier job would end this one at its first poll.
    InterlockedExchange(&m_nAbortRequest, 0);
    switch (m_nMode) {
    case modeCapture:
    case modeDeckCapture:
        sharedstate::SetBusy(GetSharedState(), true);
        if (m_nMode == modeCapture)
            CaptureJob();
        else
            DeckCaptureJob();
        sharedstate::SetBusy(GetSharedState(), false);
        // The captured file is opened before the message goes out, so the owner finds its frame
        // count and tables filled.
        OpenAvi(m_strFileName, TRUE);
        PostMessage(m_hOwner, WM_COMMAND, ID_MEDIA_CAPTURE_DONE, 0);
        RestoreOutputRate(m_nSavedOutputRate);
        break;
    case modePlayback:
        PlaybackJob();
        // Posted, not sent: it can reach the window before ExitInstance has run, while
        // IsJobRunning still answers TRUE and StartJob still refuses.
        PostMessage(m_hOwner, WM_COMMAND, ID_MEDIA_PLAYBACK_DONE, m_nPosition);
        break;
    case modeShuttle:
        ShuttleJob();
        PostMessage(m_hOwner, WM_COMMAND, ID_MEDIA_SHUTTLE_DONE, m_nPosition);
        break;
    default:
        break;
    }
    return FALSE;
}

int CAVIThread::ExitInstance()
{
    int nResult = CWinThread::ExitInstance();
    // CreateThread expects an empty m_hThread, so the handle is closed here for the next StartJob.
    if (m_hThread) {
        CloseHandle(m_hThread);
        m_hThread = NULL;
    }
    m_pMainWnd = NULL;
    m_bRecordToTape = FALSE;
    m_nMode = modeNone;
    m_strStatus.Empty();
    m_bRangeSet = FALSE;
    m_nRangeStart = -1;
    m_nRangeEnd = -1;
    // Last: from here on the owner may start the next job on this object.
    InterlockedExchange(&m_bRunning, 0);
    return nResult;
}

// Each case leaves stateStopped behind, so a second call, or one from another thread that waited
// for the lock, finds nothing more to do.
void CAVIThread::Stop()
{
    EnterCriticalSection(&MediaStopLock);
    switch (m_nState) {
    case stateCapturing:
        m_nState = stateStopped;
        m_nPosition = 0;
        if (KvtGetDriverState() == 2)
            KvtStopCapture();
        KvtEndCapture();
        break;
    case statePlaying:
        // The recording on the deck is ended before the playback that feeds it.
        if (m_bRecordToTape) {
            m_bRecordToTape = FALSE;
            KvtSyncRecAbort();
            StopDeckAfterRecording();
        }
        m_nState = stateStopped;
        // Reads m_bPause, which may therefore be cleared only afterwards.
        LeaveStoppedPlayback();
        m_bPause = FALSE;
        break;
    case stateShuttling:
        m_nState = stateStopped;
        break;
    default:
        break;
    }
    LeaveCriticalSection(&MediaStopLock);
}

void CAVIThread::LeaveStoppedPlayback()
{
    if (m_bPause) {
        // Drop what is queued: the board's next frame is the next to fill.
        KvtSetPlaybackFrame(KvtGetPlaybackFrame() + 1);
    } else {
        KvtPausePlayback(1);
        // The unsigned difference stays right when timeGetTime wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32. Called from Stop, this wait keeps MediaStopLock held for at least 60 ms.
        const DWORD dwStart = timeGetTime();
        while (timeGetTime() - dwStart < 60)
            Sleep(1);
    }
}

BOOL CAVIThread::TogglePause()
{
    m_bPause = !m_bPause;
    return m_bPause;
}

// Does nothing when playback has already ended, so it may be called more than once.
void CAVIThread::EndPlayback(BOOL bSwitchInput, DWORD dwChannel)
{
    if (m_nPlaybackState == 0)
        return;
    m_nPlaybackState = 0;
    KvtStopPlayback();
    KvtEndPlayback();
    if (bSwitchInput)
        KvtSetInputChannel(dwChannel);
}

// An in point of -1 clears the range to the whole file. An out point before the in point also
// gives the whole file but keeps the range marked as set: with 100 frames, 40 to 20 becomes 0 to
// 99, starting at 40.
void CAVIThread::SetInOutRange(LONG nIn, LONG nOut)
{
    if (nIn == -1) {
        m_bRangeSet = FALSE;
        m_nRangeStart = 0;
        m_nRangeEnd = m_nFrameCount - 1;
        return;
    }
    m_bRangeSet = TRUE;
    if (nOut < nIn) {
        m_nRangeStart = 0;
        m_nRangeEnd = m_nFrameCount - 1;
    } else {
        m_nRangeStart = nIn;
        m_nRangeEnd = nOut;
    }
    m_nPosition = nIn;
}

void CAVIThread::UpdateStatusText(int)
{
    // Read once, because Stop may change the state from another thread while the text is built.
    const int nState = m_nState;
    if (nState == stateStopped)
        return;
    if (nState == stateCapturing || nState == stateRecording)
        m_nDisplayFrame = m_nFramesTaken - m_nFramesSkipped;
    else
        m_nDisplayFrame = m_nPosition;

    CString strText;
    switch (nState) {
    case statePlaying:
        strText = "PLAY";
        if (m_bPause)
            strText += " PAUSE";
        else if (m_bRangeSet)
            strText += " IN-OUT";
        break;
    case stateShuttling: {
        // Held to -9 to 9, so that adding 9 gives an index of 0 to 18: speed 3 picks entry 12,
        // "x1", and -12 picks entry 0, "-x40".
        const int nSpeed = m_nShuttleSpeed < -9 ? -9 : m_nShuttleSpeed > 9 ? 9 : m_nShuttleSpeed;
        strText = "SHUTTLE ";
        strText += kShuttleLabels[nSpeed + 9];
        break;
    }
    case stateCapturing:
    case stateRecording:
        strText = "REC";
        if (m_bPause)
            strText += " PAUSE";
        if (m_bSampleConversion)
            strText += " + SC";
        break;
    default:
        strText = "STOP";
        break;
    }
    m_strStatus = strText;
}

void CAVIThread::PumpOneMessage()
{
    MSG msg;
    if (!PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        return;
    // The wheel steps the shuttle of the window thread; a job's wait must not act on it.
    if (msg.message == WM_MOUSEWHEEL)
        return;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}

void CAVIThread::WaitOneMessage()
{
    // Sleeps until a message arrives but at most 1 ms, so a loop around it neither spins nor
    // misses its next poll by much.
    MsgWaitForMultipleObjects(0, NULL, FALSE, 1, QS_ALLINPUT);
    PumpOneMessage();
}

// TRUE means the job has been stopped and its loop must end. Esc counts only while the owner is
// the active window; a request through m_nAbortRequest counts regardless.
BOOL CAVIThread::CheckStopRequest()
{
    const bool bEsc = (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0 && m_hOwner != NULL && GetActiveWindow() == m_hOwner;
    if (!bEsc && InterlockedCompareExchange(&m_nAbortRequest, 0, 0) == 0)
        return FALSE;
    Stop();
    return TRUE;
}

// TRUE means carry on. An abort request is seen on each call, Esc only when the board has a new
// frame; nLast is the caller's memory of the last one.
BOOL CAVIThread::PollCapture(DWORD& nBoard, DWORD& nLast, DWORD dwMaxLag)
{
    if (InterlockedCompareExchange(&m_nAbortRequest, 0, 0) != 0) {
        Stop();
        return FALSE;
    }
    nBoard = KvtGetCapturedFrame();
    if (nBoard == nLast)
        return TRUE;
    nLast = nBoard;
    m_nQueuedFrames = static_cast<LONG>(nBoard - static_cast<DWORD>(m_nFramesTaken));
    // With the board at 130 and 100 frames taken, 30 are queued; a limit of 25 stops the capture
    // and notes the slow disk. A limit of 0 turns the check off.
    if (dwMaxLag != 0 && static_cast<DWORD>(m_nQueuedFrames) > dwMaxLag) {
        m_bDiskTooSlow = TRUE;
        Stop();
        return FALSE;
    }
    return !CheckStopRequest();
}

// The leading :: picks the global function; without it the method would call itself.
void CAVIThread::SetAudioRateCode(int nCode)
{
    ::SetAudioRateCode(nCode);
}

int CAVIThread::GetAudioRateCode()
{
    return ::GetAudioRateCode();
}

void CAVIThread::ShowFileMessage(LPCTSTR lpszText, LPCTSTR lpszName)
{
    CString strText;
    // The text goes in as an argument, not as the format, so a percent sign in it or in the name
    // does no harm.
    strText.Format("%s\n\n%s", lpszText, lpszName ? lpszName : "");
    MessageBox(NULL, strText, AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
}

// The board supplies only the drop-frame setting; the standard is s_bPal. TimecodeToFrame uses the
// same two, so both directions agree.
void CAVIThread::FrameToTimecode(DWORD dwFrame, WORD* pHour, WORD* pMinute, WORD* pSecond, WORD* pFrame)
{
    BOOL bPal, bDropFrame;
    GetBoardTimecodeStandard(&bPal, &bDropFrame);
    FramesToTimecode(dwFrame, s_bPal, bDropFrame, pHour, pMinute, pSecond, pFrame);
}

LONG CAVIThread::TimecodeToFrame(LONG nHour, LONG nMinute, LONG nSecond, LONG nFrame)
{
    BOOL bPal, bDropFrame;
    GetBoardTimecodeStandard(&bPal, &bDropFrame);
    return TapeTimecodeToFrame(nHour, nMinute, nSecond, nFrame, s_bPal, bDropFrame);
}
