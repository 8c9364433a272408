/*
 * Queued rows become a job timeline when the dialog opens, and from then on driver commands move
 * the run along. Rows have to be added before the dialog is shown, because initialisation copies
 * them into the job and takes the title and Pause state from the first one. Each refresh command
 * polls the job and the deck's status bytes and rewrites the display; the done command turns the
 * job's outcome into the dialog result. A failed start and a finished job both leave through
 * EndRun, which unhooks the driver callback before the dialog closes.
 */
#include "BatchCaptureDlg.h"

#include "CaptureDlgRes.h"
#include "CreateAviDialog.h"
#include "TimeCode.h"

#include <kvtx32.h>
#include <kvtx32_dvstatus.h>

#include <algorithm>

HWND BatchCaptureWindow = NULL;

CBatchCaptureDlg::CBatchCaptureDlg(CWnd* pParent, const CaptureRunSettings& settings)
    : CDialog(IDD_BATCH_CAPTURE, pParent), m_pParentDlg(pParent)
{
    m_bFollowCamera = settings.bFollowCamera;
    m_bNoAudio = settings.bNoAudio;
    // This flag belongs to the thread class and not to m_Job, so it keeps its value after this
    // dialog is gone.
    CAVIThread::s_bReferenceCapture = settings.bReference;
    m_Job.SetCaptureWave(settings.bTrack34Wave);
}

CBatchCaptureDlg::~CBatchCaptureDlg()
{
    // m_Job is a member and is destroyed right after this body, so a job that still runs must be
    // stopped and waited for here.
    if (m_Job.IsJobRunning()) {
        m_Job.RequestAbort();
        CCreateAviDialog::WaitForJobEnd(m_Job);
    }
    // The comparison keeps this destructor from clearing the handle of another run dialog.
    if (BatchCaptureWindow == m_hWnd)
        BatchCaptureWindow = NULL;
}

void CBatchCaptureDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RUN_PROGRESS, m_Progress);
}

void CBatchCaptureDlg::AddRun(LPCTSTR lpszPath, LONG nIn, LONG nOutOrLength)
{
    CaptureRun run{lpszPath ? lpszPath : "", nIn, nOutOrLength};
    // Both end frames count: IN 100 and OUT 199 add 100 frames, while IN -1 with 250 adds 250.
    m_nTotalFrames += run.Length();
    m_Runs.push_back(run);
}

CString CBatchCaptureDlg::DeckStatusText(int nStatus)
{
    // The position in the table is the status byte, so the order must not change; 2 gives "STOP"
    // and 23 gives "- x20".
    static const char* const kTexts[] = {"",
                                         "EJECT",
                                         "STOP",
                                         "FAST FORWARD",
                                         "REWIND",
                                         "RECORD",
                                         "RECORD PAUSE",
                                         "PLAY BACK",
                                         "CUE",
                                         "REVIEW",
                                         "PLAY BACK PAUSE",
                                         "FRAME",
                                         "1/5",
                                         "x2",
                                         "- PLAY BACK PAUSE",
                                         "1/10",
                                         "x1",
                                         "x20",
                                         "- FRAME",
                                         "- 1/10",
                                         "- 1/5",
                                         "- x1",
                                         "- x2",
                                         "- x20"};
    if (nStatus < 1 || nStatus >= static_cast<int>(sizeof kTexts / sizeof kTexts[0]))
        return "";
    return kTexts[nStatus];
}

CString CBatchCaptureDlg::RunTimecode(LONG nFrames, BOOL bPal, BOOL bDropFrame)
{
    WORD h, m, s, f;
    // The conversion takes an unsigned count, so a negative one is raised to 0 and shows as zero
    // time.
    FramesToTimecode(static_cast<DWORD>(std::max<LONG>(nFrames, 0)), bPal, bDropFrame, &h, &m, &s, &f);
    CString text;
    text.Format("%02d:%02d:%02d;%02d", h, m, s, f);
    return text;
}

