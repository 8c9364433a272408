// Zun Audio's application object: the board connection, the start-up interlock, the edit
// request of the command line and the mouse wheel.
#pragma once

#include <afxwin.h>

class CAudioRecApp : public CWinApp {
public:
    CAudioRecApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL m_bBoardOpen = FALSE;
    BOOL m_bLockCreated = FALSE;
    BOOL m_bEditRequest = FALSE;
    int m_nRequestFrame = -1;
    UINT m_nWheelMessage = 0;
    int m_nWheelSupport = 0;
    int m_nWheelScrollLines = 3;
    UINT_PTR m_nWheelEnabled = 0;
    BOOL m_bWheelGuard = FALSE;

    afx_msg void OnAppAbout();
    DECLARE_MESSAGE_MAP()

private:
    void SetUpWheel();
};

extern CAudioRecApp theApp;
