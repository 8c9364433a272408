// The driver's callback window and synchronised recording as the export tests answer them.
#include "export_fixture.h"

#include <kvtx32.h>

namespace exporttest {
HWND g_callbackWindow = nullptr;
BOOL g_syncRec = FALSE;
}  // namespace exporttest

extern "C" {
HWND WINAPI GetCallbackWindowHandle(void) { return exporttest::g_callbackWindow; }
BOOL WINAPI SetCallbackWindowHandle(HWND window)
{
    exporttest::g_callbackWindow = window;
    return TRUE;
}
BOOL WINAPI KvtIsSyncRec(void) { return exporttest::g_syncRec; }
}
