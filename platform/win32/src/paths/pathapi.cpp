// The path functions of the API: current directory and full path names.
#include "files/fileimpl.h"
#include "paths/drives.h"

#include <win32/fileapi.h>
#include <win32/winerror.h>
#include <win32x/files.h>
#include <win32x/paths.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace win32::detail;

WIN32_API DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    return CopyOut(CurrentWindowsDirectory(), nBufferLength, lpBuffer);
}

WIN32_API BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName)
{
    if (!lpPathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string full, linuxPath;
    DWORD error;
    if (!FullWindowsPath(lpPathName, full, error) || !ToLinuxPath(full, linuxPath, error)) {
        SetLastError(error);
        return FALSE;
    }
    struct stat st;
    if (::stat(linuxPath.c_str(), &st) != 0)
        return FailErrnoForPath(errno, linuxPath);
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // The Linux working directory follows, so that programs this one starts begin there too.
    if (::chdir(linuxPath.c_str()) != 0)
        return FailErrnoForPath(errno, linuxPath);
    if (full.size() > 3 && full.back() == '\\')
        full.pop_back();
    SetCurrentWindowsDirectory(full);
    return TRUE;
}

WIN32_API DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string full;
    DWORD error;
    if (!FullWindowsPath(lpFileName, full, error)) {
        SetLastError(error);
        return 0;
    }
    DWORD n = CopyOut(full, nBufferLength, lpBuffer);
    if (lpFilePart && n == full.size()) {
        // The name after the last separator; none when the path ends with one.
        size_t slash = full.find_last_of('\\');
        *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
    }
    return n;
}
