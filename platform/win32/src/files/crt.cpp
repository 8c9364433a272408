// The C runtime's path helpers, and stdio streams opened by Windows path.
#include "files/fileimpl.h"

#include <win32/crt.h>
#include <win32/fileapi.h>
#include <win32/winerror.h>
#include <win32x/files.h>
#include <win32x/paths.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace win32::detail;

namespace {

// Copies at most size - 1 characters and terminates; nothing for a null destination.
void CopyPart(char* dest, size_t size, const char* from, size_t length)
{
    if (!dest)
        return;
    // size counts the terminator and must be at least 1, because size - 1 is unsigned and would
    // wrap at 0. With size 3 and length 5, two characters are copied and dest[2] ends the string.
    size_t n = length < size - 1 ? length : size - 1;
    std::memcpy(dest, from, n);
    dest[n] = '\0';
}

bool IsSlash(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

// The parts are consecutive ranges of the path, cut after the drive's colon, after the last slash
// and before the last dot of the name. "C:\a\b.tar.gz" gives "C:", "\a\", "b.tar" and ".gz"; a
// part that is absent comes out as an empty string.
WIN32_API void __cdecl _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    if (!path)
        path = "";
    const char* p = path;
    size_t length = std::strlen(path);
    if (length >= 2 && path[1] == ':') {
        CopyPart(drive, _MAX_DRIVE, path, 2);
        p += 2;
    } else {
        CopyPart(drive, _MAX_DRIVE, "", 0);
    }
    const char* end = path + length;
    const char* lastSlash = nullptr;
    for (const char* q = p; q < end; ++q)
        if (IsSlash(*q))
            lastSlash = q;
    const char* name = lastSlash ? lastSlash + 1 : p;
    CopyPart(dir, _MAX_DIR, p, static_cast<size_t>(name - p));
    // Searched from the name on, so a dot in a folder ("a.b\c") does not start an extension.
    const char* dot = nullptr;
    for (const char* q = name; q < end; ++q)
        if (*q == '.')
            dot = q;
    const char* nameEnd = dot ? dot : end;
    CopyPart(fname, _MAX_FNAME, name, static_cast<size_t>(nameEnd - name));
    CopyPart(ext, _MAX_EXT, nameEnd, static_cast<size_t>(end - nameEnd));
}

WIN32_API void __cdecl _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext)
{
    if (!path)
        return;
    // Built apart from the destination, so path may be the same buffer as one of the parts.
    std::string out;
    if (drive && *drive) {
        // Only the first character counts: "C" and "C:" both give "C:".
        out += drive[0];
        out += ':';
    }
    if (dir && *dir) {
        out += dir;
        if (!IsSlash(out.back()))
            out += '\\';
    }
    if (fname)
        out += fname;
    if (ext && *ext) {
        if (ext[0] != '.')
            out += '.';
        out += ext;
    }
    CopyPart(path, _MAX_PATH, out.data(), out.size());
}

WIN32_API FILE* win32_fopen(const char* windowsPath, const char* mode)
{
    std::string path;
    if (!mode || !*mode || !LinuxPathOrFail(windowsPath, path)) {
        errno = ENOENT;
        return nullptr;
    }
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags;
    switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    // No O_TRUNC here: the open itself must not empty a file before the share claim below has been
    // granted.
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); errno = EINVAL; return nullptr;
    }
    if (std::strchr(mode, 'x'))
        flags |= O_EXCL;
    struct stat st;
    // Only a file without a single write bit is refused: 0444 fails, 0644 goes on. When stat
    // fails, as for a file yet to be created, open decides.
    if ((flags & (O_WRONLY | O_RDWR)) && ::stat(path.c_str(), &st) == 0 &&
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);  // read-only, also for a root user
        errno = EACCES;
        return nullptr;
    }
    // Streams share as the C runtime's do (read and write); the share marks need a readable
    // descriptor, so a write-only stream is opened for both where it may.
    int open = flags;
    if ((flags & O_ACCMODE) == O_WRONLY)
        open = (flags & ~O_ACCMODE) | O_RDWR;
    int fd = ::open(path.c_str(), open | O_CLOEXEC, 0600);
    // The added read access may be what was refused, so the open is tried again with just the
    // access asked for.
    if (fd < 0 && open != flags)
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) {
        FailErrnoForPath(errno, path);
        return nullptr;
    }
    // Taken from flags, not from the widened open: "w" claims write access only, "r+" both.
    unsigned access = ((flags & O_ACCMODE) != O_WRONLY ? kAccessRead : 0) | ((flags & O_ACCMODE) != O_RDONLY ? kAccessWrite : 0);
    if (ClaimShare(fd, access, FILE_SHARE_READ | FILE_SHARE_WRITE) == ERROR_SHARING_VIOLATION) {
        ::close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        errno = EACCES;
        return nullptr;
    }
    // "w" empties the file only once no other open forbids it.
    if (mode[0] == 'w' && ::ftruncate(fd, 0) != 0) {
        FailErrno(errno);
        ::close(fd);
        return nullptr;
    }
    std::string streamMode;
    // 'x' has already done its work as O_EXCL, and 't' has no meaning to fdopen: "rt+" becomes
    // "r+".
    for (const char* m = mode; *m; ++m)
        if (*m != 't' && *m != 'x')
            streamMode += *m;
    FILE* f = ::fdopen(fd, streamMode.c_str());
    // The stream owns the descriptor only once fdopen succeeds.
    if (!f)
        ::close(fd);
    return f;
}
