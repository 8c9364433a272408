// Ids of the class library's own resources, for resource scripts and code alike.
#pragma once

#include <windows.h>

// The application's title (CWinApp::m_pszAppName when the constructor is given none).
#ifndef AFX_IDS_APP_TITLE
#  define AFX_IDS_APP_TITLE 0xE000
#endif

// The class library's prompts of dialog data exchange (its own string table, in the languages of
// its scripts; a program's table may give its own).
#ifndef AFX_IDP_PARSE_INT
#  define AFX_IDP_PARSE_INT 0xF110
#  define AFX_IDP_PARSE_INT_RANGE 0xF112
#  define AFX_IDP_PARSE_UINT 0xF117
#endif
