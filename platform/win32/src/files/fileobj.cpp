// File handles: CreateFile and the transfers, pointer and size functions on them.
#include "files/fileimpl.h"
#include "paths/drives.h"

#include <win32/fileapi.h>
#include <win32/ioapi.h>
#include <win32/synchapi.h>
#include <win32/winerror.h>
#include <win32test/files.h>
#include <win32x/faults.h>
#include <win32x/files.h>
#include <win32x/paths.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::detail {

// Opens "\\.\NAME" (devices.cpp).
HANDLE OpenDeviceHandle(const std::string& name, DWORD access, DWORD share, DWORD flags, bool inheritable);
// ReadFile and WriteFile on a device's handle: false when the handle is no device's.
bool DeviceTransfer(HANDLE h, void* buffer, DWORD size, LPDWORD done, LPOVERLAPPED overlapped, bool write, BOOL& result);
// Takes "COM1" or "COM1:"; CreateFileA then keeps only the first four characters, so both forms
// reach OpenDeviceHandle as "COM1".
bool IsSerialPortName(const char* name);
bool IsDeviceObject(const KernelObject* object);

// Runs when the last shared_ptr goes. A function that got its object from FileOrFail therefore
// keeps the descriptors open until it returns, even if the handle is closed meanwhile. CreateFileA
// also relies on it to clean up an open that fails halfway.
FileObject::~FileObject()
{
    // Done while fd is still open: the inode stays allocated that long, so its number cannot have
    // passed to another file and the comparison below holds.
    if (deleteOnClose) {
        // Only when the name still names this file: it may have been moved or replaced.
        struct stat st;
        if (::stat(linuxPath.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino)
            ::unlink(linuxPath.c_str());
    }
    // For a readable open lockFd is the same descriptor as fd, and closing it twice could hit a
    // descriptor that another thread has just been given.
    if (lockFd >= 0 && lockFd != fd)
        ::close(lockFd);
    if (fd >= 0)
        ::close(fd);
}

// ERROR_ACCESS_DENIED (5) becomes 0xE0000005. The top three bits keep such codes apart from 0,
// from kStatusPending and from kStatusEndOfFile, which has bit 29 clear. GetOverlappedResult turns
// the value back with ErrorFromStatus.
ULONG_PTR StatusFromError(DWORD error)
{
    if (error == ERROR_SUCCESS)
        return 0;
    if (error == ERROR_HANDLE_EOF)
        return kStatusEndOfFile;
    return 0xE0000000u | error;
}

DWORD ErrorFromStatus(ULONG_PTR status)
{
    if (status == 0)
        return ERROR_SUCCESS;
    if (status == kStatusEndOfFile)
        return ERROR_HANDLE_EOF;
    if (status == kStatusPending)
        return ERROR_IO_INCOMPLETE;
    // Drops the marker bits that StatusFromError added: 0xE0000005 gives 5 again. Only error codes
    // below 0x10000000 survive the round trip.
    return static_cast<DWORD>(status & 0x0FFFFFFFu);
}

static HANDLE EventOf(LPOVERLAPPED ov)
{
    // The low bit of hEvent is a flag for completion ports, not part of the handle.
    return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(ov->hEvent) & ~uintptr_t(1));
}

// Must come before the transfer, and only after the request has passed its checks: a refused
// request leaves the OVERLAPPED and its event as they were.
void BeginOverlapped(LPOVERLAPPED ov)
{
    ov->Internal = kStatusPending;
    ov->InternalHigh = 0;
    if (ov->hEvent)
        ResetEvent(EventOf(ov));
}

// The event is set last, so a thread that it wakes finds both the count and the status filled in.
void CompleteOverlapped(LPOVERLAPPED ov, DWORD error, DWORD transferred)
{
    ov->InternalHigh = transferred;
    ov->Internal = StatusFromError(error);
    if (ov->hEvent)
        SetEvent(EventOf(ov));
}

