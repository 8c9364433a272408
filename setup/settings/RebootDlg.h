// The restart prompt at the end of set-up.
#pragma once

#include <windows.h>

class CRebootDlg {
public:
    // Shows the prompt modally: IDOK or IDCANCEL, -1 when the dialog cannot be made.
    INT_PTR DoModal();

    int m_nRestart = 0;  // 0 restart now, 1 restart later
};

// Enables the shutdown privilege where the system has one and asks for a restart. A refused
// restart is shown with the system's text, in a box owned by owner; returns whether the system
// took the request.
BOOL RestartWindows(HWND owner);
