// What the kernel driver of a process, the tool and the daemon that owns the board say to each
// other, and where the daemon keeps its files under the machine root.
//
// The daemon listens on a sequenced-packet Unix socket: every message is one packet, so a
// request is never split or merged. A peer first says who it is (Hello). A device peer gets the
// board's addresses and three memory descriptors (register window, common buffer, control page)
// and then sends register stores, each answered when the chip has acted. A control peer (the
// tool) asks for the status text, a re-read of board.ini or the end of the daemon. The daemon
// counts a device peer as a client until its connection closes, which also happens when the
// client process dies.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace kvtxkrnl::wire {

inline constexpr uint32_t kVersion = 1;

enum class Op : uint32_t { Hello = 1, Store = 2, Status = 3, Reload = 4, Stop = 5 };
enum class Peer : uint32_t { Device = 1, Control = 2 };

struct Request
{
    uint32_t op;
    uint32_t a;  // Hello: Peer; Store: register offset
    uint32_t b;  // Hello: kVersion; Store: value
};
static_assert(sizeof(Request) == 12);

struct Reply
{
    uint32_t ok;
    uint32_t value;
};
static_assert(sizeof(Reply) == 8);

// The answer to a device peer's Hello; the descriptors travel with it.
struct Welcome
{
    uint32_t version;
    uint32_t windowPhysical;
    uint32_t commonPhysical;
    uint32_t commonSize;
};
static_assert(sizeof(Welcome) == 16);

inline constexpr unsigned kWelcomeFds = 3;  // window, common buffer, control page

// The daemon's own page, shared with every client: the word the kernel counts interrupts in,
// which is also the futex the interrupt waits sleep on (the copy at 0xC110 of the common buffer
// belongs to everybody and could be overwritten).
struct ControlPage
{
    std::atomic<uint32_t> interrupts;
};
static_assert(sizeof(ControlPage) == 4 && std::atomic<uint32_t>::is_always_lock_free);
inline constexpr size_t kControlPageSize = 4096;

// Files under the root.
std::string BoardIniPath(const std::string& root);
std::string LogPath(const std::string& root);
// Locked by the running daemon for its whole life; holds "pid start-time".
std::string PidPath(const std::string& root);
// Taken by a client while it starts a daemon, so that two clients never start two.
std::string StartLockPath(const std::string& root);

// The daemon's socket lives in a folder of its own that only its user may enter:
// <root>/kvtxkrnld.run when the socket's path fits a socket address, else a folder named from a
// hash of the root in $XDG_RUNTIME_DIR (or /tmp). It is never in the abstract namespace, which
// has no permission check.
std::string SocketFolder(const std::string& root);
std::string SocketPath(const std::string& root);

// The daemon's listening socket, bound in its folder (made 0700 when missing); -1 with why set
// when the folder is not private to this user or the socket cannot be bound.
int Listen(const std::string& root, std::string& why);
// A connection to the daemon of the root; -1 when none listens. When the socket's folder is
// there but not private to this user (another user's, open to others, a link), or the daemon
// runs as another user, the connection is not made: errno EACCES and refusal says why.
int Connect(const std::string& root, std::string* refusal = nullptr);

// What the daemon sends instead of its greeting to a connection it does not serve: a Reply with
// ok 0 and one of these as the value.
enum class Refusal : uint32_t { OtherUser = 1, Busy = 2 };
std::string RefusalText(uint32_t value);

// A daemon that cannot start leaves why in its pid file, after its pid and start time, for the
// client that started it; empty when the file tells of no failure of that process.
std::string StartFailure(const std::string& root, uint32_t pid);

// One packet, with descriptors when given. False when the peer is gone.
bool Send(int fd, const void* data, size_t size, const int* fds = nullptr, unsigned nfds = 0);
// One packet into data (at most size bytes), with up to nfds descriptors into fds (unused ones
// set to -1). Returns the packet's size, 0 when the peer closed, -1 on error or when timeoutMs
// (negative: none) passed first (errno ETIMEDOUT).
long Receive(int fd, void* data, size_t size, int timeoutMs = -1, int* fds = nullptr, unsigned nfds = 0);
// A request and its reply.
bool Call(int fd, const Request& request, Reply& reply, int timeoutMs = -1);
// One small packet, looked for without sleeping for up to spinUs microseconds before the call
// blocks: register stores come in bursts, and waking a sleeping thread costs more than the
// store itself.
// With timeoutMs (negative: none) the call gives up as Receive does.
long ReceiveSoon(int fd, void* data, size_t size, unsigned spinUs, int timeoutMs = -1);
inline constexpr unsigned kStoreSpinUs = 50;

// The daemon that holds the pid file's lock: its pid and start time, when one runs.
struct DaemonId
{
    uint32_t pid = 0;
    uint64_t startTime = 0;
};
std::optional<DaemonId> RunningDaemon(const std::string& root);
// Kills the daemon of the root, if one runs, and waits until it is gone; true when none runs.
bool EndDaemon(const std::string& root);

// An exclusive lock on a file, across processes; released by the destructor or when the process
// ends. A timeout of 0 tries once, a negative one waits as long as needed.
class FileLock
{
public:
    FileLock(const std::string& path, int timeoutMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Locked() const { return locked_; }
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

// Futex waits and wakes on a word that may be shared between processes.
// Waits while *word == expected, at most timeoutMs; returns at once when it differs.
void FutexWait(const std::atomic<uint32_t>& word, uint32_t expected, int timeoutMs);
void FutexWakeAll(const std::atomic<uint32_t>& word);

}  // namespace kvtxkrnl::wire

namespace kvtxkrnl {

// The kernel's part of a board interrupt, run by whoever owns the board: counts it in the
// interrupt word and in control word 0xC110 of the common buffer, then wakes the waits.
// Interrupts may come on several threads at once; the lock keeps the two counts in step.
class InterruptCounter
{
public:
    InterruptCounter(std::atomic<uint32_t>& word, uint8_t* commonBuffer) : word_(word), common_(commonBuffer) {}
    void Count();

private:
    std::mutex lock_;
    std::atomic<uint32_t>& word_;
    uint8_t* common_;
};

}  // namespace kvtxkrnl
