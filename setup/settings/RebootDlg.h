// The restart prompt at the end of set-up.
#pragma once

#include <afxwin.h>

// Dialog template 130 of the current module's resources. DoModal: IDOK or IDCANCEL, -1 when the
// dialog cannot be made. OK with restart now chosen asks for the restart while the prompt is
// still on screen, so that a refusal is shown over it.
class CRebootDlg : public CDialog {
public:
    CRebootDlg();

    int m_nRestart = 0;  // 0 restart now, 1 restart later

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};

// Enables the shutdown privilege where the system has one and asks for a restart. A refused
// restart is shown with the system's text, in a box owned by owner; returns whether the system
// took the request.
BOOL RestartWindows(HWND owner);
