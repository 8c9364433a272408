// CMltAvi: starting its jobs, the transport status text and stopping a running job.
#include "MltAvi.h"

#include "DvAudio.h"
#include "SharedStateBlock.h"

#include <kvtx32.h>

namespace {

// Indexed by shuttle speed plus 9, so speeds -9 to 9 use entries 0 to 18: speed 0 gives STOP and
// speed 3 gives entry 12, "x1".
const char* const kSpeedLabels[19] = {"-x40", "-x20", "-x10", "-x8", "-x4", "-x2", "-x1", "-1/2", "-1/4", "STOP",
                                      "1/4",  "1/2",  "x1",   "x2",  "x4",  "x8",  "x10", "x20",  "x40"};

}  // namespace

void (*CMltAvi::s_pfnDecodeJob)(CMltAvi*, int) = NULL;

// Runs the whole job chosen by m_nMode before returning; the FALSE at the end then lets the thread
// finish without entering a message loop.
BOOL CMltAvi::InitInstance()
{
    // ShuttleLoop tests this flag without clearing it, so a request left from an earlier job would
    // end a new shuttle on its first pass.
    InterlockedExchange(&m_nAbortRequest, 0);
    switch (m_nMode) {
    case modePlayback:
        PlaybackJob();
        if (m_hOwner)
            PostMessage(m_hOwner, WM_COMMAND, ID_MEDIA_PLAYBACK_DONE, m_nPosition);
        break;
    case modeDeckCapture: {
        // The batch capture: the busy word is up while it runs and the output rate it found
        // is put back after it.
        m_nSavedOutputRate = static_cast<DWORD>(GetAudioRateCode());
        sharedstate::SetBusy(GetSharedState(), true);
        CaptureJob();
        sharedstate::SetBusy(GetSharedState(), false);
        SetAudioRateCode(static_cast<int>(m_nSavedOutputRate));
        if (m_hOwner)
            PostMessage(m_hOwner, WM_COMMAND, ID_MEDIA_CAPTURE_DONE, 0);
        break;
    }
    case modeShuttle:
        ShuttleJob();
        if (m_hOwner)
            PostMessage(m_hOwner, WM_COMMAND, ID_MEDIA_SHUTTLE_DONE, m_nPosition);
        break;
    // These modes do nothing while no decode function is set, and no done message is posted here
    // for them.
    case 7:
    case 8:
        if (s_pfnDecodeJob)
            s_pfnDecodeJob(this, m_nMode);
        break;
    default:
        break;
    }
    return FALSE;
}

BOOL CMltAvi::StartJob(int nMode, LPCTSTR lpszFileName, int nIgnored, HWND hOwner)
{
    if (IsJobRunning())
        return FALSE;
    // Reset only after the running check, so a refused start leaves the value of the job in
    // progress alone.
    m_nCaptureEntry = -1;
    return CAVIThread::StartJob(nMode, lpszFileName, nIgnored, hOwner);
}

void CMltAvi::UpdateStatusText(int)
{
    // One copy serves both the frame choice and the text, so they agree even if m_nState changes
    // meanwhile.
    const int nState = m_nState;
    // The last text and display frame stay as they were.
    if (nState == stateStopped)
        return;
    if (nState == stateCapturing || nState == stateRecording)
        m_nDisplayFrame = m_nNextRingFrame;
    else
        m_nDisplayFrame = m_nPosition;
    CString strText;
    switch (nState) {
    case stateCapturing:
    case stateRecording:
        strText = "REC";
        if (m_bPause)
            strText += " PAUSE";
        break;
    case statePlaying:
        strText = "PLAY";
        if (m_bPause)
            strText += " PAUSE";
        break;
    case stateShuttling: {
        // The clamp keeps the table index in bounds: a speed of 12 becomes 9 and reads entry 18,
        // "x40".
        const int nSpeed = m_nShuttleSpeed < -9 ? -9 : m_nShuttleSpeed > 9 ? 9 : m_nShuttleSpeed;
        strText = "SHUTTLE ";
        strText += kSpeedLabels[nSpeed + 9];
        break;
    }
    default:
        strText = "STOP";
        break;
    }
    m_strStatus = strText;
}

void CMltAvi::LeaveStoppedPlayback()
{
    // Unless the flag is set, the base class has no say and playback is ended.
    if (m_bKeepPlaybackOnStop)
        CAVIThread::LeaveStoppedPlayback();
    else
        EndPlayback(0, 0);
}

void CMltAvi::StopDeckAfterRecording()
{
    DeckCommandWait(KvtGetAdjustment(10) ? 66 : 2, 2, TRUE, TRUE);
}
