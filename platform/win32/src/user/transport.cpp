// Messages between processes of the machine. Every process that owns windows listens on a Unix
// socket named after its own pid and start time, in a folder of the machine root that only the
// root's user can enter; one receiver thread reads what other processes post and send and hands
// it to the queue of the window's thread. Each process keeps one connection per peer, so the
// posts of one process arrive in order.
// Also here: what happens when the machine root changes and when the process ends.
#include "user.h"

#include <win32x/machine.h>
#include <win32x/process.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace win32::user {
namespace {

enum FrameKind : uint32_t {
    kFramePost = 1,
    kFrameSend = 2,
    kFrameReply = 3,
    kFrameActivate = 4,
};

enum SendFlags : uint32_t {
    kSendWantsReply = 1,
    kSendAbortIfHung = 2,
};

// The largest frame: a send with the data of a WM_COPYDATA of up to 1 MiB. A connection that
// announces a larger one is dropped before it is read further.
constexpr uint32_t kMaxCopyData = 1u << 20;
constexpr uint32_t kMaxFrame = kMaxCopyData + 4096;

struct FrameHeader {
    uint32_t size;  // the whole frame, header included
    uint32_t kind;
};

struct PostFrame {
    FrameHeader h;
    uint32_t hwnd;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    uint32_t time;
    int32_t x;
    int32_t y;
    uint32_t reserved;
};
static_assert(sizeof(PostFrame) == 48);

struct SendFrame {
    FrameHeader h;
    uint32_t hwnd;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    uint64_t requestId;
    uint64_t senderStart;
    int32_t senderPid;
    uint32_t flags;
    uint64_t copyTag;    // COPYDATASTRUCT.dwData
    uint32_t copyBytes;  // the bytes follow the frame
    uint32_t hasCopy;
};
static_assert(sizeof(SendFrame) == 72);

struct ReplyFrame {
    FrameHeader h;
    uint64_t requestId;
    int64_t result;
    uint32_t failed;
    uint32_t error;
};
static_assert(sizeof(ReplyFrame) == 32);

struct ActivateFrame {
    FrameHeader h;
    uint32_t hwnd;
    uint32_t reserved;
};
static_assert(sizeof(ActivateFrame) == 16);

using PeerKey = std::pair<int, uint64_t>;

struct Peer {
    std::mutex lock;  // one writer at a time
    std::atomic<int> fd{-1};
};

struct Pending {
    std::shared_ptr<SentMessage> sent;
    PeerKey peer;
};

struct Receiver {
    std::string path;  // of the socket, removed with the receiver
    pid_t pid = ::getpid();
    int listenFd = -1;
    int wakeFd = -1;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable cv;
    bool finished = false;
};

struct Transport {
    std::mutex lock;
    std::map<PeerKey, std::shared_ptr<Peer>> peers;
    std::unordered_map<uint64_t, Pending> pending;
    uint64_t nextRequest = 1;
    std::shared_ptr<Receiver> receiver;
    bool exitHook = false;
};

Transport& transport()
{
    static Transport* t = new Transport;
    return *t;
}

constexpr size_t kAddressRoom = sizeof(sockaddr_un::sun_path);
// Room for the socket's own name ("<pid>-<start>") after the folder.
constexpr size_t kNameRoom = 32;

// The folder of the receivers' sockets: in the machine root when its path leaves room, else a
// folder of this user named after the root, the same in every process of the root.
std::string SocketFolder()
{
    const std::string root = detail::MachineRoot();
    std::string own = root + "/.windows";
    if (own.size() + kNameRoom < kAddressRoom)
        return own;
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : root)
        h = (h ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "tavik-windows-%u-%016llx", unsigned(::geteuid()), static_cast<unsigned long long>(h));
    struct stat st {};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) {
        std::string folder = std::string(runtime) + "/" + name;
        if (folder.size() + kNameRoom < kAddressRoom)
            return folder;
    }
    return std::string("/tmp/") + name;
}

// Empty when the folder is this user's own and closed to everybody else; else why not.
std::string NotPrivate(const std::string& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return folder + " is not a folder";
    if (st.st_uid != ::geteuid())
        return folder + " belongs to user " + std::to_string(st.st_uid);
    if (st.st_mode & 077)
        return folder + " is open to other users";
    return {};
}

std::string SocketPath(const std::string& folder, int pid, uint64_t start)
{
    return folder + "/" + std::to_string(pid) + "-" + std::to_string(start);
}

