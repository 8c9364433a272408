// Share modes between all processes of the machine, over open-file-description locks.
#include "files/fileimpl.h"

#include <win32/winerror.h>
#include <win32x/files.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::detail {
namespace {

// The marks lie far past any data a file can hold; the lock bytes do not hinder real I/O
// (the locks are advisory). Byte kMarkBase + i marks access i held, kMarkBase + 3 + i
// access i denied, for i = read, write, delete.
constexpr off_t kMarkBase = 0x7FFFFFFF00000000LL;

int AccessIndex(unsigned bit)
{
    return bit == kAccessRead ? 0 : bit == kAccessWrite ? 1 : 2;
}

struct flock OneByte(short type, off_t offset)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    return fl;
}

bool MarkedByOthers(int fd, off_t offset)
{
    struct flock fl = OneByte(F_WRLCK, offset);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

bool Mark(int fd, off_t offset)
{
    struct flock fl = OneByte(F_RDLCK, offset);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The gate: one byte per file (by device and inode) of a lock file that every process of every
// machine root shares, held with a write lock while an open checks and marks.
int GateFd()
{
    static int fd = [] {
        std::string path = "/tmp/tavik-share-gate-" + std::to_string(::getuid());
        int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        return f;
    }();
    return fd;
}

class Gate {
public:
    Gate(dev_t dev, ino_t ino)
    {
        fd_ = GateFd();
        if (fd_ < 0)
            return;
        uint64_t h = (static_cast<uint64_t>(dev) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(ino);
        h ^= h >> 29;
        offset_ = static_cast<off_t>(h % (1u << 24));
        struct flock fl = OneByte(F_WRLCK, offset_);
        while (::fcntl(fd_, F_OFD_SETLKW, &fl) != 0) {
            if (errno != EINTR) {
                fd_ = -1;
                return;
            }
        }
    }
    ~Gate()
    {
        if (fd_ < 0)
            return;
        struct flock fl = OneByte(F_UNLCK, offset_);
        ::fcntl(fd_, F_OFD_SETLK, &fl);
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

private:
    int fd_ = -1;
    off_t offset_ = 0;
};

}  // namespace

DWORD ClaimShare(int fd, unsigned access, unsigned shareMode)
{
    // An open that neither reads, writes nor deletes takes part in no share check (attributes
    // and times can be read while others hold the file exclusively).
    access &= kAccessRead | kAccessWrite | kAccessDelete;
    if (!access)
        return ERROR_SUCCESS;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return WindowsErrorFromErrno(errno);
    Gate gate(st.st_dev, st.st_ino);
    for (unsigned bit : {kAccessRead, kAccessWrite, kAccessDelete}) {
        int i = AccessIndex(bit);
        if (!(shareMode & bit) && MarkedByOthers(fd, kMarkBase + i))
            return ERROR_SHARING_VIOLATION;  // someone holds what this open denies
        if ((access & bit) && MarkedByOthers(fd, kMarkBase + 3 + i))
            return ERROR_SHARING_VIOLATION;  // someone denies what this open asks for
    }
    for (unsigned bit : {kAccessRead, kAccessWrite, kAccessDelete}) {
        int i = AccessIndex(bit);
        if ((access & bit) && !Mark(fd, kMarkBase + i))
            return ERROR_LOCK_VIOLATION;
        if (!(shareMode & bit) && !Mark(fd, kMarkBase + 3 + i))
            return ERROR_LOCK_VIOLATION;
    }
    return ERROR_SUCCESS;
}

DWORD WithDeleteAccess(const std::string& linuxPath, const std::function<DWORD()>& action)
{
    int fd = ::open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return action();
    struct stat st;
    DWORD result;
    if (::fstat(fd, &st) != 0) {
        result = action();
    } else {
        Gate gate(st.st_dev, st.st_ino);
        result = MarkedByOthers(fd, kMarkBase + 3 + AccessIndex(kAccessDelete)) ? ERROR_SHARING_VIOLATION : action();
    }
    ::close(fd);
    return result;
}

}  // namespace win32::detail
