/*
 * Keeps the last error code per thread, so threads never overwrite each other's.
 */
#include <win32/winerror.h>

namespace {
thread_local DWORD t_lastError = 0;
}

WIN32_API DWORD WINAPI GetLastError(void)
{
    return t_lastError;
}

WIN32_API void WINAPI SetLastError(DWORD dwErrCode)
{
    t_lastError = dwErrCode;
}