socklen_t MakeAddress(sockaddr_un& addr, const std::string& path)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), std::min(path.size(), kAddressRoom - 1));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen(addr.sun_path) + 1);
}

// Sockets of processes that ended are removed, so the folder holds only the living.
void RemoveStaleSockets(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = ::readdir(dir)) {
        unsigned pid = 0;
        unsigned long long start = 0;
        char rest = 0;
        if (std::sscanf(e->d_name, "%u-%llu%c", &pid, &start, &rest) == 2 && !detail::IsProcessAlive(pid, start))
            ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

bool WriteAll(int fd, const void* data, size_t size)
{
    auto* p = static_cast<const uint8_t*>(data);
    while (size) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void Wake()
{
    std::shared_ptr<Receiver> r;
    {
        std::lock_guard<std::mutex> guard(transport().lock);
        r = transport().receiver;
    }
    if (r) {
        uint64_t one = 1;
        ssize_t n = ::write(r->wakeFd, &one, sizeof one);
        (void)n;
    }
}

std::shared_ptr<Peer> Connect(const PeerKey& key, bool fresh)
{
    Transport& t = transport();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.peers.find(key);
        if (it != t.peers.end() && !fresh)
            return it->second;
        if (it != t.peers.end())
            t.peers.erase(it);
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_un addr;
    socklen_t len = MakeAddress(addr, SocketPath(SocketFolder(), key.first, key.second));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto peer = std::make_shared<Peer>();
    peer->fd = fd;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto [it, added] = t.peers.emplace(key, peer);
        if (!added) {
            ::close(fd);  // another thread connected first
            return it->second;
        }
    }
    Wake();  // the receiver watches the connection for the peer's end
    return peer;
}

void ClosePeer(const std::shared_ptr<Peer>& peer)
{
    std::lock_guard<std::mutex> guard(peer->lock);
    int fd = peer->fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

// Sends one frame to a process: over the kept connection, once more over a new one when the kept
// connection broke (the peer may have started listening anew).
bool SendTo(const PeerKey& key, const void* head, size_t headSize, const void* tail = nullptr, size_t tailSize = 0)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto peer = Connect(key, attempt > 0);
        if (!peer)
            return false;
        std::lock_guard<std::mutex> guard(peer->lock);
        int fd = peer->fd.load();
        if (fd >= 0 && WriteAll(fd, head, headSize) && (!tailSize || WriteAll(fd, tail, tailSize)))
            return true;
        fd = peer->fd.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

// The peer went away: its connection closes and whoever waits for its answers is told.
void FailPeer(const PeerKey& key)
{
    Transport& t = transport();
    std::vector<std::shared_ptr<SentMessage>> failed;
    std::shared_ptr<Peer> peer;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.peers.find(key);
        if (it != t.peers.end()) {
            peer = it->second;
            t.peers.erase(it);
        }
        for (auto p = t.pending.begin(); p != t.pending.end();) {
            if (p->second.peer == key) {
                failed.push_back(p->second.sent);
                p = t.pending.erase(p);
            } else {
                ++p;
            }
        }
    }
    if (peer)
        ClosePeer(peer);
    for (auto& s : failed)
        CompleteSent(*s, 0, true, ERROR_INVALID_WINDOW_HANDLE);
}

void ReplyTo(int pid, uint64_t start, uint64_t requestId, LRESULT result, bool failed, DWORD error)
{
    ReplyFrame f{};
    f.h = {sizeof f, kFrameReply};
    f.requestId = requestId;
    f.result = result;
    f.failed = failed ? 1 : 0;
    f.error = error;
    SendTo({pid, start}, &f, sizeof f);
}

void HandlePost(const PostFrame& f)
{
    if (PointerMessage(f.message) || f.message == WM_COPYDATA)
        return;  // no pointer of another process is handed to a window procedure
    auto w = FindLocal(f.hwnd);
    if (!w)
        return;
    MSG m{};
    m.hwnd = ToHwnd(f.hwnd);
    m.message = f.message;
    m.wParam = static_cast<WPARAM>(f.wParam);
    m.lParam = static_cast<LPARAM>(f.lParam);
    m.time = f.time;
    m.pt = POINT{f.x, f.y};
    PostToQueue(*w->queue, m);
}

void HandleSend(const SendFrame& f, const uint8_t* bytes)
{
    bool wantsReply = (f.flags & kSendWantsReply) != 0;
    auto fail = [&](DWORD error) {
        if (wantsReply)
            ReplyTo(f.senderPid, f.senderStart, f.requestId, 0, true, error);
    };
    if (PointerMessage(f.message) || (f.message == WM_COPYDATA && !f.hasCopy)) {
        fail(ERROR_ACCESS_DENIED);
        return;
    }
    auto w = FindLocal(f.hwnd);
    if (!w) {
        fail(ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    if ((f.flags & kSendAbortIfHung) && QueueIsHung(*w->queue)) {
        fail(ERROR_TIMEOUT);
        return;
    }
    auto rec = std::make_shared<SentMessage>();
    rec->hwnd = f.hwnd;
    rec->msg = f.message;
    rec->wParam = static_cast<WPARAM>(f.wParam);
    rec->lParam = static_cast<LPARAM>(f.lParam);
    rec->wantsReply = wantsReply;
    rec->remotePid = f.senderPid;
    rec->remoteStart = f.senderStart;
    rec->requestId = f.requestId;
    if (f.hasCopy) {
        rec->carriesCopyData = true;
        rec->copyData.dwData = static_cast<ULONG_PTR>(f.copyTag);
        rec->copyData.cbData = f.copyBytes;
        rec->data.assign(bytes, bytes + f.copyBytes);
    }
    if (!DeliverSent(*w->queue, rec))
        fail(ERROR_INVALID_WINDOW_HANDLE);
}

void HandleReply(const ReplyFrame& f)
{
    std::shared_ptr<SentMessage> sent;
    {
        std::lock_guard<std::mutex> guard(transport().lock);
        auto it = transport().pending.find(f.requestId);
        if (it == transport().pending.end())
            return;  // the sender gave up waiting
        sent = it->second.sent;
        transport().pending.erase(it);
    }
    CompleteSent(*sent, static_cast<LRESULT>(f.result), f.failed != 0, f.error);
}

void HandleActivate(const ActivateFrame& f)
{
    auto w = FindLocal(f.hwnd);
    if (!w)
        return;
    uint32_t h = f.hwnd;
    // Activation sends messages: it runs on the window's thread, never on the receiver.
    DeliverTask(*w->queue, [h] { ActivateLocal(h, true); });
}

// The socket's folder is closed to other users; should a connection of another user come all the
// same (a folder made open by hand), only processes of this process's own user may post or send
// to its windows. A refusal is logged once.
bool OfThisUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
        peer.uid == ::geteuid())
        return true;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        detail::DebugLog("windows: a connection of user " + std::to_string(peer.uid) + " (pid " +
                         std::to_string(peer.pid) + ") was refused: only this user's processes reach its windows");
    return false;
}

// Takes the complete frames out of a connection's buffer; false on a frame that makes no sense.
bool TakeFrames(std::vector<uint8_t>& buf)
{
    size_t pos = 0;
    while (buf.size() - pos >= sizeof(FrameHeader)) {
        FrameHeader h;
        std::memcpy(&h, buf.data() + pos, sizeof h);
        if (h.size < sizeof h || h.size > kMaxFrame)
            return false;
        if (buf.size() - pos < h.size)
            break;
        const uint8_t* p = buf.data() + pos;
        switch (h.kind) {
        case kFramePost:
            if (h.size != sizeof(PostFrame))
                return false;
            HandlePost(*reinterpret_cast<const PostFrame*>(p));
            break;
        case kFrameSend: {
            if (h.size < sizeof(SendFrame))
                return false;
            SendFrame f;
            std::memcpy(&f, p, sizeof f);
            if (h.size != sizeof f + (f.hasCopy ? f.copyBytes : 0))
                return false;
            HandleSend(f, p + sizeof f);
            break;
        }
        case kFrameReply: {
            if (h.size != sizeof(ReplyFrame))
                return false;
            ReplyFrame f;
            std::memcpy(&f, p, sizeof f);
            HandleReply(f);
            break;
        }
        case kFrameActivate: {
            if (h.size != sizeof(ActivateFrame))
                return false;
            ActivateFrame f;
            std::memcpy(&f, p, sizeof f);
            HandleActivate(f);
            break;
        }
        default:
            return false;
        }
        pos += h.size;
    }
    buf.erase(buf.begin(), buf.begin() + static_cast<ptrdiff_t>(pos));
    return true;
}

void ReceiverLoop(std::shared_ptr<Receiver> r)
{
    struct Conn {
        int fd;
        std::vector<uint8_t> buf;
    };
    std::vector<Conn> conns;
    std::vector<pollfd> fds;
    std::vector<PeerKey> watched;
    while (!r->stop.load()) {
        fds.clear();
        fds.push_back({r->wakeFd, POLLIN, 0});
        fds.push_back({r->listenFd, POLLIN, 0});
        for (auto& c : conns)
            fds.push_back({c.fd, POLLIN, 0});
        watched.clear();
        {
            std::lock_guard<std::mutex> guard(transport().lock);
            for (auto& [key, peer] : transport().peers) {
                int fd = peer->fd.load();
                if (fd >= 0) {
                    fds.push_back({fd, 0, 0});  // only its hang-up
                    watched.push_back(key);
                }
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents) {
            uint64_t v;
            ssize_t n = ::read(r->wakeFd, &v, sizeof v);
            (void)n;
        }
        if (r->stop.load())
            break;
        if (fds[1].revents & POLLIN) {
            for (;;) {
                int fd = ::accept4(r->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                if (!OfThisUser(fd)) {
                    ::close(fd);  // nothing of it is read
                    continue;
                }
                conns.push_back(Conn{fd, {}});
            }
        }
        size_t connCount = fds.size() - 2 - watched.size();
        std::vector<size_t> closed;
        for (size_t i = 0; i < connCount; ++i) {
            if (!fds[2 + i].revents)
                continue;
            Conn& c = conns[i];
            bool open = true;
            for (;;) {
                uint8_t chunk[65536];
                ssize_t n = ::read(c.fd, chunk, sizeof chunk);
                if (n > 0) {
                    c.buf.insert(c.buf.end(), chunk, chunk + n);
                    // Frames are taken as they complete: a connection never holds more than
                    // one frame's worth, and one that announces too large a frame ends here.
                    if (!TakeFrames(c.buf)) {
                        open = false;
                        break;
                    }
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                if (n < 0 && errno == EINTR)
                    continue;
                open = false;  // the peer closed, or an error
                break;
            }
            if (open && !TakeFrames(c.buf))
                open = false;
            if (!open)
                closed.push_back(i);
        }
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            ::close(conns[*it].fd);
            conns.erase(conns.begin() + static_cast<ptrdiff_t>(*it));
        }
        for (size_t i = 0; i < watched.size(); ++i)
            if (fds[2 + connCount + i].revents & (POLLHUP | POLLERR))
                FailPeer(watched[i]);
    }
    for (auto& c : conns)
        ::close(c.fd);
    std::lock_guard<std::mutex> guard(r->lock);
    r->finished = true;
    r->cv.notify_all();
}

void ReleaseOwnWindowsAtExit()
{
    if (Table* t = Table::Mapped())
        t->releaseOwnedBy(static_cast<int>(ProcessId()));
    std::shared_ptr<Receiver> r;
    {
        std::lock_guard<std::mutex> guard(transport().lock);
        r = transport().receiver;
    }
    if (r && r->pid == ::getpid())  // not a forked copy of the process that listens
        ::unlink(r->path.c_str());
}

}  // namespace

void EnsureReceiver()
{
    Transport& t = transport();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.receiver)
        return;
    if (!t.exitHook) {
        // Windows of a process that ends are gone for the others at once.
        detail::OnProcessExit(ReleaseOwnWindowsAtExit);
        t.exitHook = true;
    }
    const std::string folder = SocketFolder();
    if (::mkdir(folder.c_str(), 0700) == 0)
        ::chmod(folder.c_str(), 0700);  // whatever the umask
    if (std::string why = NotPrivate(folder); !why.empty()) {
        detail::DebugLog("windows: no receiver for messages from other processes: " + why);
        return;
    }
    RemoveStaleSockets(folder);
    auto r = std::make_shared<Receiver>();
    r->path = SocketPath(folder, static_cast<int>(ProcessId()), SelfStartTime());
    r->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    r->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_un addr;
    socklen_t len = MakeAddress(addr, r->path);
    ::unlink(r->path.c_str());  // a socket of this very process of an earlier receiver
    if (r->listenFd < 0 || r->wakeFd < 0 || ::bind(r->listenFd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(r->listenFd, 64) != 0) {
        const int e = errno;
        if (r->listenFd >= 0)
            ::close(r->listenFd);
        if (r->wakeFd >= 0)
            ::close(r->wakeFd);
        detail::DebugLog("windows: no receiver for messages from other processes: " + std::string(std::strerror(e)));
        return;
    }
    t.receiver = r;
    std::thread(ReceiverLoop, r).detach();
}

bool RemotePost(const WindowSlot& slot, const MSG& msg)
{
    PostFrame f{};
    f.h = {sizeof f, kFramePost};
    f.hwnd = slot.handle;
    f.message = msg.message;
    f.wParam = msg.wParam;
    f.lParam = msg.lParam;
    f.time = msg.time;
    f.x = msg.pt.x;
    f.y = msg.pt.y;
    return SendTo({slot.ownerPid, slot.ownerStart}, &f, sizeof f);
}

bool RemoteSend(const WindowSlot& slot, const std::shared_ptr<SentMessage>& sent, UINT flags)
{
    if (sent->data.size() > kMaxCopyData) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    PeerKey key{slot.ownerPid, slot.ownerStart};
    SendFrame f{};
    f.h = {static_cast<uint32_t>(sizeof f + sent->data.size()), kFrameSend};
    f.hwnd = slot.handle;
    f.message = sent->msg;
    f.wParam = sent->wParam;
    f.lParam = sent->lParam;
    f.senderPid = static_cast<int32_t>(ProcessId());
    f.senderStart = SelfStartTime();
    f.flags = (sent->wantsReply ? uint32_t(kSendWantsReply) : 0u) | ((flags & SMTO_ABORTIFHUNG) ? uint32_t(kSendAbortIfHung) : 0u);
    if (sent->carriesCopyData) {
        f.hasCopy = 1;
        f.copyTag = sent->copyData.dwData;
        f.copyBytes = static_cast<uint32_t>(sent->data.size());
        f.lParam = 0;
    }
    if (sent->wantsReply) {
        EnsureReceiver();  // the answer comes back through it
        std::lock_guard<std::mutex> guard(transport().lock);
        f.requestId = transport().nextRequest++;
        sent->requestId = f.requestId;
        transport().pending[f.requestId] = Pending{sent, key};
    }
    if (SendTo(key, &f, sizeof f, sent->data.data(), sent->data.size()))
        return true;
    if (f.requestId)
        RemoteAbandon(f.requestId);
    return false;
}

void RemoteAbandon(uint64_t requestId)
{
    std::lock_guard<std::mutex> guard(transport().lock);
    transport().pending.erase(requestId);
}

void RemoteReply(const SentMessage& sent, LRESULT result, bool failed, DWORD error)
{
    ReplyTo(sent.remotePid, sent.remoteStart, sent.requestId, result, failed, error);
}

bool RemoteActivate(const WindowSlot& slot)
{
    ActivateFrame f{};
    f.h = {sizeof f, kFrameActivate};
    f.hwnd = slot.handle;
    return SendTo({slot.ownerPid, slot.ownerStart}, &f, sizeof f);
}

void ResetTransport()
{
    Transport& t = transport();
    std::shared_ptr<Receiver> r;
    std::map<PeerKey, std::shared_ptr<Peer>> peers;
    std::unordered_map<uint64_t, Pending> pending;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        r = std::move(t.receiver);
        peers.swap(t.peers);
        pending.swap(t.pending);
    }
    if (r) {
        r->stop.store(true);
        uint64_t one = 1;
        ssize_t n = ::write(r->wakeFd, &one, sizeof one);
        (void)n;
        std::unique_lock<std::mutex> lock(r->lock);
        r->cv.wait(lock, [&] { return r->finished; });
        ::close(r->listenFd);
        ::close(r->wakeFd);
        if (r->pid == ::getpid())
            ::unlink(r->path.c_str());
    }
    for (auto& [key, peer] : peers)
        ClosePeer(peer);
    for (auto& [id, p] : pending)
        CompleteSent(*p.sent, 0, true, ERROR_INVALID_WINDOW_HANDLE);
}

namespace {

// A new machine root is a new machine: the windows, classes, queues and connections of the old
// one are forgotten.
const bool g_rootHook = [] {
    detail::OnMachineRootChanged([] {
        ResetTransport();
        if (Table* t = Table::Mapped())
            t->releaseOwnedBy(static_cast<int>(ProcessId()));
        ResetQueues();
        ResetWindows();
        ResetInput();
        Table::Forget();
    });
    return true;
}();

}  // namespace

}  // namespace win32::user
