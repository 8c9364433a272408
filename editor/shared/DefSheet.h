// The default edit settings sheet: the default transition and the default lengths, audio fade
// switches and fade colours of transitions, fades, still images and titles ("Default
// Settings"), and the ordered list of temporary folders, one "Zun_Temp" in the root of each
// chosen fixed drive, with the DV recording time each still holds ("Temporary Drives").
// The sheet edits its own copies only; its owner copies them in before the run and back
// after OK.
#pragma once

#include "EffectParam.h"

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

class CMltAvi;
class CDefSheet;

// The thirteen edit defaults, in the order the owner keeps them.
enum DefValue {
    defTransitionLength,
    defAudioFadeOutFromA,
    defAudioFadeInToB,
    defFadeInLength,
    defFadeInColor,
    defAudioFadeIn,
    defFadeOutLength,
    defFadeOutColor,
    defAudioFadeOut,
    defStillLength,
    defTitleInLength,
    defTitleLength,
    defTitleOutLength,
    defValueCount
};

// A length after a spin step of delta (Shift: seconds, Ctrl: minutes of the standard), kept
// within 0 .. 2147483647 and, where a length must last, at least 1.
LONG StepDuration(LONG nValue, int nDelta, BOOL bShift, BOOL bCtrl, BOOL bPal, BOOL bAtLeastOne);
// DV frames a drive's free bytes hold: whole 64 KB blocks, less 2056 bytes, in frames of the
// standard (144008 bytes PAL, 120008 NTSC).
LONG RecordingFramesOfFreeBytes(ULONGLONG nFreeBytes, BOOL bPal);
// Writes a frame count into a control as timecode.
void SetDlgItemTimecode(CWnd* pParent, LONG nFrames, int nID, BOOL bPal, BOOL bDropFrame);

class CDefValuePage : public CPropertyPage {
    DECLARE_DYNCREATE(CDefValuePage)
public:
    CDefValuePage();

    CDefSheet* m_pSheet;
    WORD m_bDropFrame;
    WORD m_bPAL;
    COLORREF m_CustomColors[16];

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    // Typed lengths when their edit loses the focus; the switches at each click.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnTransitionSettings();
    DECLARE_MESSAGE_MAP()

private:
    CRect FieldRect(int nID);
    void ShowDuration(int nIndex);
};

class CDefTempDirPage : public CPropertyPage {
    DECLARE_DYNCREATE(CDefTempDirPage)
public:
    CDefTempDirPage();

    // Free DV recording time of a drive in frames (0 when its free space cannot be read) and,
    // when asked, its line of the folder list.
    LONG GetDriveRecordingTime(TCHAR cDrive, CString* pLine = NULL);

    CDefSheet* m_pSheet;
    WORD m_bDropFrame;
    WORD m_bPAL;
    LONG m_nTotalFrames;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnAdd();
    afx_msg void OnDelete();
    afx_msg void OnUp();
    afx_msg void OnDown();
    DECLARE_MESSAGE_MAP()

    // The sheet's folder list again from the lines' drive letters, and the total.
    void RebuildFolderList();

private:
    CListBox* Folders() { return &m_wndFolders; }
    void ShowTotal();
    CComboBox m_wndDrives;
    CListBox m_wndFolders;
};

class CDefSheet : public CPropertySheet {
    DECLARE_DYNAMIC(CDefSheet)
public:
    CDefSheet(LPCTSTR pszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);

    CStringArray m_TempDirs;
    LONG m_nValues[defValueCount];
    CEffectParam m_DefTransition;
    CStringArray* m_pEffectNames;  // not owned
    CMltAvi* m_pModel;             // not owned
    CDefValuePage m_ValuePage;
    CDefTempDirPage m_TempDirPage;
};
