// The window half of the class library, included by <afxwin.h>. Each area has its own header
// under afxx/: the drawing classes (gdi.h), windows and message maps (wnd.h), dialogs and
// controls (dlg.h), the application framework (frame.h).
#pragma once

#if __has_include(<afxx/gdi.h>)
#  include <afxx/gdi.h>
#endif
#if __has_include(<afxx/wnd.h>)
#  include <afxx/wnd.h>
#endif
#if __has_include(<afxx/windc.h>)
#  include <afxx/windc.h>
#endif
#if __has_include(<afxx/dlg.h>)
#  include <afxx/dlg.h>
#endif
#if __has_include(<afxx/menu.h>)
#  include <afxx/menu.h>
#endif
#if __has_include(<afxx/frame.h>)
#  include <afxx/frame.h>
#endif
#if __has_include(<afxx/bars.h>)
#  include <afxx/bars.h>
#endif
