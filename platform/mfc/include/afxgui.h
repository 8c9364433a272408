// The window half of the class library, included by <afxwin.h>. Each area has its own header
// under afxx/: the drawing classes (gdi.h), windows and message maps (wnd.h), dialogs and
// controls (dlg.h), the application framework (frame.h).
#pragma once

#include <afxx/gdi.h>
#include <afxx/wnd.h>
#include <afxx/windc.h>
#include <afxx/dlg.h>
#include <afxx/menu.h>
#include <afxx/frame.h>
#include <afxx/bars.h>
