/*
 * Simulates a tape deck that processes on the same machine control over a local socket. The
 * constructor opens the listening socket and starts a thread running Serve, which accepts peers,
 * receives fixed-size requests and sends back what Answer decides. Tick advances the tape from
 * outside that thread and State takes a snapshot, so the motion, the eject flag and the counters
 * are shared under mutex_. The destructor wakes and joins the thread before it closes the
 * descriptors.
 */
#include <dvworld/deck422.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace dvworld {

using namespace deck422;

namespace {

int ListenAbstract(const std::string& name)
{
    // SOCK_SEQPACKET keeps message boundaries, so one recv yields one request. The listener is
    // non-blocking so that accept4 cannot hang when a client has gone again after poll reported
    // it.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    const socklen_t length = AbstractAddress(name, address);
    // An abstract name is delimited by the length, not by a terminating zero, so the exact length
    // must reach bind. A name already in use fails here and gives -1.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) < 0 || ::listen(fd, 8) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Deck422::Deck422(const Deck422Settings& settings, const std::string& root)
    : settings_(settings),
      motion_(LengthInFrames(settings.length, settings.standard, settings.start.dropFrame), settings.standard,
              DeckSettings{settings.transport})
{
    // Drop-frame counting exists only for NTSC rates; TimecodeAt relies on the flag being cleared
    // for PAL.
    if (settings_.standard == Standard::Pal)
        settings_.start.dropFrame = false;
    const std::string port = PortName(settings_.port);
    // Without a port, or when listening fails, no thread starts; Tick and State still work on the
    // deck.
    if (port.empty())
        return;
    listen_ = ListenAbstract(SocketName(root, port));
    if (listen_ < 0)
        return;
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started last, because Serve reads listen_ and wake_ as soon as it runs.
    thread_ = std::thread([this] { Serve(); });
}

Deck422::~Deck422()
{
    // The flag must be set before the write: Serve tests it after waking, and would otherwise go
    // back into a poll without a timeout.
    stop_ = true;
    if (wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    // Closed only after the join, since the thread polls these descriptors until it ends. Serve
    // closes the peers' sockets itself.
    if (listen_ >= 0)
        ::close(listen_);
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
    // One lock covers all the fields, so position, timecode and counters belong to the same
    // moment.
    std::lock_guard lock(mutex_);
    Deck422State s;
    s.transport = motion_.transport();
    s.position = motion_.Frame();
    s.timecode = TimecodeAt(s.position);
    s.requests = requests_;
    s.commands = commands_;
    return s;
}

// Adds the tape position to the start timecode as a frame count, then converts back. In PAL, with
// 25 frames a second, a start of 01:00:00:00 is frame 90000; position 50 gives 90050, which is
// 01:00:02:00.
Timecode Deck422::TimecodeAt(int64_t position) const
{
    return TimecodeOfFrame(FrameOfTimecode(settings_.start, settings_.standard) + position, settings_.standard,
                           settings_.start.dropFrame);
}

// One thread serves every connection of the port: the plug-ins of any number of processes.
void Deck422::Serve()
{
    struct Peer
    {
        int fd;
        bool understood;  // it spoke the deck's protocol
    };
    std::vector<Peer> peers;
    while (!stop_) {
        // Rebuilt on each pass: slot 0 is the listener, slot 1 the wake-up, and slot i from 2 on
        // belongs to peers[i - 2].
        std::vector<pollfd> fds{{listen_, POLLIN, 0}, {wake_, POLLIN, 0}};
        for (const Peer& peer : peers)
            fds.push_back({peer.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            if (const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0) {
                // An abstract name has no permissions: the deck answers processes of its own user only.
                ucred peer{};
                socklen_t length = sizeof peer;
                if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid())
                    peers.push_back({fd, false});
                else
                    ::close(fd);
            }
        // Bounded by fds, not peers: a peer accepted just above has no poll slot until the next
        // pass.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Peer& peer = peers[i - 2];
            Request request{};
            const ssize_t n = ::recv(peer.fd, &request, sizeof request, 0);
            if (n == ssize_t(sizeof request)) {
                Reply reply{};
                // MSG_NOSIGNAL keeps a peer that has already hung up from killing the process with
                // SIGPIPE.
                if (Answer(request, peer.understood, reply))
                    ::send(peer.fd, &reply, sizeof reply, MSG_NOSIGNAL);
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            ::close(peer.fd);
            // Only marked here and erased after the loop; erasing at once would shift the later
            // peers away from their poll slots.
            peer.fd = -1;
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
    // Counts each request heard, including those the deck leaves unanswered.
    ++requests_;
    if (settings_.fault == Deck422Fault::NoAnswer)
        return false;
    if (Op(request.op) == Op::Hello) {
        // Remembered per connection. Until a Hello names the right protocol, other requests on it
        // meet silence, and a later Hello with a wrong one takes the understanding away again.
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
        // The range test needs the transport codes to run without gaps from Eject to ReverseX20.
        const bool known = uint8_t(t) >= uint8_t(Transport::Eject) && uint8_t(t) <= uint8_t(Transport::ReverseX20);
        reply = {0, 0};
        if (ejected_ || !known)
            return true;  // refused: without a tape nothing moves
        // A step flag overrides the transport code in the low byte, though that code must still be
        // a known one.
        if (request.arg & kStepForward)
            motion_.Go(Transport::Frame);
        else if (request.arg & kStepBack)
            motion_.Go(Transport::ReverseFrame);
        else
            motion_.Go(t);
        // Once true it stays true, because later commands are refused before they reach this line.
        ejected_ = t == Transport::Eject;
        reply = {1, 0};
        return true;
    }
    case Op::Status: {
        // This fault spoils status requests alone; commands and timecode are still answered as
        // usual.
        if (settings_.fault == Deck422Fault::Status) {
            reply = {0, 0};
            return true;
        }
        const Transport t = motion_.transport();
        uint32_t status = uint32_t(t) | (ejected_ ? 0 : kStatusTape);
        // Lock is reported only when threading is over and the tape runs in one of these three
        // modes.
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
