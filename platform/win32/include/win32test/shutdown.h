// Test hooks of the shutdown and privilege functions. Not for product code.
#pragma once

#include <win32/types.h>

#include <string>

namespace win32test {

// 1: the shutdown privilege cannot be assigned (AdjustTokenPrivileges answers
// ERROR_NOT_ALL_ASSIGNED); 0: it can; -1: as machine.ini says.
WIN32_CXXAPI void SetShutdownPrivilegeDenied(int denied);
// ExitWindowsEx fails with this error (0: it does not fail; -1: as machine.ini says).
WIN32_CXXAPI void SetExitWindowsError(long long error);
// Both hooks back to machine.ini, and the process's privilege disabled.
WIN32_CXXAPI void ResetShutdownState();
// The text of <root>/shutdown.log: one line per request ExitWindowsEx recorded.
WIN32_CXXAPI std::string ShutdownLog();

}  // namespace win32test
