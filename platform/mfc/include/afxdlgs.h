// The common dialogs of the class library: <afxwin.h>, the file and colour dialogs and the
// property sheets.
#pragma once

#include <afxwin.h>
#include <afxx/cdlg.h>
#include <afxx/sheet.h>
