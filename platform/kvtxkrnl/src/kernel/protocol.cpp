#include "protocol.h"

#include <kvtxkrnl/kvtxkrnl.h>

#include <win32x/process.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace kvtxkrnl::wire {
namespace {

// The room of a socket address for a path, its terminating NUL included.
constexpr size_t kAddressRoom = sizeof(sockaddr_un::sun_path);
constexpr std::string_view kSocketName = "/socket";

// A root whose socket does not fit under it gets a folder elsewhere named from its path, the
// same in every process.
uint64_t Fnv1a(const std::string& s)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

bool Fits(const std::string& folder) { return folder.size() + kSocketName.size() < kAddressRoom; }

bool IsFolder(const char* path)
{
    struct stat st;
    return path && *path == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Why folder is not a folder of uid's closed to everybody else; empty when it is. missing tells
// a folder that is not there (no reason then).
std::string NotPrivate(const std::string& folder, uid_t uid, bool& missing)
{
    missing = false;
    struct stat st;
    if (::lstat(folder.c_str(), &st) < 0) {
        missing = errno == ENOENT;
        return missing ? std::string() : folder + ": " + std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode))
        return folder + " is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return folder + " is not a folder";
    if (st.st_uid != uid)
        return folder + " belongs to user " + std::to_string(st.st_uid);
    if (st.st_mode & 077) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return folder + " is open to other users (mode " + mode + ")";
    }
    return {};
}

socklen_t Address(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, kAddressRoom));
    address.sun_path[kAddressRoom - 1] = 0;
    return socklen_t(offsetof(sockaddr_un, sun_path) + std::strlen(address.sun_path) + 1);
}

}  // namespace

std::string BoardIniPath(const std::string& root) { return root + "/board.ini"; }
std::string LogPath(const std::string& root) { return root + "/kvtxkrnld.log"; }
std::string PidPath(const std::string& root) { return root + "/kvtxkrnld.pid"; }
std::string StartLockPath(const std::string& root) { return root + "/kvtxkrnld.lock"; }

std::string SocketFolder(const std::string& root)
{
    std::string own = root + "/kvtxkrnld.run";
    if (Fits(own))
        return own;
    char name[64];
    std::snprintf(name, sizeof name, "tavik-kvtxkrnld-%u-%016llx", unsigned(::geteuid()),
                  static_cast<unsigned long long>(Fnv1a(root)));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime)) {
        std::string folder = std::string(runtime) + "/" + name;
        if (Fits(folder))
            return folder;
    }
    return std::string("/tmp/") + name;
}

std::string SocketPath(const std::string& root) { return SocketFolder(root) + std::string(kSocketName); }

int Listen(const std::string& root, std::string& why)
{
    const std::string folder = SocketFolder(root);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700);  // whatever the umask
    } else if (errno != EEXIST) {
        why = "cannot make " + folder + ": " + std::strerror(errno);
        return -1;
    }
    bool missing = false;
    why = NotPrivate(folder, ::geteuid(), missing);
    if (missing)
        why = folder + " went away";
    if (!why.empty())
        return -1;
    const std::string path = folder + std::string(kSocketName);
    sockaddr_un address;
    socklen_t length = Address(path, address);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("cannot make a socket: ") + std::strerror(errno);
        return -1;
    }
    // Only the daemon that holds the pid lock gets here, so a socket file left behind is stale.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) < 0 || ::listen(fd, 64) < 0) {
        int e = errno;
        why = "cannot listen on " + path + ": " + std::strerror(e);
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

