// Zun Edit's application object.
#pragma once

#include <afxwin.h>

class CEditorApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nWheelMessage = 0;
    UINT m_nWheelSupportMessage = 0;
    UINT m_nScrollLinesMessage = 0;
    int m_nWheelPresent = 0;
    int m_nScrollLines = 3;
    UINT_PTR m_nWheelMode = 0;
    // Set while a wheel step runs, so that a wheel message arriving through a nested message loop
    // is swallowed instead of starting a second step.
    BOOL m_bInWheel = FALSE;
    BOOL m_bCommandLineFile = FALSE;
    CString m_strCommandLineFile;
    // This flag and the two below tell ExitInstance which start-up steps succeeded and have to be
    // undone.
    BOOL m_bBoardOpen = FALSE;
    BOOL m_bLockInitialised = FALSE;
    BOOL m_bImageLibrary = FALSE;

    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

extern CEditorApp theApp;
// The lock the media jobs take to stop.
extern CRITICAL_SECTION g_JobLock;
