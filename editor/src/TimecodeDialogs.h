// The timecode entry dialogs: Jump (the frame to go to), Trimming (a clip's in and out points,
// duration and start on the timeline) and Duration (a still's or colour clip's length). Values
// show as timecode and frame numbers; typed text is timecode or a frame count; the spins step
// by a frame, Shift by a second, Ctrl by a minute, faster the longer they are held.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "TimecodeEntry.h"

// What the three share: the board's standard read at construction, the display and the spins.
class CTimecodeEntryDlg : public CDialog {
public:
    CTimecodeEntryDlg(UINT nIDTemplate, CWnd* pParent, UDACCEL* pAccel);

    WORD m_bDropFrame;
    WORD m_bPAL;

protected:
    // Ranges, this class's step table and position 0 for one spin.
    void SetUpSpin(int nID);
    void ShowTimecode(int nID, LONG nFrames);
    void ShowFrames(int nID, LONG nFrames);
    LONG ReadField(int nID);
    // A spin's step as a new value of nValue; the spin stands at 0 again.
    LONG StepFrom(CWnd* pSpin, LONG nValue, int nPos);

private:
    UDACCEL* m_pAccel;
};

class CJumpDialog : public CTimecodeEntryDlg {
public:
    explicit CJumpDialog(CWnd* pParent = NULL);
    DWORD m_nFrame = 0;
    DWORD m_nMaxFrame = 0;
    static UDACCEL s_Accel[4];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void Apply(LONG v);
    void Show();
};

class CTrimDialog : public CTimecodeEntryDlg {
public:
    explicit CTrimDialog(CWnd* pParent = NULL);
    LONG m_nIn = 0, m_nOut = 0, m_nDuration = 1, m_nSourceLength = 1, m_nBegin = 0;
    BOOL m_bBeginEditable = FALSE;
    BOOL m_bStill = FALSE;
    static UDACCEL s_Accel[4];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void Apply(int nControl, LONG v);
    LONG ValueOf(int nControl) const;
    void Show();
};

class CDurationDlg : public CTimecodeEntryDlg {
public:
    explicit CDurationDlg(CWnd* pParent = NULL);
    LONG m_nDuration = 1;
    static UDACCEL s_Accel[4];

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    void Show();
};
