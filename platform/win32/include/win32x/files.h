// Layer-internal, shared with the other platform layers: the Windows error for a failed POSIX
// call, as the file functions of the layer report them.
#pragma once

#include <win32/types.h>

#include <string>

namespace win32::detail {

// The Windows error code for an errno value. ENOENT gives ERROR_FILE_NOT_FOUND; use
// NotFoundError where the path is known, because Windows tells a missing file from a missing
// folder on the way to it.
WIN32_CXXAPI DWORD WindowsErrorFromErrno(int err);

// The error for a failed call on a Linux path: like WindowsErrorFromErrno, but ENOENT and
// ENOTDIR give ERROR_PATH_NOT_FOUND when the folder that should hold the path is missing.
WIN32_CXXAPI DWORD WindowsErrorForPath(int err, const std::string& linuxPath);

// Sets the last error from errno (or from errno and a path) and returns FALSE, for the usual
// "return FailErrno();" of a BOOL function.
WIN32_CXXAPI BOOL FailErrno(int err);
WIN32_CXXAPI BOOL FailErrnoForPath(int err, const std::string& linuxPath);

}  // namespace win32::detail
