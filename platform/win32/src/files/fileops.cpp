// Files and folders by name: delete, move, copy, folders, attributes, the existence test.
#include "files/fileimpl.h"

#include <win32/fileapi.h>
#include <win32/handleapi.h>
#include <win32/winerror.h>
#include <win32x/faults.h>
#include <win32x/files.h>
#include <win32x/paths.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace win32::detail;

namespace {

bool IsReadOnly(const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// stat that also sees a link whose target is gone (the link itself is then the file).
int StatOrLink(const std::string& path, struct stat& st)
{
    if (::stat(path.c_str(), &st) == 0)
        return 0;
    return ::lstat(path.c_str(), &st);
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL Result(DWORD error)
{
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

std::string ParentOf(const std::string& linuxPath)
{
    size_t slash = linuxPath.find_last_of('/');
    return slash == 0 ? "/" : linuxPath.substr(0, slash);
}

// Copies the contents through the layer's handles, so that share modes and injected faults
// apply as for any writer. A failed copy leaves no partial target behind.
BOOL CopyContents(LPCSTR from, LPCSTR to, bool failIfExists)
{
    HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return FALSE;
    FILETIME written{};
    GetFileTime(in, nullptr, nullptr, &written);
    DWORD attributes = GetFileAttributesA(from);
    HANDLE out = CreateFileA(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        CloseHandle(in);
        return Fail(e);
    }
    std::vector<char> buffer(1 << 20);
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = GetLastError();
            break;
        }
        if (got == 0)
            break;
        if (!WriteFile(out, buffer.data(), got, &put, nullptr)) {
            error = GetLastError();
            break;
        }
    }
    if (error == ERROR_SUCCESS)
        SetFileTime(out, nullptr, nullptr, &written);
    CloseHandle(out);
    CloseHandle(in);
    if (error != ERROR_SUCCESS) {
        DeleteFileA(to);
        return Fail(error);
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(to, FILE_ATTRIBUTE_READONLY);
    return TRUE;
}

// rename that refuses to replace an existing target.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a hard link claims the name atomically, for files.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return -1;
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

}  // namespace

WIN32_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName)
{
    std::string path;
    if (!LinuxPathOrFail(lpFileName, path))
        return FALSE;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return FailErrnoForPath(errno, path);
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st)))
        return Fail(ERROR_ACCESS_DENIED);
    const BOOL ok = Result(WithDeleteAccess(path, [&]() -> DWORD {
        return ::unlink(path.c_str()) == 0 ? ERROR_SUCCESS : WindowsErrorForPath(errno, path);
    }));
    // The last name of a file gives its bytes back to a full disk that returns them.
    std::string full;
    DWORD error;
    if (ok && S_ISREG(st.st_mode) && st.st_nlink == 1 && FullWindowsPath(lpFileName, full, error) && !full.empty() &&
        HasWriteFaults(full[0]))
        ReturnRoom(full[0], static_cast<uint64_t>(st.st_size));
    return ok;
}

WIN32_API BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    std::string from, to, toFull;
    DWORD error;
    if (!LinuxPathOrFail(lpExistingFileName, from))
        return FALSE;
    if (!lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!FullWindowsPath(lpNewFileName, toFull, error) || !ToLinuxPath(toFull, to, error))
        return Fail(error);
    struct stat src;
    if (::lstat(from.c_str(), &src) != 0)
        return FailErrnoForPath(errno, from);
    const bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;

    struct stat dst;
    bool targetExists = ::lstat(to.c_str(), &dst) == 0;
    if (targetExists && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
        // The target names the source itself, perhaps in another case: take the new name's case.
        to = ParentOf(to) + "/" + toFull.substr(toFull.find_last_of('\\') + 1);
        if (to == from)
            return TRUE;
        targetExists = false;
    }
    if (targetExists) {
        if (!replace)
            return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || (!S_ISLNK(dst.st_mode) && IsReadOnly(dst)))
            return Fail(ERROR_ACCESS_DENIED);
        // The replaced file goes away: nobody may hold it without FILE_SHARE_DELETE either.
        DWORD e = WithDeleteAccess(to, [] { return DWORD(ERROR_SUCCESS); });
        if (e != ERROR_SUCCESS)
            return Fail(e);
    }

    // Another drive is another volume on Windows: a file goes there as a copy. Where both drives
    // are one Linux file system a rename would do, but it would take none of the target drive's
    // room, so a drive with injected faults is always copied to.
    std::string fromFull;
    bool otherDrive = FullWindowsPath(lpExistingFileName, fromFull, error) && fromFull.size() > 1 && toFull.size() > 1 &&
                      fromFull[1] == ':' && toFull[1] == ':' &&
                      std::toupper(static_cast<unsigned char>(fromFull[0])) != std::toupper(static_cast<unsigned char>(toFull[0]));
    bool crossDevice = otherDrive && (dwFlags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(src.st_mode) && HasWriteFaults(toFull[0]);
    DWORD result = crossDevice ? DWORD(ERROR_NOT_SAME_DEVICE) : WithDeleteAccess(from, [&]() -> DWORD {
        int r = replace ? ::rename(from.c_str(), to.c_str()) : RenameNoReplace(from, to);
        if (r == 0)
            return ERROR_SUCCESS;
        if (errno == EXDEV) {
            crossDevice = true;
            return ERROR_NOT_SAME_DEVICE;
        }
        if (errno == EEXIST || errno == ENOTEMPTY)
            return ERROR_ALREADY_EXISTS;
        return WindowsErrorForPath(errno, to);
    });
    if (crossDevice && (dwFlags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(src.st_mode)) {
        // Another file system: copy, then remove the source (which must allow its deletion).
        if (!CopyContents(lpExistingFileName, lpNewFileName, !replace))
            return FALSE;
        if (!DeleteFileA(lpExistingFileName)) {
            DWORD e = GetLastError();
            DeleteFileA(lpNewFileName);
            return Fail(e);
        }
        return TRUE;
    }
    return Result(result);
}

WIN32_API BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    // Files move to another drive by copying, as on Windows.
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

WIN32_API BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    if (!lpExistingFileName || !lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    return CopyContents(lpExistingFileName, lpNewFileName, bFailIfExists);
}

WIN32_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
{
    std::string full, path;
    DWORD error;
    if (!lpPathName)
        return Fail(ERROR_PATH_NOT_FOUND);
    if (!FullWindowsPath(lpPathName, full, error))
        return Fail(error);
    // A folder's path leaves room for a 8.3 name inside it: at most MAX_PATH - 12 characters.
    std::string bare = full.size() > 3 && full.back() == '\\' ? full.substr(0, full.size() - 1) : full;
    if (bare.size() > MAX_PATH - 13)
        return Fail(ERROR_FILENAME_EXCED_RANGE);
    if (!ToLinuxPath(full, path, error))
        return Fail(error);
    if (::mkdir(path.c_str(), 0777) != 0)
        return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : WindowsErrorForPath(errno, path));
    return TRUE;
}