namespace {

// Relaxed loads are enough, as no other data is published through this flag.
std::atomic<bool> g_noDirectIo{false};

// open(2), where a test may make O_DIRECT refused as by a file system without it.
int OpenLinux(const std::string& path, int flags, mode_t mode = 0)
{
    if ((flags & O_DIRECT) && g_noDirectIo.load(std::memory_order_relaxed)) {
        // The same error a real file system gives, so CreateFileA takes its ordinary second try
        // without O_DIRECT.
        errno = EINVAL;
        return -1;
    }
    return ::open(path.c_str(), flags, mode);
}

// One write bit for anyone makes the file writable in Windows terms: 0444 is read-only, 0464 is
// not.
bool IsReadOnlyMode(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// O_DIRECT is a request: file systems without it (tmpfs) refuse the open or a transfer with
// EINVAL. The handle then goes on with normal I/O; the Windows alignment rules still apply.
// True when a failed transfer should simply be tried again.
bool RetryTransfer(FileObject& f, int err)
{
    if (err == EINTR)
        return true;
    // On a handle without FILE_FLAG_NO_BUFFERING an EINVAL has nothing to do with O_DIRECT, and
    // trying again would not help.
    if (err != EINVAL || !f.noBuffering)
        return false;
    // Asks the descriptor itself, not noBuffering, which stays set for the alignment checks in
    // Transfer. Once O_DIRECT is off, a second EINVAL ends here as a real error, so the loops in
    // ReadAt and WriteAt cannot spin on it.
    int fl = ::fcntl(f.fd, F_GETFL);
    if (fl < 0 || !(fl & O_DIRECT))
        return false;
    ::fcntl(f.fd, F_SETFL, fl & ~O_DIRECT);
    return true;
}

// Linux answers EBADF when a descriptor is not open for the direction of the transfer, which
// Windows callers know as a denied access and not as a bad handle.
DWORD TransferError(int err)
{
    return err == EBADF ? ERROR_ACCESS_DENIED : WindowsErrorFromErrno(err);
}

// The returned shared_ptr keeps the object alive for the whole call. A null result has the last
// error set: ERROR_INVALID_FUNCTION for a device, which exists but has no file behind it, else
// ERROR_INVALID_HANDLE.
std::shared_ptr<FileObject> FileOrFail(HANDLE h)
{
    std::shared_ptr<KernelObject> object = LookupHandle(h);
    auto file = std::dynamic_pointer_cast<FileObject>(object);
    if (!file)
        SetLastError(object && IsDeviceObject(object.get()) ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
    return file;
}

// A file handle opened for writing, else null with the last error set.
std::shared_ptr<FileObject> WritableFileOrFail(HANDLE h)
{
    std::shared_ptr<FileObject> f = FileOrFail(h);
    // When f is null, FileOrFail has already set the last error, and it must not be replaced.
    if (f && !f->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return f;
}

// Reads or writes up to count bytes at offset; returns the bytes moved and sets error.
DWORD ReadAt(FileObject& f, void* buffer, DWORD count, off_t offset, DWORD& error)
{
    DWORD done = 0;
    error = ERROR_SUCCESS;
    // One pread may move less than asked without being at the end; Linux caps a single call just
    // below 2 GB, while a DWORD count can reach 4 GB. Only 0 bytes means the end.
    while (done < count) {
        // pread leaves the file pointer alone, so overlapped reads can run side by side; Transfer
        // moves the pointer itself for synchronous handles.
        ssize_t n = ::pread(f.fd, static_cast<char*>(buffer) + done, count - done, offset + done);
        if (n < 0) {
            if (RetryTransfer(f, errno))
                continue;
            // Bytes read before the failure still count: the caller gets both done and the error.
            error = TransferError(errno);
            break;
        }
        if (n == 0)
            break;  // end of file: a short count, as Windows gives
        done += static_cast<DWORD>(n);
    }
    return done;
}

// Writes up to count bytes at offset, like ReadAt, but first asks the injected faults of the drive
// how much may pass. A fault can cut the write short: the allowed part is really written, and the
// error is reported with that partial count.
DWORD WriteAt(FileObject& f, const void* buffer, DWORD count, off_t offset, DWORD& error)
{
    error = ERROR_SUCCESS;
    DWORD limit = count;
    DWORD injected = ERROR_SUCCESS;
    off_t sizeBefore = 0;
    // Read once, so that AllowWrite and CountWrite are either both called for this write or both
    // left out.
    bool faults = HasWriteFaults(f.drive);
    WriteAllowance a{count, ERROR_SUCCESS};
    if (faults) {
        struct stat st;
        sizeBefore = ::fstat(f.fd, &st) == 0 ? st.st_size : 0;
        uint64_t end = static_cast<uint64_t>(offset) + count;
        // Only bytes past the present end need room. With a size of 1000, 300 bytes at 900 end at
        // 1200 and grow the file by 200. 100 bytes at 5000 count as 100, since the hole before
        // them is left out; a write inside the file counts as 0.
        uint64_t growth = end > static_cast<uint64_t>(sizeBefore) ? end - std::max<uint64_t>(sizeBefore, offset) : 0;
        a = AllowWrite(f.drive, count, growth);
        if (a.error != ERROR_SUCCESS) {
            // An allowance of 1300 bytes becomes 1024 on an unbuffered handle, two whole sectors.
            limit = static_cast<DWORD>(a.bytes);
            if (f.noBuffering)
                limit -= limit % kSectorSize;  // an unbuffered short write still ends on a sector
            injected = a.error;
        }
    }
    DWORD done = 0;
    while (done < limit) {
        ssize_t n = ::pwrite(f.fd, static_cast<const char*>(buffer) + done, limit - done, offset + done);
        if (n < 0) {
            if (RetryTransfer(f, errno))
                continue;
            error = TransferError(errno);
            break;
        }
        done += static_cast<DWORD>(n);
    }
    if (faults) {
        // Growth is worked out again from the bytes that really went out, as the write may have
        // stopped early. In the example above, 150 bytes written at 900 end at 1050 and grew the
        // file by 50.
        uint64_t end = static_cast<uint64_t>(offset) + done;
        uint64_t from = std::max<uint64_t>(sizeBefore, offset);
        CountWrite(f.drive, a, done, end > from ? end - from : 0);
    }
    // A real error from pwrite wins over the injected one, and a write that moved everything
    // reports no error at all.
    if (error == ERROR_SUCCESS && done < count)
        error = injected;
    return done;
}

// Common path of ReadFile and WriteFile for files. It checks the request, settles the offset,
// moves the data before returning, also for overlapped handles, and then reports the result
// through the OVERLAPPED, the count and the last error.
BOOL Transfer(HANDLE hFile, void* buffer, DWORD count, LPDWORD transferred, LPOVERLAPPED ov, bool write)
{
    // Cleared before any check, so a caller that ignores a failure does not see an old count.
    if (transferred)
        *transferred = 0;
    std::shared_ptr<FileObject> f = FileOrFail(hFile);
    if (!f)
        return FALSE;
    // The caller needs some place to get the count from, an overlapped handle has no file pointer
    // to fall back on, and a null buffer is accepted only for zero bytes.
    if ((!ov && !transferred) || (f->overlapped && !ov) || (!buffer && count)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (write ? !f->canWrite : !f->canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Held until return on a synchronous handle, because reading the pointer, moving the data and
    // advancing the pointer must be one step; otherwise two threads could transfer at the same
    // offset. Overlapped handles bring their own offsets and skip it.
    std::unique_lock<std::mutex> serial(f->lock, std::defer_lock);
    if (!f->overlapped)
        serial.lock();
    // OffsetHigh 1 with Offset 0x10 gives 0x100000010. With the top bit of OffsetHigh set the
    // value turns negative and is refused below, as is a pointer that lseek cannot read.
    off_t offset = ov ? static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset)
                      : ::lseek(f->fd, 0, SEEK_CUR);
    if (offset < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Unbuffered transfers: buffer, offset and length all whole sectors, as Windows demands.
    if (f->noBuffering && (reinterpret_cast<uintptr_t>(buffer) % kSectorSize || offset % kSectorSize || count % kSectorSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // From here on the request counts as issued, so each path below must reach CompleteOverlapped
    // or the status would stay pending.
    if (ov)
        BeginOverlapped(ov);
    DWORD error;
    DWORD done = write ? WriteAt(*f, buffer, count, offset, error) : ReadAt(*f, buffer, count, offset, error);
    // Also moves the pointer when a synchronous handle was given an OVERLAPPED: it ends behind the
    // bytes transferred, at offset + done, even after an error.
    if (!f->overlapped)
        ::lseek(f->fd, offset + done, SEEK_SET);
    // A read with an OVERLAPPED that starts at or past the end reports the end as an error.
    if (!write && ov && error == ERROR_SUCCESS && done == 0 && count > 0)
        error = ERROR_HANDLE_EOF;
    if (ov)
        CompleteOverlapped(ov, error, done);
    // The count is stored for failures too, so a caller can see how much of a cut-off write
    // reached the file.
    if (transferred)
        *transferred = done;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// Moves the file pointer and gives the new position in result, which is set only on success. The
// caller must hold f.lock, since FILE_CURRENT reads the pointer and sets it in two steps.
bool Seek(FileObject& f, int64_t distance, DWORD method, int64_t& result)
{
    off_t base;
    switch (method) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = ::lseek(f.fd, 0, SEEK_CUR); break;
    case FILE_END: {
        struct stat st;
        base = ::fstat(f.fd, &st) == 0 ? st.st_size : -1;
        break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
    }
    // Reached with errno still from the failed lseek or fstat above.
    if (base < 0) {
        FailErrno(errno);
        return false;
    }
    // In a file of 100 bytes, FILE_END with -150 gives -50 and ERROR_NEGATIVE_SEEK. A target past
    // the end is fine: the file does not grow until something is written there or SetEndOfFile is
    // called.
    int64_t target = static_cast<int64_t>(base) + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (::lseek(f.fd, target, SEEK_SET) < 0) {
        FailErrno(errno);
        return false;
    }
    result = target;
    return true;
}

}  // namespace

bool LinuxPathOrFail(LPCSTR windowsPath, std::string& linuxPath)
{
    if (!windowsPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    DWORD error;
    if (!ToLinuxPath(windowsPath, linuxPath, error)) {
        SetLastError(error);
        return false;
    }
    return true;
}

}  // namespace win32::detail

// Affects opens made after the call; a handle that already has O_DIRECT keeps it.
void win32test::SimulateNoDirectIo(bool on)
{
    win32::detail::g_noDirectIo.store(on);
}

using namespace win32::detail;

// Device names go to OpenDeviceHandle. For files the order matters: open without changing the
// contents, build the FileObject, claim the share marks, and only then truncate and hand out a
// handle.
WIN32_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                                    DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    bool inheritable = lpSecurityAttributes && lpSecurityAttributes->bInheritHandle;
    // Skips the four characters of "\\.\" and passes on just the name.
    if (lpFileName && IsDevicePath(lpFileName))
        return OpenDeviceHandle(lpFileName + 4, dwDesiredAccess, dwShareMode, dwFlagsAndAttributes, inheritable);
    // "COM1" and "COM1:" name the port as "\\.\COM1" does, wherever the current folder is.
    if (lpFileName && IsSerialPortName(lpFileName)) {
        std::string port(lpFileName, 4);
        return OpenDeviceHandle(port, dwDesiredAccess, dwShareMode, dwFlagsAndAttributes, inheritable);
    }

    const DWORD disposition = dwCreationDisposition;
    const bool wantRead = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    const bool wantWrite = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    // Has no counterpart in the open flags; it only goes into the share marks, where it conflicts
    // with opens that left out FILE_SHARE_DELETE.
    const bool wantDelete = dwDesiredAccess & (DELETE | GENERIC_ALL);
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING || (disposition == TRUNCATE_EXISTING && !wantWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string full, path;
    DWORD error;
    if (!lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The full Windows path is kept beside the Linux one because its first character is the drive
    // letter that the fault checks use.
    if (!FullWindowsPath(lpFileName, full, error) || !ToLinuxPath(full, path, error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }

    const bool noBuffering = dwFlagsAndAttributes & FILE_FLAG_NO_BUFFERING;
    int accessFlags = wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY;
    // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
    // terminal opened by path from becoming the controlling one.
    int extra = O_CLOEXEC | O_NOCTTY;
    if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
        extra |= O_DSYNC;
    // A new file is its user's own data (captured frames, settings): closed to other users.
    const mode_t createMode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0400 : 0600;

    int fd = -1;
    bool existed = false;
    bool isDirectory = false;
    // Another process may create or remove the file between the look and the open: look again.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            existed = true;
            isDirectory = S_ISDIR(st.st_mode);
            if (disposition == CREATE_NEW) {
                SetLastError(ERROR_FILE_EXISTS);
                return INVALID_HANDLE_VALUE;
            }
            if (isDirectory) {
                // A folder opens only for its attributes and times, and only when asked so.
                if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || wantWrite || disposition == CREATE_ALWAYS ||
                    disposition == TRUNCATE_EXISTING) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return INVALID_HANDLE_VALUE;
                }
                fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | extra);
                // ENOENT means the folder vanished after the stat, and the next round decides
                // afresh; other errors are final.
                if (fd < 0 && errno != ENOENT)
                    break;
                continue;
            }
            // Read-only files are refused for writing and replacing, also for a root user.
            if (IsReadOnlyMode(st.st_mode) && (wantWrite || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            fd = OpenLinux(path, accessFlags | extra | (noBuffering ? O_DIRECT : 0));
            // The file system has no O_DIRECT: open normally. f->noBuffering stays set, so callers
            // still have to keep to whole sectors.
            if (fd < 0 && noBuffering && errno == EINVAL)
                fd = OpenLinux(path, accessFlags | extra);
            if (fd < 0 && errno != ENOENT)
                break;
        } else {
            if (errno != ENOENT || disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
                SetLastError(WindowsErrorForPath(errno, path));
                return INVALID_HANDLE_VALUE;
            }
            // An earlier round may have seen a file that has gone since; left true, the new file
            // would be reported as ERROR_ALREADY_EXISTS.
            existed = false;
            // O_EXCL makes the open fail with EEXIST if someone else created the file after the
            // stat. The next round then treats it as existing, with the CREATE_NEW and read-only
            // checks applied.
            int flags = accessFlags | extra | O_CREAT | O_EXCL;
            fd = OpenLinux(path, flags | (noBuffering ? O_DIRECT : 0), createMode);
            if (fd < 0 && noBuffering && errno == EINVAL)
                fd = OpenLinux(path, flags, createMode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    // Also reached when all eight rounds lost the race; errno is then the ENOENT or EEXIST of the
    // last open.
    if (fd < 0) {
        SetLastError(WindowsErrorForPath(errno, path));
        return INVALID_HANDLE_VALUE;
    }

    // From here the object owns the descriptor, so the early returns below close it through the
    // destructor.
    auto f = std::make_shared<FileObject>();
    f->fd = fd;
    f->canRead = wantRead;
    f->canWrite = wantWrite;
    f->overlapped = dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED;
    f->noBuffering = noBuffering;
    f->deleteOnClose = dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
    f->drive = full[0];
    f->linuxPath = path;
    struct stat st;
    // The identity of the opened file, not of the name; the destructor compares it before it
    // deletes anything.
    if (::fstat(fd, &st) == 0) {
        f->dev = st.st_dev;
        f->ino = st.st_ino;
    }

    // The share marks need a readable descriptor; a write-only open gets a second one.
    f->lockFd = fd;
    // Opening through /proc/self/fd reaches the same file even if its name has been moved or
    // replaced since. If that fails, lockFd is -1 and the open goes on without marks.
    if (accessFlags == O_WRONLY)
        f->lockFd = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (f->lockFd >= 0) {
        unsigned access = (wantRead ? kAccessRead : 0) | (wantWrite ? kAccessWrite : 0) | (wantDelete ? kAccessDelete : 0);
        if (ClaimShare(f->lockFd, access, dwShareMode) == ERROR_SHARING_VIOLATION) {
            // The refused open must not delete a file that others are using when f is destroyed on
            // return.
            f->deleteOnClose = false;
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }

    // Replacing comes after the share check: a file others hold must not lose its contents.
    if (existed && !isDirectory && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
        if (::ftruncate(fd, 0) != 0) {
            FailErrno(errno);
            return INVALID_HANDLE_VALUE;
        }
        // A newly created file got its mode from createMode; this is for one that was replaced.
        // 0100644 becomes 0444: the write bits go, and the mask drops the file type. The open
        // descriptor stays writable.
        if (disposition == CREATE_ALWAYS && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY))
            ::fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
    }
    // Only hints to the page cache, so their results are ignored; with both flags set, sequential
    // wins.
    if (dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (dwFlagsAndAttributes & FILE_FLAG_RANDOM_ACCESS)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);

    HANDLE h = AllocHandle(f, inheritable);
    // The last error carries news on success too: it is how callers learn whether CREATE_ALWAYS or
    // OPEN_ALWAYS found a file or made one.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

WIN32_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                               LPOVERLAPPED lpOverlapped)
{
    BOOL result = FALSE;
    if (DeviceTransfer(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped, false, result))
        return result;
    return Transfer(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped, false);
}

// The const_cast only serves the signatures shared with reading; for files, WriteAt takes the
// buffer as const again.
WIN32_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped)
{
    BOOL result = FALSE;
    if (DeviceTransfer(hFile, const_cast<void*>(lpBuffer), nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped,
                       true, result))
        return result;
    return Transfer(hFile, const_cast<void*>(lpBuffer), nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped, true);
}

WIN32_API BOOL WINAPI GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                                          BOOL bWait)
{
    if (!lpOverlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Requests complete before ReadFile, WriteFile or DeviceIoControl return, so a pending
    // status means no request was issued with this OVERLAPPED: nothing to wait for.
    if (lpOverlapped->Internal == kStatusPending) {
        SetLastError(ERROR_IO_INCOMPLETE);
        return FALSE;
    }
    // Stored before the error check, so a failed request still tells how many bytes it moved.
    if (lpNumberOfBytesTransferred)
        *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
    DWORD error = ErrorFromStatus(lpOverlapped->Internal);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

// With a high part, the two halves form one signed 64-bit distance: high -1 and low 0xFFFFFFF0
// mean -16. The low half is cast to unsigned first, or its sign would spread over the high half.
WIN32_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    std::shared_ptr<FileObject> f = FileOrFail(hFile);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value.
    int64_t distance = lpDistanceToMoveHigh
                           ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                                  static_cast<uint32_t>(lDistanceToMove))
                           : static_cast<int64_t>(lDistanceToMove);
    std::lock_guard<std::mutex> serial(f->lock);
    int64_t result;
    if (!lpDistanceToMoveHigh) {
        // The result must fit the 32 bits the caller can see.
        off_t before = ::lseek(f->fd, 0, SEEK_CUR);
        if (!Seek(*f, distance, dwMoveMethod, result))
            return INVALID_SET_FILE_POINTER;
        // Seek has already moved the pointer by now, so it is put back: a failed call must leave
        // the position unchanged.
        if (result > 0xFFFFFFFFll) {
            ::lseek(f->fd, before, SEEK_SET);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
    } else {
        if (!Seek(*f, distance, dwMoveMethod, result))
            return INVALID_SET_FILE_POINTER;
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(result) >> 32);
    }
    // A position whose low part is 0xFFFFFFFF looks like the failure value: callers tell them
    // apart by the last error.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(result);
}

WIN32_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                       DWORD dwMoveMethod)
{
    std::shared_ptr<FileObject> f = FileOrFail(hFile);
    if (!f)
        return FALSE;
    std::lock_guard<std::mutex> serial(f->lock);
    int64_t result;
    if (!Seek(*f, liDistanceToMove.QuadPart, dwMoveMethod, result))
        return FALSE;
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = result;
    return TRUE;
}

// Cuts or extends the file to the current pointer. With injected faults on the drive, growth is
// approved first and counted afterwards, and shrinking gives room back.
WIN32_API BOOL WINAPI SetEndOfFile(HANDLE hFile)
{
    std::shared_ptr<FileObject> f = WritableFileOrFail(hFile);
    if (!f)
        return FALSE;
    std::lock_guard<std::mutex> serial(f->lock);
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0)
        return FailErrno(errno);
    // A file that grows needs the room on its drive, all of it or nothing.
    WriteAllowance a{0, ERROR_SUCCESS};
    uint64_t growth = 0;
    struct stat st;
    if (HasWriteFaults(f->drive) && ::fstat(f->fd, &st) == 0 && pos > st.st_size) {
        // A file of 1000 bytes with the pointer at 5000 asks for 4000. If that is refused, the
        // file keeps its size.
        growth = static_cast<uint64_t>(pos - st.st_size);
        a = AllowWrite(f->drive, growth, growth, false);
        if (a.error != ERROR_SUCCESS) {
            CountWrite(f->drive, a, 0, 0);
            SetLastError(a.error);
            return FALSE;
        }
    }
    const bool faults = HasWriteFaults(f->drive);
    // The old size must be read before ftruncate changes it. If it cannot be read, setting it to
    // pos makes the shrink below come out as zero.
    if (faults && growth == 0 && ::fstat(f->fd, &st) != 0)
        st.st_size = pos;
    if (::ftruncate(f->fd, pos) != 0) {
        // Saved at once, as CountWrite may change errno.
        int err = errno;
        CountWrite(f->drive, a, 0, 0);
        return FailErrno(err);
    }
    CountWrite(f->drive, a, growth, growth);
    // Shrinking from 5000 to 2000 bytes returns 3000 to the drive.
    if (faults && growth == 0 && pos < st.st_size)
        ReturnRoom(f->drive, static_cast<uint64_t>(st.st_size - pos));
    return TRUE;
}

WIN32_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    std::shared_ptr<FileObject> f = FileOrFail(hFile);
    if (!f)
        return FALSE;
    if (!lpFileSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    if (::fstat(f->fd, &st) != 0)
        return FailErrno(errno);
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

// Without lpFileSizeHigh the upper half is dropped: a file of 0x100000010 bytes then reports 0x10.
WIN32_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
    SetLastError(NO_ERROR);  // 0xFFFFFFFF is also a valid low part
    return static_cast<DWORD>(size.QuadPart);
}

// Needs a handle opened for writing; a read-only one gets ERROR_ACCESS_DENIED from
// WritableFileOrFail.
WIN32_API BOOL WINAPI FlushFileBuffers(HANDLE hFile)
{
    std::shared_ptr<FileObject> f = WritableFileOrFail(hFile);
    if (!f)
        return FALSE;
    if (::fsync(f->fd) != 0)
        return FailErrno(errno);
    return TRUE;
}

WIN32_API BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                                  LPFILETIME lpLastWriteTime)
{
    std::shared_ptr<FileObject> f = FileOrFail(hFile);
    if (!f)
        return FALSE;
    struct stat st;
    if (::fstat(f->fd, &st) != 0)
        return FailErrno(errno);
    // There is no path at hand, so CreationTime gets -1 and null for the folder and name and works
    // from the descriptor.
    if (lpCreationTime)
        *lpCreationTime = ToFileTime(CreationTime(-1, nullptr, f->fd, st));
    if (lpLastAccessTime)
        *lpLastAccessTime = ToFileTime(st.st_atim);
    if (lpLastWriteTime)
        *lpLastWriteTime = ToFileTime(st.st_mtim);
    return TRUE;
}

WIN32_API BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation)
{
    std::shared_ptr<FileObject> f = FileOrFail(hFile);
    if (!f)
        return FALSE;
    if (!lpFileInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    if (::fstat(f->fd, &st) != 0)
        return FailErrno(errno);
    BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
    info.dwFileAttributes = AttributesOf(st);
    info.ftCreationTime = ToFileTime(CreationTime(-1, nullptr, f->fd, st));
    info.ftLastAccessTime = ToFileTime(st.st_atim);
    info.ftLastWriteTime = ToFileTime(st.st_mtim);
    // The device names the volume and the inode the file on it.
    const uint64_t dev = static_cast<uint64_t>(st.st_dev), ino = static_cast<uint64_t>(st.st_ino);
    // Folds the 64-bit device number into 32 bits, so both halves affect the serial number.
    info.dwVolumeSerialNumber = static_cast<DWORD>(dev ^ (dev >> 32));
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size);
    info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    // Together with the volume serial number, the index halves let callers tell whether two
    // handles name the same file.
    info.nFileIndexHigh = static_cast<DWORD>(ino >> 32);
    info.nFileIndexLow = static_cast<DWORD>(ino);
    return TRUE;
}

WIN32_API BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                                  const FILETIME* lpLastWriteTime)
{
    std::shared_ptr<FileObject> f = FileOrFail(hFile);
    if (!f)
        return FALSE;
    // Linux keeps no settable creation time; a null or all-ones time leaves a time as it is.
    auto pick = [](const FILETIME* ft) {
        struct timespec ts {};
        // UTIME_OMIT tells futimens to leave that time alone; it stands unless a usable time
        // replaces it below. A time of zero in both halves is treated as not given, like null.
        ts.tv_nsec = UTIME_OMIT;
        if (ft && !(ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF) &&
            (ft->dwLowDateTime || ft->dwHighDateTime))
            ts = FromFileTime(*ft);
        return ts;
    };
    // futimens expects the access time first, then the write time.
    struct timespec times[2] = {pick(lpLastAccessTime), pick(lpLastWriteTime)};
    if (::futimens(f->fd, times) != 0)
        return FailErrno(errno);
    return TRUE;
}
