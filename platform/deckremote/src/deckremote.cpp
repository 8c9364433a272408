// One of the deck remote plug-ins; the three are this source built with their protocol. The
// serial port is the simulated deck's socket for the port under the machine root: a deck that
// speaks another protocol, or none at all on the port, never answers, and every call then waits
// its answer time in vain as on a real line.
#include <deckremote.h>

#include <dvworld/deck422wire.h>

#include <win32x/exports.h>
#include <win32x/machine.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace dvworld;
using namespace dvworld::deck422;

// How long the plug-in waits for the deck's answer to a message.
constexpr int kAnswerMs = 20;

struct Line
{
    int fd = -1;  // -1: nothing listens on the port
};

// The driver's interrupt thread may still poll while the process runs its exit handlers: the
// table is never destroyed, only emptied when the library goes, and a handle it no longer
// holds finds no line.
using Lines = std::map<DWORD, Line>;
std::mutex g_lock;
alignas(Lines) unsigned char g_linesStorage[sizeof(Lines)];
Lines& g_lines = *new (g_linesStorage) Lines;
struct LinesCloser
{
    ~LinesCloser()
    {
        std::lock_guard lock(g_lock);
        for (auto& [handle, line] : g_lines)
            if (line.fd >= 0)
                ::close(line.fd);
        g_lines.clear();
    }
} g_linesCloser;
DWORD g_next = 1;

int ConnectAbstract(const std::string& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    const socklen_t length = dvworld::deck422::AbstractAddress(name, address);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) < 0) {
        ::close(fd);
        return -1;
    }
    // Anybody may take an abstract name: only a deck served by a process of our own user is used.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) < 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One message and its answer; nothing when the deck keeps silent.
std::optional<Reply> Call(int fd, Op op, uint32_t arg)
{
    if (fd < 0)
        return std::nullopt;
    const Request request{uint32_t(op), arg};
    if (::send(fd, &request, sizeof request, MSG_NOSIGNAL) != ssize_t(sizeof request))
        return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&p, 1, kAnswerMs)) < 0 && errno == EINTR) {
    }
    Reply reply{};
    if (ready <= 0 || ::recv(fd, &reply, sizeof reply, 0) != ssize_t(sizeof reply))
        return std::nullopt;
    return reply;
}

int LineOf(DWORD handle)
{
    std::lock_guard lock(g_lock);
    auto it = g_lines.find(handle);
    return it == g_lines.end() ? -1 : it->second.fd;
}

// The deck command codes of the driver's deck control as what the deck is asked to do.
std::optional<uint32_t> DeckOrder(DWORD code)
{
    using T = Transport;
    auto state = [](T t) { return std::optional<uint32_t>(uint32_t(t)); };
    switch (code & 0x7FFFFFFF) {
    case 2: case 66: case 130: return state(T::Stop);
    case 3: case 71: case 133: return state(T::Record);
    case 4: case 70: case 78: case 135: return state(T::Play);
    case 5: case 69: case 138: return state(T::Pause);
    case 6: case 67: case 131: return state(T::FastForward);
    case 7: case 68: case 132: return state(T::Rewind);
    case 8: case 72: case 139: return uint32_t(T::Frame) | kStepForward;
    case 9: case 73: case 146: return uint32_t(T::ReverseFrame) | kStepBack;
    case 10: case 76: case 88: case 140: return state(T::Slow5);
    case 11: case 74: case 87: case 143: return state(T::Slow10);
    case 12: case 89: case 144: return state(T::X1);
    case 13: case 80: case 90: case 141: return state(T::X2);
    case 14: case 82: case 91: case 145: return state(T::X20);
    case 65: case 129: return state(T::Eject);
    case 75: case 147: return state(T::ReverseSlow10);
    case 77: case 148: return state(T::ReverseSlow5);
    case 79: case 149: return state(T::ReverseX1);
    case 81: case 150: return state(T::ReverseX2);
    case 83: case 151: return state(T::ReverseX20);
    case 84: case 136: return state(T::Cue);
    case 85: case 137: return state(T::Review);
    case 134: return state(T::RecordPause);
    case 142: return state(T::ReversePause);
    default: return std::nullopt;
    }
}

DWORD Setup(REMOTESETUPBLOCK* block)
{
    if (!block)
        return 0;
    const std::string port = PortName(std::string(block->port, strnlen(block->port, sizeof block->port)));
    if (port.empty())
        return 0;
    Line line;
    line.fd = ConnectAbstract(SocketName(win32::detail::MachineRoot(), port));
    Call(line.fd, Op::Hello, uint32_t(DECKREMOTE_PROTOCOL));
    std::lock_guard lock(g_lock);
    const DWORD handle = g_next++;
    g_lines[handle] = line;
    return handle;
}

void Terminate(DWORD handle)
{
    std::lock_guard lock(g_lock);
    auto it = g_lines.find(handle);
    if (it == g_lines.end())
        return;
    if (it->second.fd >= 0)
        ::close(it->second.fd);
    g_lines.erase(it);
}

DWORD DeckCommand(void) { return 0; }

DWORD TransportCommand(DWORD handle, DWORD code)
{
    const std::optional<uint32_t> order = DeckOrder(code);
    if (!order)
        return 0;
    const std::optional<Reply> reply = Call(LineOf(handle), Op::Command, *order);
    return reply && reply->ok ? 1 : 0;
}

DWORD Ask(DWORD handle, Op op, DWORD* out)
{
    const std::optional<Reply> reply = Call(LineOf(handle), op, 0);
    if (!reply || !reply->ok)
        return 0;
    if (out)
        *out = reply->value;
    return 1;
}

DWORD TransportStatus(DWORD handle, DWORD* status) { return Ask(handle, Op::Status, status); }
DWORD GetTimecode(DWORD handle, DWORD* timecode) { return Ask(handle, Op::Timecode, timecode); }
DWORD GetUserBit(DWORD handle, DWORD* userBits) { return Ask(handle, Op::UserBits, userBits); }

[[maybe_unused]] DWORD GetCTLTime(void) { return 0; }

}  // namespace

TAVIK_MODULE(DECKREMOTE_MODULE);
TAVIK_EXPORT(Setup);
TAVIK_EXPORT(Terminate);
TAVIK_EXPORT(DeckCommand);
TAVIK_EXPORT(TransportCommand);
TAVIK_EXPORT(TransportStatus);
TAVIK_EXPORT(GetTimecode);
TAVIK_EXPORT(GetUserBit);
#if DECKREMOTE_CTL
TAVIK_EXPORT(GetCTLTime);
#endif
