// The capture run dialog: carries out a capture list with its own timeline engine as a deck
// capture job (each row one AVI file), shows the progress on every driver callback and offers
// Skip, Pause (seamless runs), Stop and Cancel. The parent (the capture setup dialog) is hidden
// from the first refresh; it is shown again when the run fails or is cancelled.
//
//   CBatchCaptureDlg run(this, settings);
//   run.AddRun(path, in, out);            // in -1: a seamless segment of out frames
//   if (run.DoModal() == IDOK) ...
#pragma once

#include "MltAvi.h"

#include <afxcmn.h>
#include <afxwin.h>

#include <memory>
#include <vector>

// The run dialog's window while its job runs; NULL otherwise. The view gives the driver's
// callbacks back to it when it takes the board back.
extern HWND BatchCaptureWindow;

// The editor view's settings a run follows.
struct CaptureRunSettings {
    BOOL bFollowCamera = FALSE;  // capture while the camera on the DV input records
    BOOL bNoAudio = FALSE;       // capture without the audio track
    BOOL bReference = FALSE;     // capture reference AVI files
    BOOL bTrack34Wave = FALSE;   // tracks 3 and 4 to a companion WAVE file
};

class CBatchCaptureDlg : public CDialog {
public:
    CBatchCaptureDlg(CWnd* pParent, const CaptureRunSettings& settings);
    ~CBatchCaptureDlg() override;

    // A row of the list: the file, its IN tape frame and OUT frame, or -1 and the segment's
    // length.
    void AddRun(LPCTSTR lpszPath, LONG nIn, LONG nOutOrLength);

    // The deck status texts by status byte; empty for unknown values.
    static CString DeckStatusText(int nStatus);
    // "%02d:%02d:%02d;%02d" of a frame count (';' in every standard).
    static CString RunTimecode(LONG nFrames, BOOL bPal, BOOL bDropFrame);
    // The tape frame of driver timecode fields by the standard; -1 when a field is -1.
    static LONG TimecodeFrames(int h, int m, int s, int f, BOOL bPal, BOOL bDropFrame);

    struct CaptureRun {
        CString path;
        LONG in;
        LONG outOrLength;
        LONG Length() const { return in == -1 ? outOrLength : outOrLength - in + 1; }
    };

    CMltAvi m_Job;
    CProgressCtrl m_Progress;
    std::vector<CaptureRun> m_Runs;
    LONG m_nTotalFrames = 0;
    LONG m_nShownRow = -1;
    LONG m_nShownLength = 0;
    CString m_strShownLength, m_strTotal;
    const WORD* m_pTrackWord = NULL;
    const BYTE* m_pDeckStatus = NULL;
    const BYTE* m_pDeckFlags = NULL;
    BOOL m_bCancelled = FALSE;
    CWnd* m_pParentDlg = NULL;
    BOOL m_bFirstRefresh = TRUE;
    int m_nShowBacklog = 0;
    int m_nLastPercent = -1;
    BOOL m_bDropFrame = FALSE;
    BOOL m_bPal = FALSE;
    BOOL m_bFollowCamera = FALSE;
    BOOL m_bNoAudio = FALSE;
    BOOL m_bStarted = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;

protected:
    // The job started with this dialog as its owner; FALSE when it did not start.
    virtual BOOL StartRunJob() { return m_Job.StartJob(CAVIThread::modeDeckCapture, "", 0, m_hWnd); }

private:
    void ShowRunStatus();
    void JobFinished();
    void EndRun(int nResult);
    CString DeckPosition();
};
