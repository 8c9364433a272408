// Class-library internal, for the GUI part of the class library: it sets what the core's
// application functions return.
#pragma once

#include <afxwin.h>

namespace afx::detail {

// The application object, and the same object as the CWinThread of the program's main
// thread; called on that thread.
void SetApp(CWinApp* pApp, CWinThread* pAppThread);
void SetAppName(LPCTSTR lpszAppName);
void SetInstanceHandle(HINSTANCE hInstance);
// Fills in the names the application object was not given (see CWinApp).
void InitAppNames(CWinApp* pApp);

}  // namespace afx::detail
