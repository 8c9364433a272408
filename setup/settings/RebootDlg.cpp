#include "RebootDlg.h"

#include "resource.h"

#include <cstdio>

CRebootDlg::CRebootDlg() : CDialog(IDD_REBOOT) { }

void CRebootDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_RESTART_NOW, m_nRestart);
}

void CRebootDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_nRestart == 0)
        RestartWindows(m_hWnd);
    EndDialog(IDOK);
}

BOOL RestartWindows(HWND owner)
{
    // The privilege steps have no message of their own: where they fail, the restart does, and
    // that is reported.
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        if (LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        }
        CloseHandle(token);
    }
    if (ExitWindowsEx(EWX_REBOOT, 0))
        return TRUE;
    DWORD error = GetLastError();
    char system[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), system, sizeof system, nullptr);
    char text[640];
    std::snprintf(text, sizeof text, "GetLastError(ExitWindowsEx):%d\n%s", int(error), system);
    // Captioned with the application name of the module whose state is current: the library's.
    MessageBoxA(owner, text, AfxGetAppName(), MB_OK);
    return FALSE;
}
