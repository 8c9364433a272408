// The common dialogs of the class library: <afxwin.h> and the file and colour dialogs.
#pragma once

#include <afxwin.h>
#include <afxx/cdlg.h>
