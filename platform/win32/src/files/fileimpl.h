// Inside the layer: the object behind a file HANDLE, the share-mode bookkeeping between
// processes, and helpers the file functions share.
#pragma once

#include <win32/types.h>
#include <win32x/handles.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace win32::detail {

// ---- share modes across processes ----
//
// Every open of a file marks, with open-file-description read locks on bytes far beyond any
// real data, which accesses it holds (read, write, delete) and which it denies to others (the
// share bits it left out). The locks vanish with the open file description, also when a process
// dies. A new open conflicts when it denies an access that someone holds, or asks for an access
// that someone denies. Check and mark happen under a per-file gate so two opens cannot both pass.

constexpr unsigned kAccessRead = 1, kAccessWrite = 2, kAccessDelete = 4;

// Checks the file (an open descriptor of it, which must be readable to carry the marks) against
// every other open and, when there is no conflict, marks this open. Returns ERROR_SUCCESS,
// ERROR_SHARING_VIOLATION, or another error when the marks cannot be taken (then the open goes
// on unmarked and the caller ignores it).
DWORD ClaimShare(int fd, unsigned access, unsigned shareMode);

// Whether anyone holds the file open without FILE_SHARE_DELETE: DeleteFile and MoveFile then
// fail. Runs action (the unlink or rename) under the file's gate when there is no conflict, so
// no open slips in between; returns ERROR_SHARING_VIOLATION, or action's result. A path that
// cannot be opened runs the action unchecked (it reports its own error).
DWORD WithDeleteAccess(const std::string& linuxPath, const std::function<DWORD()>& action);

// ---- the file object ----

class FileObject : public KernelObject {
public:
    ~FileObject() override;
    const char* typeName() const override { return "file"; }

    int fd = -1;
    int lockFd = -1;  // a readable descriptor that carries the share marks when fd is write-only
    bool canRead = false;
    bool canWrite = false;
    bool overlapped = false;
    bool noBuffering = false;
    bool deleteOnClose = false;
    char drive = 0;              // drive letter of the Windows path, for injected faults
    std::string linuxPath;
    dev_t dev = 0;
    ino_t ino = 0;
    std::mutex lock;  // synchronous handles do one transfer at a time, as on Windows
};

// What an OVERLAPPED's Internal field holds once a request is done: 0, end of file, or a
// Windows error in a code of the layer's own.
constexpr ULONG_PTR kStatusPending = 0x103;
constexpr ULONG_PTR kStatusEndOfFile = 0xC0000011;
ULONG_PTR StatusFromError(DWORD error);
DWORD ErrorFromStatus(ULONG_PTR status);

// Marks an overlapped request as started (its event reset) and as done (status, count, event set).
void BeginOverlapped(LPOVERLAPPED ov);
void CompleteOverlapped(LPOVERLAPPED ov, DWORD error, DWORD transferred);

// Sector size that unbuffered transfers align to.
constexpr DWORD kSectorSize = 512;

// ---- helpers ----

// The Windows convention for string results: the length without the terminator when it fits,
// else the size the buffer needs (terminator included) and nothing written.
inline DWORD CopyOut(const std::string& s, DWORD size, LPSTR buffer)
{
    if (!buffer || size < s.size() + 1)
        return static_cast<DWORD>(s.size() + 1);
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<DWORD>(s.size());
}

// FILETIME is 100 ns since 1601-01-01 UTC.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
FILETIME ToFileTime(const struct timespec& ts);
struct timespec FromFileTime(const FILETIME& ft);

// Attributes of a file as the layer shows them: directory, read-only (no write bit), else archive.
DWORD AttributesOf(const struct stat& st);
// The attributes of the file at path whose stat is st, with FILE_ATTRIBUTE_REPARSE_POINT for a link.
DWORD AttributesOfPath(const std::string& path, const struct stat& st);
// When the file or folder was made, where the file system knows it; else its last change.
struct timespec CreationTime(int dirfd, const char* path, int fd, const struct stat& st);

// Translates a Windows path, setting the last error on failure.
bool LinuxPathOrFail(LPCSTR windowsPath, std::string& linuxPath);

// Linux file mode without write bits is read-only; giving write back respects the umask.
mode_t ProcessUmask();

}  // namespace win32::detail