WIN32_API BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName)
{
    std::string path;
    if (!LinuxPathOrFail(lpPathName, path))
        return FALSE;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return FailErrnoForPath(errno, path);
    if (!S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    if (::rmdir(path.c_str()) != 0)
        return Fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                    : errno == EBUSY                      ? ERROR_ACCESS_DENIED
                                                          : WindowsErrorForPath(errno, path));
    return TRUE;
}

WIN32_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName)
{
    std::string path;
    if (!LinuxPathOrFail(lpFileName, path))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (StatOrLink(path, st) != 0) {
        FailErrnoForPath(errno, path);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOfPath(path, st);
}

WIN32_API BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation)
{
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string path;
    if (!LinuxPathOrFail(lpFileName, path))
        return FALSE;
    struct stat st;
    if (StatOrLink(path, st) != 0)
        return FailErrnoForPath(errno, path);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    data->dwFileAttributes = AttributesOfPath(path, st);
    data->ftCreationTime = ToFileTime(CreationTime(-1, path.c_str(), -1, st));
    data->ftLastAccessTime = ToFileTime(st.st_atim);
    data->ftLastWriteTime = ToFileTime(st.st_mtim);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

WIN32_API BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    std::string path;
    if (!LinuxPathOrFail(lpFileName, path))
        return FALSE;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FailErrnoForPath(errno, path);
    // Only read-only has a home in a Linux mode: the write bits. Hidden, system, archive and
    // the rest are accepted and not kept. A read-only folder means nothing on Windows either.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    mode_t want;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        want = mode & ~(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (IsReadOnly(st))
        want = mode | S_IWUSR | (((mode & (S_IRGRP | S_IROTH)) >> 1) & ~ProcessUmask());
    else
        want = mode;
    if (want != mode && ::chmod(path.c_str(), want) != 0)
        return FailErrnoForPath(errno, path);
    return TRUE;
}

WIN32_API HFILE WINAPI OpenFile(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuff, UINT uStyle)
{
    const UINT shareBits = 0x70;
    if (!lpReOpenBuff || !lpFileName || !(uStyle & OF_EXIST) || (uStyle & ~(OF_EXIST | shareBits))) {
        // Opening for real through this function is not used by the suite; CreateFile is.
        SetLastError(ERROR_INVALID_PARAMETER);
        if (lpReOpenBuff)
            lpReOpenBuff->nErrCode = ERROR_INVALID_PARAMETER;
        return HFILE_ERROR;
    }
    std::memset(lpReOpenBuff, 0, sizeof *lpReOpenBuff);
    lpReOpenBuff->cBytes = sizeof *lpReOpenBuff;
    lpReOpenBuff->fFixedDisk = 1;
    std::string full;
    DWORD error = ERROR_SUCCESS;
    if (FullWindowsPath(lpFileName, full, error))
        std::snprintf(lpReOpenBuff->szPathName, sizeof lpReOpenBuff->szPathName, "%s", full.c_str());
    // The test looks at the name only: a file that another process holds exclusively still
    // exists, and paths longer than the record's 128 characters are tested all the same.
    DWORD attributes = GetFileAttributesA(lpFileName);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED;
        lpReOpenBuff->nErrCode = static_cast<WORD>(error);
        SetLastError(error);
        return HFILE_ERROR;
    }
    return 1;
}
