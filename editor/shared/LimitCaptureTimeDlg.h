// The Limit Capture Time dialog (template 150, res/limitdlg.rc): a capture length limit switched
// on or off and entered as a timecode or a frame count. The caller sets the flag and the limit,
// runs the dialog and on OK reads both back.
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

class CLimitCaptureTimeDlg : public CDialog {
public:
    // The board's standard: PAL (25 frames a second, no drop-frame) when adjustment 1 is 1, else
    // NTSC at 30 with drop-frame by adjustment 4.
    explicit CLimitCaptureTimeDlg(CWnd* pParent = NULL);

    BOOL m_bEnable = FALSE;
    LONG m_nFrames = 1800;
    BOOL m_bDropFrame = FALSE;
    BOOL m_bPal = FALSE;
    int m_nFps = 30;

    // The frames of a timecode text: up to four digit groups from the right (frames, seconds,
    // minutes, hours); 0 for a text that does not fit.
    static LONG ParseTimecode(LPCTSTR lpszText, int nFps, BOOL bDropFrame);
    // "%02d:%02d:%02d%c%02d": ';' and unwrapped hours in drop-frame, hours modulo 60 else.
    static CString FormatTimecode(LONG nFrames, int nFps, BOOL bDropFrame);
    // The limit after an up-down step (Shift: seconds, Ctrl: minutes), within 1..2^31 - 1.
    static LONG StepLimit(LONG nFrames, int nPosition, BOOL bShift, BOOL bCtrl, int nFps);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CSpinButtonCtrl m_wndTimeSpin, m_wndFrameSpin;

    afx_msg void OnEnable();
    afx_msg void OnTimeKillFocus();
    afx_msg void OnFramesKillFocus();
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void Show();
    void EnableControls();
    void Commit(int nEdit);
};
