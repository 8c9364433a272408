// The capture setup dialog ("Capture"): the user builds a list of up to 1000 captures, either
// batch rows (a tape range each, into its own AVI file) or seamless segments (consecutive files
// of one running capture, each sized to the file size limit and its drive's room), moves the DV
// deck to find the points, keeps the list in list files, and starts the run. After a run that
// ended well it closes with IDOK and hands over the paths of the files the run made.
//
//   CCaptureSetupDlg dlg(this, settings);
//   dlg.m_DeckStep = [this](int nDirection, int nSpeed) { SendDeckStep(nDirection, nSpeed); };
//   ... the other hooks ...
//   if (dlg.DoModal() == IDOK)
//       for (int i = 0; i < dlg.m_nRunCount; ++i) ... dlg.m_RunPaths[i] ...
#pragma once

#include "BatchCaptureDlg.h"
#include "Bars.h"
#include "CaptureSizes.h"

#include <afxcmn.h>
#include <afxwin.h>

#include <functional>
#include <vector>

// A row of the capture list.
struct CaptureListEntry {
    LONG in = 0;        // batch: the IN tape frame
    LONG out = 0;       // batch: the OUT frame; seamless: the length - 1
    LONG duration = 0;  // frames
    CString name;       // file name with extension
    CString folder;     // drive and folder, a final backslash only for a root
};

class CCaptureSetupDlg : public CDialog {
public:
    enum { kMaxRows = 1000, kRepeatTimer = 3 };
    enum { methodBatch = 0, methodSeamless = 1 };

    CCaptureSetupDlg(CWnd* pParent, const CaptureRunSettings& settings);
    ~CCaptureSetupDlg() override;

    // What the dialog asks of the editor view: its deck step (direction 1 forward, 0 back; speed
    // 0-3), its play/pause toggle, its input channel, its jog (0) or shuttle (1) mode, and the
    // main window taking the driver's callbacks again after a run. Unset hooks do nothing.
    std::function<void(int, int)> m_DeckStep;
    std::function<void()> m_DeckPlayPause;
    std::function<void(int)> m_SetInputChannel;
    std::function<int()> m_GetShuttleMode;
    std::function<void(int)> m_SetShuttleMode;
    std::function<void()> m_ReclaimCallbacks;

    // After IDOK: the files of the last run, one full path per row, in list order.
    int m_nRunCount = 0;
    std::vector<CString> m_RunPaths;

    // ---- the rows (also for the list files and tests) ----
    int GetRowCount() const { return static_cast<int>(m_Entries.size()); }
    const CaptureListEntry& GetEntry(int i) const { return m_Entries[i]; }
    CString GetRowText(int nRow, int nColumn) const;
    int GetMethod() const { return m_nMethod; }
    LONG GetCurrentIn() const { return m_nCurIn; }
    LONG GetCurrentOut() const { return m_nCurOut; }
    const CString& GetCurrentPath() const { return m_strCurPath; }

    // The path completed by the drive list: a drive not in the list becomes the selected
    // drive, a path without drive gets it, a path without folder the drive's current folder.
    // FALSE when no drive is selected.
    BOOL ResolveCapturePath(CString& strPath) const;
    // The path advanced while it names a row's file (or, asked and in seamless mode, a file on
    // disk); with the shortcut, the current path stays as it is.
    void UniqueFileName(CString& strPath, BOOL bLookAtDisk, BOOL bSameFileShortcut) const;
    // Writes the list to a batch list file, or reads one (".rnl": an index list).
    BOOL SaveList(LPCTSTR lpszPath);
    void LoadList(LPCTSTR lpszPath);

    // The deck's tape position, or -1 (the status mirror's track word, or with adjustment 9 its
    // timecode pack).
    LONG GetDeckFrame() const;
    // A deck command tried again for up to 10 s while the messages are pumped; FALSE when the
    // driver did not take it.
    BOOL SendDeckCommand(DWORD dwCode);

    static CString DriveRoot(const CString& strPath);

    CaptureRunSettings m_RunSettings;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CListCtrl m_List;
    CComboBox m_InOffset, m_OutOffset, m_Drive;
    CSpinButtonCtrl m_InSpin, m_OutSpin;
    CDeckJogWnd m_wndJog;
    CBitmap m_Bitmaps[11];

    BOOL m_bCloseAllowed = FALSE;
    const BYTE* m_pDvmill = NULL;
    capturesizes::CaptureCosts m_Costs;
    ULONGLONG m_nFreeBytes = 0;
    CString m_strCurPath;
    BOOL m_bDropFrame = FALSE;
    BOOL m_bPal = FALSE;
    BOOL m_bRS422 = FALSE;
    std::vector<int> m_Drives;
    int m_nMethod = methodBatch;
    LONG m_nCurIn = 0;
    LONG m_nCurOut = 1800;
    std::vector<CaptureListEntry> m_Entries;
    BOOL m_bRunning = FALSE;
    int m_nInOffset = 5, m_nOutOffset = 5;
    UDACCEL m_Accel[4];
    // Deck control.
    UINT m_nWheelMessage = 0;
    BOOL m_bMiddleDown = FALSE;
    CString m_strBaseLabel;
    int m_nHeld = 0;
    UINT_PTR m_nTimer = 0;
    DWORD m_nLastStepTime = 0;
    int m_nSpeedLevel = 0;
    BOOL m_bEnded = FALSE;

private:
    // Rows.
    BOOL SetEntry(int nRow, ULONGLONG nBudget, BOOL bFromFields);
    void SetEntryFile(int nRow, BOOL bLookAtDisk);
    void WriteRow(int nRow, BOOL bInsert);
    void Renumber();
    void ShowTotal();
    void DeleteAllRows();
    int SelectedRow() const;
    void SelectRow(int nRow);
    void ReadFocusedField();
    LONG FieldDuration() const;
    ULONGLONG PlannedOnDrive(int nDrive, int nExceptRow) const;
    int SelectedDrive() const;
    // Commands.
    void OnAdd();
    void OnInsert();
    void OnDelete();
    void OnDeleteAll();
    void OnMove(int nBy);
    void OnUpdateRow();
    void OnListClick();
    void OnMethod(int nMethod);
    void SwitchMethod(int nMethod);
    void EnableForMethod();
    void OnInField();
    void OnOutField();
    void OnFileField();
    void OnBrowse();
    void OnDrive();
    void OnMark(BOOL bIn);
    void OnCapture();
    void OnSaveList();
    void OnLoadList();
    void ShowFields();
    void ShowPath();
    void SelectDriveOf(const CString& strPath);
    BOOL Ask(UINT nID, UINT nType);
    void Tell(UINT nID);
    // Deck control.
    void DeckButton(int nButton);
    void DeckInput(int nChannel);
    void ToggleShuttleMode();
    void RefreshLabel();
    void JogStep(int nDirection, BOOL bFromKey);
    void EndRepeat();
    BOOL WaitStatus(const std::function<bool(int)>& done, DWORD nMs);
    void PumpFor(DWORD nMs);
    int DeckStatus() const { return m_pDvmill != NULL ? m_pDvmill[590] : 0; }
};
