// The machine's folders and drives: Windows, System32 and Temp folders, temporary names,
// the drive list, drive types and free space.
#include "files/fileimpl.h"
#include "paths/drives.h"

#include <win32/fileapi.h>
#include <win32/handleapi.h>
#include <win32/winerror.h>
#include <win32x/faults.h>
#include <win32x/files.h>
#include <win32x/machine.h>
#include <win32x/paths.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include <sys/stat.h>
#include <sys/statvfs.h>

using namespace win32::detail;

namespace {

// The drive letter a root or path names ("C:\", "c:", "C:\Windows"), the current drive for
// null, 0 for anything else (network paths included).
char DriveOfRoot(LPCSTR root)
{
    std::string s = root ? root : CurrentWindowsDirectory();
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0])))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return 0;
}

// Free and total bytes of the folder a path names (its drive's root when it is a root), with
// an injected full disk taken into account.
bool SpaceOf(LPCSTR path, uint64_t& freeBytes, uint64_t& totalBytes)
{
    std::string folder;
    std::string full;
    DWORD error;
    if (!FullWindowsPath(path ? path : CurrentWindowsDirectory(), full, error) || !ToLinuxPath(full, folder, error)) {
        SetLastError(error);
        return false;
    }
    struct statvfs vfs;
    if (::statvfs(folder.c_str(), &vfs) != 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : WindowsErrorFromErrno(errno));
        return false;
    }
    freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    // A drive given a fixed room (the machine's settings, a test's hook) reports that room, as a
    // drive of that size would, whatever the folder under it has: what the drive offers then does
    // not depend on the host's disk.
    if (std::optional<uint64_t> injected = InjectedFreeBytes(full[0])) {
        freeBytes = *injected;
        totalBytes = std::max(totalBytes, freeBytes);
    }
    return true;
}

}  // namespace

WIN32_API UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize)
{
    return CopyOut("C:\\Windows", uSize, lpBuffer);
}

WIN32_API UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize)
{
    return CopyOut("C:\\Windows\\System32", uSize, lpBuffer);
}

WIN32_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
    // The machine's own temporary folder, with the trailing backslash Windows gives.
    std::string linuxPath = MachineRoot() + "/drive_c/Windows/Temp";
    ::mkdir(linuxPath.c_str(), 0700);
    return CopyOut("C:\\Windows\\Temp\\", nBufferLength, lpBuffer);
}

WIN32_API UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder(*lpPathName ? lpPathName : ".");
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
    auto nameFor = [&](UINT n) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%X.TMP", n & 0xFFFF);
        return folder + prefix + tail;
    };
    if (uUnique != 0) {
        // A given number: only the name is made, no file.
        std::string name = nameFor(uUnique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique & 0xFFFF;
    }
    std::string linuxFolder;
    DWORD error;
    struct stat st;
    if (!ToLinuxPath(folder, linuxFolder, error) || ::stat(linuxFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // Numbers start from the clock and count up past names that are taken, creating the file
    // so that the name is this caller's.
    UINT start = static_cast<UINT>(::time(nullptr) ^ (::clock() << 4)) & 0xFFFF;
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT n = (start + i) & 0xFFFF;
        if (n == 0)
            continue;
        std::string name = nameFor(n);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            return n;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

WIN32_API DWORD WINAPI GetLogicalDrives(void)
{
    return MappedDriveMask();
}

WIN32_API UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName)
{
    if (lpRootPathName && std::strlen(lpRootPathName) >= 2 && (lpRootPathName[0] == '\\' || lpRootPathName[0] == '/') &&
        (lpRootPathName[1] == '\\' || lpRootPathName[1] == '/'))
        return DRIVE_NO_ROOT_DIR;  // no network shares here
    char drive = DriveOfRoot(lpRootPathName);
    if (!drive)
        return DRIVE_UNKNOWN;
    std::string folder = DriveFolder(drive);
    struct stat st;
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return DRIVE_NO_ROOT_DIR;
    return DRIVE_FIXED;
}

WIN32_API BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                          PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes)
{
    uint64_t freeBytes, totalBytes;
    if (!SpaceOf(lpDirectoryName, freeBytes, totalBytes))
        return FALSE;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = freeBytes;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = totalBytes;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = freeBytes;
    return TRUE;
}

WIN32_API BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                        LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters)
{
    uint64_t freeBytes, totalBytes;
    if (!SpaceOf(lpRootPathName, freeBytes, totalBytes))
        return FALSE;
    // 4 KB clusters of 512-byte sectors; counts that do not fit 32 bits are capped.
    const uint64_t cluster = 8 * kSectorSize;
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = 8;
    if (lpBytesPerSector)
        *lpBytesPerSector = kSectorSize;
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = static_cast<DWORD>(std::min<uint64_t>(freeBytes / cluster, 0xFFFFFFFFu));
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters = static_cast<DWORD>(std::min<uint64_t>(totalBytes / cluster, 0xFFFFFFFFu));
    return TRUE;
}