LONG CBatchCaptureDlg::TimecodeFrames(int h, int m, int s, int f, BOOL bPal, BOOL bDropFrame)
{
    if (h == -1 || m == -1 || s == -1 || f == -1)
        return -1;
    if (bPal)
        return h * 90000 + m * 1500 + s * 25 + f;
    if (!bDropFrame)
        return h * 108000 + m * 1800 + s * 30 + f;
    // Drop-frame numbering skips labels 00 and 01 at the start of each minute except every tenth.
    // Ten minutes therefore hold 17982 frames and an hour 107892, and each minute past the last
    // full ten takes off two more. 00:01:00;02 gives 1800 + 2 - 2 = 1800, directly after
    // 00:00:59;29 at 1799. A skipped label such as 00:01:00;00 is first raised to ;02 and gives
    // 1800 too.
    const int units = m % 10;
    if (units != 0 && s == 0 && f < 2)
        f = 2;
    return h * 107892 + (m / 10) * 17982 + units * 1800 + s * 30 + f - 2 * units;
}

BOOL CBatchCaptureDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_Progress; the control can't be used
    // before it.
    CDialog::OnInitDialog();
    const BYTE* pMirror = static_cast<const BYTE*>(::GetDvmillAddress());
    // Without a mirror the three pointers stay NULL, and their readers test for that. They point
    // into the mirror itself, so each refresh sees the current bytes.
    if (pMirror != NULL) {
        m_pTrackWord = reinterpret_cast<const WORD*>(pMirror + dvstatus::kTrack);
        m_pDeckStatus = pMirror + dvstatus::kTransport;
        m_pDeckFlags = pMirror + dvstatus::kStatus;
    }
    m_bDropFrame = ::KvtGetAdjustment(4) != 0;
    m_bPal = ::KvtGetAdjustment(1) != 0;
    m_bFirstRefresh = TRUE;
    m_nShowBacklog = AfxGetApp() != NULL ? AfxGetApp()->GetProfileInt("Config", "DspBehind", 0) : 0;
    m_Progress.SetRange(0, 100);

    const BOOL bSeamless = !m_Runs.empty() && m_Runs.front().in == -1;
    SetWindowText(bSeamless ? "Seamless Capture" : "Batch Capture");
    if (CWnd* pPause = GetDlgItem(IDC_RUN_PAUSE))
        pPause->EnableWindow(bSeamless);

    m_Job.ResetTimeline();
    // Rows are appended in list order, since ShowRunStatus uses the job's entry number as an index
    // into m_Runs. One row with an IN frame is enough to turn camera following off for the whole
    // run.
    for (const CaptureRun& run : m_Runs) {
        m_Job.AppendAviFile(run.path, run.in, run.outOrLength);
        if (run.in != -1)
            m_bFollowCamera = FALSE;
    }
    // With the deck stopped or in record pause, a following run begins paused; ShowRunStatus
    // resumes it once that state ends.
    if (bSeamless && m_bFollowCamera && m_pDeckStatus != NULL &&
        (*m_pDeckStatus == dvstatus::kStopped || *m_pDeckStatus == dvstatus::kRecordPause))
        m_Job.SetStartPaused();
    int nThreshold = AfxGetApp() != NULL ? AfxGetApp()->GetProfileInt("Config", "BufferThreshold", 15) : 15;
    // A configured 40 becomes 25 and a 2 becomes 5.
    m_Job.SetBufferThreshold(std::clamp(nThreshold, 5, 25));
    CAVIThread::s_bVideoOnly = m_bNoAudio;

    m_bStarted = StartRunJob();
    if (!m_bStarted) {
        // No job, so no end of one will come: the run ends here.
        EndRun(IDCANCEL);
        return FALSE;
    }
    ::SetCallbackWindowHandle(m_hWnd);
    // The handle is published only after the job has started.
    BatchCaptureWindow = m_hWnd;
    return TRUE;
}

