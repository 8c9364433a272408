// The "Save clip" progress dialog: writes a range of a clip's frames, or of the timeline, to a
// new DV AVI or a reference AVI through a copy job, after checking that the target's drive has
// room, and shows the progress until the job ends.
//
//   CCreateAviDialog dlg(this);
//   dlg.m_pSourceEngine = &timeline;        // only when the timeline is the source
//   if (dlg.SetupJob(source, first, last, target, bReference) && dlg.DoModal() == IDOK)
//       ... the target holds the whole range ...
#pragma once

#include "CopyThread.h"

#include <afxcmn.h>
#include <afxwin.h>

class CMltAvi;

class CCreateAviDialog : public CDialog {
public:
    explicit CCreateAviDialog(CWnd* pParent = NULL);
    ~CCreateAviDialog() override;

    // Takes the range and the target and checks the room (the range cut to the longest a
    // file may hold); 0 after the user was told there is no room. May be called again.
    BOOL SetupJob(LPCTSTR lpszSource, LONG nFirst, LONG nLast, LPCTSTR lpszTarget, BOOL bReference);

    // Pumps the thread's messages (the wheel dropped) until the job has ended.
    static void WaitForJobEnd(CAVIThread& job);

    CProgressCtrl m_Progress;
    CCopyThread m_CopyJob;
    CMltAvi* m_pSourceEngine = NULL;
    CString m_strSource;
    CString m_strTarget;
    LONG m_nFirst = 0;
    LONG m_nLast = 0;
    LONG m_nLength = 0;
    BOOL m_bDropFrame = FALSE;
    BOOL m_bPal = FALSE;
    int m_nLastPercent = 0;
    BOOL m_bCancelled = FALSE;
    BOOL m_bReference = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void ShowProgress();
    void JobFinished();
    CString FrameText(LONG nFrames) const;
};
