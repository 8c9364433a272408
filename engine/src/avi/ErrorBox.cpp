// The information box with the system's text for the last error.
#include "MediaUtil.h"

#include <afxwin.h>

void ShowLastError()
{
    LPSTR lpText = NULL;
    DWORD nLength = FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  reinterpret_cast<LPSTR>(&lpText), 0, NULL);
    MessageBox(NULL, nLength ? lpText : "", AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
    if (lpText)
        LocalFree(lpText);
}
