// Ids of the class library's own resources, for resource scripts and code alike.
#pragma once

#include <windows.h>

// The application's title (CWinApp::m_pszAppName when the constructor is given none).
#ifndef AFX_IDS_APP_TITLE
#  define AFX_IDS_APP_TITLE 0xE000
#endif
