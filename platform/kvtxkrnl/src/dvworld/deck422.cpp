#include <dvworld/deck422.h>

#include <win32x/devices.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace dvworld {

using namespace deck422;

namespace {

// Listens on the port's line under the machine root. A socket left by a world that ended is
// taken over; one that a live world serves is left to it.
int ListenOnLine(const std::string& path)
{
    if (path.empty())
        return -1;
    const std::string folder = path.substr(0, path.rfind('/'));
    ::mkdir(folder.c_str(), 0700);
    struct stat st{};
    // The line's folder is the root's own: nobody else may have put a socket there.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 022))
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 8) == 0)
            return fd;
        ::close(fd);
        if (errno != EADDRINUSE || attempt > 0)
            return -1;
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool served = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (probe >= 0)
            ::close(probe);
        if (served)
            return -1;
        ::unlink(path.c_str());
    }
    return -1;
}

}  // namespace

Deck422::Deck422(const Deck422Settings& settings, const std::string& root)
    : settings_(settings),
      motion_(LengthInFrames(settings.length, settings.standard, settings.start.dropFrame), settings.standard,
              DeckSettings{settings.transport})
{
    if (settings_.standard == Standard::Pal)
        settings_.start.dropFrame = false;
    const std::string port = PortName(settings_.port);
    if (port.empty())
        return;
    linePath_ = win32::detail::SerialLinePath(root, port);
    listen_ = ListenOnLine(linePath_);
    if (listen_ < 0)
        return;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Serve(); });
}

Deck422::~Deck422()
{
    stop_ = true;
    if (wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(linePath_.c_str());
    }
    if (wake_ >= 0)
        ::close(wake_);
}

void Deck422::Tick()
{
    std::lock_guard lock(mutex_);
    if (!ejected_)
        motion_.Tick();
}

Deck422State Deck422::State() const
{
    std::lock_guard lock(mutex_);
    Deck422State s;
    s.transport = motion_.transport();
    s.position = motion_.Frame();
    s.timecode = TimecodeAt(s.position);
    s.requests = requests_;
    s.commands = commands_;
    return s;
}

Timecode Deck422::TimecodeAt(int64_t position) const
{
    return TimecodeOfFrame(FrameOfTimecode(settings_.start, settings_.standard) + position, settings_.standard,
                           settings_.start.dropFrame);
}

// One thread serves every connection of the port (one at a time has the port, but a process
// that ended may not have hung up yet). Requests arrive as bytes on the line: each is answered
// once all its bytes are in.
void Deck422::Serve()
{
    struct Peer
    {
        int fd;
        bool understood;  // it spoke the deck's protocol
        std::vector<uint8_t> pending;
    };
    std::vector<Peer> peers;
    while (!stop_) {
        std::vector<pollfd> fds{{listen_, POLLIN, 0}, {wake_, POLLIN, 0}};
        for (const Peer& peer : peers)
            fds.push_back({peer.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            if (const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0) {
                // The line's folder is the root owner's; a peer of another user is hung up on all the same.
                ucred peer{};
                socklen_t length = sizeof peer;
                if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid())
                    peers.push_back({fd, false, {}});
                else
                    ::close(fd);
            }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Peer& peer = peers[i - 2];
            uint8_t chunk[256];
            const ssize_t n = ::recv(peer.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                ::close(peer.fd);
                peer.fd = -1;
                continue;
            }
            peer.pending.insert(peer.pending.end(), chunk, chunk + n);
            size_t used = 0;
            for (; peer.pending.size() - used >= sizeof(Request); used += sizeof(Request)) {
                Request request{};
                std::memcpy(&request, peer.pending.data() + used, sizeof request);
                Reply reply{};
                if (Answer(request, peer.understood, reply))
                    ::send(peer.fd, &reply, sizeof reply, MSG_NOSIGNAL);
            }
            peer.pending.erase(peer.pending.begin(), peer.pending.begin() + std::ptrdiff_t(used));
        }
        std::erase_if(peers, [](const Peer& p) { return p.fd < 0; });
    }
    for (const Peer& peer : peers)
        ::close(peer.fd);
}

// The deck's answer to a request; false when it keeps silent: a deck that does not answer at
// all, or one of another protocol, which does not understand what it hears.
bool Deck422::Answer(const Request& request, bool& understood, Reply& reply)
{
    std::lock_guard lock(mutex_);
    ++requests_;
    if (settings_.fault == Deck422Fault::NoAnswer)
        return false;
    if (Op(request.op) == Op::Hello) {
        understood = Protocol(request.arg) == settings_.protocol;
        reply = {1, 0};
        return understood;
    }
    if (!understood)
        return false;
    switch (Op(request.op)) {
    case Op::Command: {
        const Transport t = Transport(request.arg & 0xFF);
        ++commands_;
        const bool known = uint8_t(t) >= uint8_t(Transport::Eject) && uint8_t(t) <= uint8_t(Transport::ReverseX20);
        reply = {0, 0};
        if (ejected_ || !known)
            return true;  // refused: without a tape nothing moves
        if (request.arg & kStepForward)
            motion_.Go(Transport::Frame);
        else if (request.arg & kStepBack)
            motion_.Go(Transport::ReverseFrame);
        else
            motion_.Go(t);
        ejected_ = t == Transport::Eject;
        reply = {1, 0};
        return true;
    }
    case Op::Status: {
        if (settings_.fault == Deck422Fault::Status) {
            reply = {0, 0};
            return true;
        }
        const Transport t = motion_.transport();
        uint32_t status = uint32_t(t) | (ejected_ ? 0 : kStatusTape);
        if (!motion_.Threading() && (t == Transport::Play || t == Transport::X1 || t == Transport::Record))
            status |= kStatusLocked;
        reply = {1, status};
        return true;
    }
    case Op::Timecode:
        reply = {1, BcdWord(TimecodeAt(motion_.Frame()))};
        return true;
    case Op::UserBits:
        reply = {1, settings_.userBits};
        return true;
    default:
        reply = {0, 0};
        return true;
    }
}

}  // namespace dvworld
