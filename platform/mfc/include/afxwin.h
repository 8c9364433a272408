// The application framework: command targets, threads and the application object
// (afxx/cmdtarget.h), then the window half of the class library (afxgui.h). Product code
// includes <afxwin.h> for both.
#pragma once

#include <afxx/cmdtarget.h>
#include <afxgui.h>
