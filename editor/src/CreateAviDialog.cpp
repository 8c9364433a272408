/*
 * Runs one copy job behind a modal progress window. SetupJob fixes the range and the target and
 * must succeed before DoModal, because OnInitDialog starts the job from those members. The job
 * then reports to the window through command messages: OnCommand turns 0x7FFF into a progress
 * refresh and the done message into JobFinished, which closes the dialog after a started job.
 * Cancelling asks the job to abort and keeps pumping messages until its thread has ended.
 */
#include "CreateAviDialog.h"

#include "CaptureDlgRes.h"
#include "CaptureSizes.h"
#include "MediaUtil.h"
#include "MltAvi.h"
#include "TimeCode.h"

#include <kvtx32.h>

CCreateAviDialog::CCreateAviDialog(CWnd* pParent) : CDialog(IDD_CREATE_AVI, pParent)
{
    m_bPal = ::KvtGetAdjustment(1) != 0;
    // Drop-frame counting belongs to NTSC timecode, so the flag stays off on PAL whatever the
    // adjustment says.
    m_bDropFrame = !m_bPal && ::KvtGetAdjustment(4) != 0;
}

CCreateAviDialog::~CCreateAviDialog()
{
    // The job is a member of this object, so its thread must have ended before the members are
    // destroyed.
    if (m_CopyJob.IsJobRunning()) {
        m_CopyJob.RequestAbort();
        WaitForJobEnd(m_CopyJob);
    }
}

void CCreateAviDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SAVE_PROGRESS, m_Progress);
}

BOOL CCreateAviDialog::SetupJob(LPCTSTR lpszSource, LONG nFirst, LONG nLast, LPCTSTR lpszTarget, BOOL bReference)
{
    m_strSource = lpszSource ? lpszSource : "";
    m_strTarget = lpszTarget ? lpszTarget : "";
    m_nFirst = nFirst;
    m_nLast = nLast;
    m_bReference = bReference;
    ULONGLONG nFree = GetDiskFreeBytes(capturesizes::SaveTargetRoot(m_strTarget));
    WIN32_FILE_ATTRIBUTE_DATA data;
    // An existing target file will be replaced, so its size counts as free room: 1 GB free and an
    // old file of 2 GB make 3 GB.
    if (::GetFileAttributesEx(m_strTarget, GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        nFree += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const BOOL bFits = capturesizes::CheckSaveRoom(nFree, bReference, m_bPal, m_nFirst, m_nLast);
    // Taken after the room check, which may shorten the range. Both ends are included: frames 100
    // to 199 give 100.
    m_nLength = m_nLast - m_nFirst + 1;
    if (!bFits) {
        CString text;
        text.LoadString(IDS_SAVE_NO_ROOM);
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

CString CCreateAviDialog::FrameText(LONG nFrames) const
{
    CString text;
    // A negative count shows as timecode zero, while the number in brackets keeps its sign.
    text.Format("%s  ( %08ld )",
                static_cast<LPCTSTR>(FormatTimecodeText(static_cast<DWORD>(nFrames < 0 ? 0 : nFrames), m_bPal, m_bDropFrame)),
                static_cast<long>(nFrames));
    return text;
}

BOOL CCreateAviDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Progress.SetRange(0, 100);
    m_Progress.SetPos(0);
    m_nLastPercent = 0;
    m_bCancelled = FALSE;
    SetDlgItemText(IDC_SAVE_FROM, m_strSource);
    SetDlgItemText(IDC_SAVE_IN, FrameText(m_nFirst));
    SetDlgItemText(IDC_SAVE_OUT, FrameText(m_nLast));
    SetDlgItemText(IDC_SAVE_DURATION, FrameText(m_nLength));
    SetDlgItemText(IDC_SAVE_STATUS, FrameText(0));
    SetDlgItemText(IDC_SAVE_TO, m_strTarget);
    // Since the focus is set here, the function returns FALSE; TRUE would let the dialog manager
    // move it to the first control.
    if (CWnd* pCancel = GetDlgItem(IDCANCEL))
        pCancel->SetFocus();

    // The range and the engine must be handed over before StartJob, which sets the thread going.
    m_CopyJob.SetSource(m_strSource, m_nFirst, m_nLast);
    m_CopyJob.SetTimelineSource(m_pSourceEngine);
    if (!m_CopyJob.StartJob(m_bReference ? CCopyThread::modeReferenceCopy : CCopyThread::modeFullCopy, m_strTarget, 0,
                            m_hWnd)) {
        EndDialog(IDCANCEL);
        return FALSE;
    }
    ::SetCallbackWindowHandle(m_hWnd);
    return FALSE;
}

BOOL CCreateAviDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case 0x7FFF:
        if (IsWindowVisible())
            ShowProgress();
        return TRUE;
    case ID_MEDIA_CAPTURE_DONE:
        JobFinished();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CCreateAviDialog::ShowProgress()
{
    // On the timeline the source file can change from frame to frame, so its name is looked up
    // again at the job's position.
    const LONG nPosition = m_CopyJob.GetPosition();
    if (m_pSourceEngine != NULL && nPosition < m_pSourceEngine->GetFrameCount())
        SetDlgItemText(IDC_SAVE_FROM, m_pSourceEngine->GetFileNameAtFrame(nPosition));
    const LONG nDone = nPosition - m_nFirst;
    SetDlgItemText(IDC_SAVE_STATUS, FrameText(nDone));
    // The product is formed in 64 bits, as 32 bits would overflow beyond 21,474,836 frames. With
    // 45 of 180 frames done the result is 25.
    const int nPercent = m_nLength > 0 ? static_cast<int>(static_cast<LONGLONG>(nDone) * 100 / m_nLength) : 0;
    if (nPercent != m_nLastPercent) {
        m_nLastPercent = nPercent;
        m_Progress.SetPos(nPercent);
    }
}

void CCreateAviDialog::OnCancel()
{
    // Set before the wait, because the wait dispatches messages and JobFinished may run inside it.
    // The base class is not called, so the dialog stays open until JobFinished ends it.
    m_bCancelled = TRUE;
    if (m_CopyJob.IsJobRunning()) {
        m_CopyJob.RequestAbort();
        WaitForJobEnd(m_CopyJob);
    }
}

void CCreateAviDialog::JobFinished()
{
    ::SetCallbackWindowHandle(NULL);
    // The job reports its own failures; a copy that did not write the whole range (a write
    // failure keeps what fitted) is no saved clip.
    const BOOL bWhole = m_CopyJob.GetFrameCount() == m_nLength;
    // A cancel wins even when the whole range was written.
    EndDialog(m_bCancelled || !bWhole ? IDCANCEL : IDOK);
}

void CCreateAviDialog::WaitForJobEnd(CAVIThread& job)
{
    // The 1 ms timeout makes the loop look at the job again even when no message arrives.
    while (job.IsJobRunning()) {
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 1, QS_ALLINPUT);
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_MOUSEWHEEL)
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
}
