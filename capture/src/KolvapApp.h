// Zun Video's application object: the board connection, the start-up interlock, the start
// modes of the command line and the wheel.
#pragma once

#include <afxwin.h>

class CKolvapApp : public CWinApp {
public:
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nWheelMessage = 0;
    UINT m_nWheelSupportMessage = 0;
    UINT m_nScrollLinesMessage = 0;
    UINT m_nWheelSupport = 0;
    UINT m_nScrollLines = 3;
    UINT_PTR m_nWheelSource = 0;
    BOOL m_bInWheel = FALSE;
    BOOL m_bEditRequest = FALSE;
    LONG m_nRequestFrame = -1;
    BOOL m_bSmartPlayback = FALSE;
    BOOL m_bBoardOpen = FALSE;
    BOOL m_bLockCreated = FALSE;
    BOOL m_bCommandLineFile = FALSE;
    BOOL m_bImageLibrary = FALSE;

    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

extern CKolvapApp theApp;
// The lock the media jobs take to stop.
extern CRITICAL_SECTION g_JobLock;