BOOL CBatchCaptureDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case 0x7FFF:
        // Refreshes do nothing while the dialog is hidden, so the parent isn't hidden before this
        // window is visible.
        if (IsWindowVisible())
            ShowRunStatus();
        return TRUE;
    case ID_MEDIA_CAPTURE_DONE:
        JobFinished();
        return TRUE;
    case IDC_RUN_STOP:
        m_Job.RequestEnd();
        return TRUE;
    case IDC_RUN_PAUSE:
        m_Job.TogglePause();
        return TRUE;
    case IDC_RUN_SKIP:
        m_Job.RequestSkip();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

CString CBatchCaptureDlg::DeckPosition()
{
    const CString none = "--:--:--;-- ";
    const int nStatus = m_pDeckStatus != NULL ? *m_pDeckStatus : 0;
    if (nStatus == dvstatus::kEject || nStatus == dvstatus::kStopped || nStatus == dvstatus::kRecordPause)
        return none;
    LONG nFrame = -1;
    DWORD dwTrack = dvstatus::kNoTrack;
    if (m_pTrackWord != NULL) {
        // The track number spans two words, low word first, and its lowest bit is shifted out.
        // kNoTrack serves as both mask and marker: a result with all its bits set means no track,
        // and the driver's timecode is used instead.
        const DWORD raw = static_cast<DWORD>(m_pTrackWord[0]) | (static_cast<DWORD>(m_pTrackWord[1]) << 16);
        dwTrack = (raw >> 1) & dvstatus::kNoTrack;
    }
    if (dwTrack != dvstatus::kNoTrack) {
        nFrame = m_Job.GetTapeFrame(dwTrack);
    } else {
        WORD h, m, s, f;
        ::KvtGetTimecodePtrNoWait(&h, &m, &s, &f);
        // The fields are unsigned words; the cast turns 0xFFFF into the -1 that TimecodeFrames
        // rejects, where 65535 would pass as a real value.
        nFrame = TimecodeFrames(static_cast<SHORT>(h), static_cast<SHORT>(m), static_cast<SHORT>(s),
                                static_cast<SHORT>(f), m_bPal, m_bDropFrame);
    }
    if (nFrame < 0)
        return none;
    CString text;
    text.Format("%s ( %08ld ) ", static_cast<LPCTSTR>(RunTimecode(nFrame, m_bPal, m_bDropFrame)),
                static_cast<long>(nFrame));
    return text;
}