int Connect(const std::string& root, std::string* refusal)
{
    const std::string folder = SocketFolder(root);
    bool missing = false;
    std::string why = NotPrivate(folder, ::geteuid(), missing);
    if (missing) {
        errno = ENOENT;
        return -1;
    }
    if (!why.empty()) {
        if (refusal)
            *refusal = "the socket folder " + why + "; not used";
        errno = EACCES;
        return -1;
    }
    sockaddr_un address;
    socklen_t length = Address(folder + std::string(kSocketName), address);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int r;
    while ((r = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length)) < 0 && errno == EINTR) {
    }
    if (r < 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    // Only a daemon of this user is told anything.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) < 0 || peer.uid != ::geteuid()) {
        if (refusal)
            *refusal = "the socket in " + folder + " is served by user " + std::to_string(peer.uid) + "; not used";
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

std::string RefusalText(uint32_t value)
{
    switch (Refusal(value)) {
    case Refusal::OtherUser:
        return "kvtxkrnld serves only the user it runs as";
    case Refusal::Busy:
        return "kvtxkrnld is at its limit of open files";
    }
    return "kvtxkrnld refused the connection";
}

std::string StartFailure(const std::string& root, uint32_t pid)
{
    int fd = ::open(PidPath(root).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    char text[4096];
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    if (n <= 0)
        return {};
    std::string_view all(text, size_t(n));
    unsigned got = 0;
    if (std::sscanf(text, "%u", &got) != 1 || got != pid)
        return {};
    constexpr std::string_view kFailed = "\nfailed: ";
    size_t at = all.find(kFailed);
    if (at == std::string_view::npos)
        return {};
    std::string_view why = all.substr(at + kFailed.size());
    return std::string(why.substr(0, why.find('\n')));
}

bool Send(int fd, const void* data, size_t size, const int* fds, unsigned nfds)
{
    iovec iov{const_cast<void*>(data), size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    if (nfds) {
        if (nfds > 8)
            return false;
        msg.msg_control = control;
        msg.msg_controllen = CMSG_SPACE(sizeof(int) * nfds);
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * nfds);
        std::memcpy(CMSG_DATA(c), fds, sizeof(int) * nfds);
    }
    ssize_t r;
    while ((r = ::sendmsg(fd, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return r == ssize_t(size);
}

long Receive(int fd, void* data, size_t size, int timeoutMs, int* fds, unsigned nfds)
{
    for (unsigned i = 0; i < nfds; ++i)
        fds[i] = -1;
    if (timeoutMs >= 0) {
        pollfd p{fd, POLLIN, 0};
        int r;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
            r = ::poll(&p, 1, left < 0 ? 0 : left);
            if (r >= 0 || errno != EINTR)
                break;
        }
        if (r == 0) {
            errno = ETIMEDOUT;
            return -1;
        }
        if (r < 0)
            return -1;
    }
    iovec iov{data, size};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    // A peer that hung up before reading what we sent leaves a reset, told before the packets it
    // sent first: those are still read.
    ssize_t r;
    bool reset = false;
    while ((r = ::recvmsg(fd, &msg, MSG_CMSG_CLOEXEC)) < 0 && (errno == EINTR || (errno == ECONNRESET && !reset))) {
        reset = reset || errno == ECONNRESET;
    }
    if (r < 0)
        return -1;
    unsigned got = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        unsigned n = unsigned((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        const int* in = reinterpret_cast<const int*>(CMSG_DATA(c));
        for (unsigned i = 0; i < n; ++i) {
            if (got < nfds)
                fds[got++] = in[i];
            else
                ::close(in[i]);  // more than asked for: not ours to keep
        }
    }
    return long(r);
}

bool Call(int fd, const Request& request, Reply& reply, int timeoutMs)
{
    // A reply already sent stays readable after its sender hung up, when the request no longer
    // goes (a refusal at the hello).
    const bool sent = Send(fd, &request, sizeof request);
    return Receive(fd, &reply, sizeof reply, sent ? timeoutMs : 0) == long(sizeof reply);
}

long ReceiveSoon(int fd, void* data, size_t size, unsigned spinUs, int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinUs);
    do {
        ssize_t r = ::recv(fd, data, size, MSG_DONTWAIT);
        if (r >= 0)
            return long(r);
        if (errno != EAGAIN && errno != EINTR)
            return -1;
    } while (std::chrono::steady_clock::now() < until);
    return Receive(fd, data, size, timeoutMs);
}

std::optional<DaemonId> RunningDaemon(const std::string& root)
{
    int fd = ::open(PidPath(root).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    char text[64] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    // The daemon holds the lock while it lives: a lock we can take means nobody runs.
    bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    DaemonId id;
    unsigned long long start = 0;
    if (free || n <= 0 || std::sscanf(text, "%u %llu", &id.pid, &start) != 2)
        return std::nullopt;
    id.startTime = start;
    if (!win32::detail::IsProcessAlive(id.pid, id.startTime))
        return std::nullopt;
    return id;
}

bool EndDaemon(const std::string& root)
{
    std::optional<DaemonId> id = RunningDaemon(root);
    if (!id)
        return true;
    ::kill(pid_t(id->pid), SIGKILL);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (win32::detail::IsProcessAlive(id->pid, id->startTime)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

FileLock::FileLock(const std::string& path, int timeoutMs)
{
    // Never through a link: the daemon writes into its pid file.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return;
    if (timeoutMs < 0) {
        int r;
        while ((r = ::flock(fd_, LOCK_EX)) < 0 && errno == EINTR) {
        }
        locked_ = r == 0;
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // drops the lock
}

void FutexWait(const std::atomic<uint32_t>& word, uint32_t expected, int timeoutMs)
{
    timespec timeout{timeoutMs / 1000, long(timeoutMs % 1000) * 1000000};
    // Not the private form: the word lies in memory shared with the daemon.
    ::syscall(SYS_futex, const_cast<std::atomic<uint32_t>*>(&word), FUTEX_WAIT, expected,
              timeoutMs < 0 ? nullptr : &timeout, nullptr, 0);
}

void FutexWakeAll(const std::atomic<uint32_t>& word)
{
    ::syscall(SYS_futex, const_cast<std::atomic<uint32_t>*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace kvtxkrnl::wire

namespace kvtxkrnl {

void InterruptCounter::Count()
{
    std::lock_guard guard(lock_);
    uint32_t n = word_.load(std::memory_order_relaxed) + 1;
    // The copy first: a wait that the word releases reads the new count at 0xC110.
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(common_ + KVTX_INTERRUPT_COUNTER_OFFSET))
        .store(n, std::memory_order_relaxed);
    word_.store(n, std::memory_order_release);
    wire::FutexWakeAll(word_);
}

}  // namespace kvtxkrnl