void CBatchCaptureDlg::ShowRunStatus()
{
    if (m_bFirstRefresh) {
        m_bFirstRefresh = FALSE;
        if (m_pParentDlg != NULL)
            m_pParentDlg->ShowWindow(SW_HIDE);
        if (CWnd* pCancel = GetDlgItem(IDCANCEL))
            pCancel->SetFocus();
    }
    const int nStatus = m_pDeckStatus != NULL ? *m_pDeckStatus : 0;
    if (m_bFollowCamera) {
        const BOOL bPaused = m_Job.GetPause();
        // The toggle is called only when job and deck disagree, as a call on every refresh would
        // flip the pause back and forth.
        if ((bPaused && nStatus == dvstatus::kRecord) ||
            (!bPaused && (nStatus == dvstatus::kStopped || nStatus == dvstatus::kRecordPause)))
            m_Job.TogglePause();
    }
    // Camera following is handled above this check, so it works even when the job reports no valid
    // row.
    const LONG nRow = m_Job.GetCaptureEntry();
    if (nRow < 0 || nRow >= static_cast<LONG>(m_Runs.size()))
        return;
    const LONG nWritten = m_Job.GetNextRingFrame();
    // The row's texts and length are kept until the row number changes; m_nShownRow starts at -1
    // so that row 0 is drawn.
    if (nRow != m_nShownRow) {
        m_nShownRow = nRow;
        CString text;
        text.Format("%ld / %ld", static_cast<long>(nRow + 1), static_cast<long>(m_Runs.size()));
        SetDlgItemText(IDC_RUN_ROW, text);
        SetDlgItemText(IDC_RUN_FILE, m_Runs[nRow].path);
        m_nShownLength = m_Runs[nRow].Length();
        m_strShownLength = RunTimecode(m_nShownLength, m_bPal, m_bDropFrame);
    }
    CString text;
    text.Format("%s / %s ( %08ld / %08ld )", static_cast<LPCTSTR>(RunTimecode(nWritten, m_bPal, m_bDropFrame)),
                static_cast<LPCTSTR>(m_strShownLength), static_cast<long>(nWritten), static_cast<long>(m_nShownLength));
    if (m_nShowBacklog) {
        CString backlog;
        backlog.Format(" %d", static_cast<int>(m_Job.GetQueuedFrames()));
        text += backlog;
    }
    SetDlgItemText(IDC_RUN_FRAME, text);

    const LONG nDone = m_Job.GetTotalCaptured() + nWritten;
    // Frames the job reports as not captured leave the plan: 1000 planned with 40 missed shows
    // 960.
    const LONG nPlanned = m_nTotalFrames - m_Job.GetNotCaptured();
    m_strTotal.Format("%s / %s ( %08ld / %08ld )", static_cast<LPCTSTR>(RunTimecode(nDone, m_bPal, m_bDropFrame)),
                      static_cast<LPCTSTR>(RunTimecode(nPlanned, m_bPal, m_bDropFrame)), static_cast<long>(nDone),
                      static_cast<long>(nPlanned));
    SetDlgItemText(IDC_RUN_TOTAL, m_strTotal);
    SetDlgItemText(IDC_RUN_STATE, m_Job.GetPause() ? "REC PAUSE" : "REC");
    CString status = DeckStatusText(nStatus);
    // A trailing dot marks a status whose valid bit is clear.
    if (m_pDeckFlags != NULL && !(*m_pDeckFlags & dvstatus::kStatusValid))
        status += ".";
    SetDlgItemText(IDC_RUN_DECK_STATUS, status);
    SetDlgItemText(IDC_RUN_DECK, DeckPosition());
    // A row of no frames shows no progress.
    const int nPercent = m_nShownLength > 0 ? static_cast<int>(static_cast<LONGLONG>(nWritten) * 100 / m_nShownLength) : 0;
    // 150 of 600 frames gives 25. The product is formed in 64 bits because a 32-bit one would
    // overflow past 21474836 frames. The initial -1 makes the first 0 reach the bar.
    if (nPercent != m_nLastPercent) {
        m_nLastPercent = nPercent;
        m_Progress.SetPos(nPercent);
    }
}

void CBatchCaptureDlg::OnCancel()
{
    // The flag is set before the wait so that JobFinished, whenever it runs, reports IDCANCEL. The
    // base OnCancel isn't called; closing is left to EndRun.
    m_bCancelled = TRUE;
    if (m_Job.IsJobRunning()) {
        m_Job.RequestAbort();
        CCreateAviDialog::WaitForJobEnd(m_Job);
    }
}

void CBatchCaptureDlg::JobFinished()
{
    const BOOL bFailed = m_Job.GetCaptureFailed();
    EndRun(m_bCancelled || bFailed ? IDCANCEL : IDOK);
}

void CBatchCaptureDlg::EndRun(int nResult)
{
    m_Job.ResetTimeline();
    ::SetCallbackWindowHandle(NULL);
    BatchCaptureWindow = NULL;
    // With the list empty, a late refresh fails the row check in ShowRunStatus and leaves the
    // display alone.
    m_Runs.clear();
    if (nResult == IDCANCEL && m_pParentDlg != NULL)
        m_pParentDlg->ShowWindow(SW_SHOW);
    EndDialog(nResult);
}
