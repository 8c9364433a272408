// One of the deck remote plug-ins; the three are this source built with their protocol. Each
// handle is a serial port open to the deck: a message goes out, and its answer is awaited for
// the answer time. A deck that speaks another protocol, or none at all on the port, never
// answers, and every call then waits its answer time in vain as on a real line.
#include <deckremote.h>

#include <dvworld/deck422wire.h>

#include <windows.h>
#include <win32x/exports.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>

namespace {

using namespace dvworld;
using namespace dvworld::deck422;

// How long the plug-in waits for the deck's answer to a message.
constexpr DWORD kAnswerMs = 20;

// The driver's interrupt thread may still poll while the process runs its exit handlers: the
// table is never destroyed, only emptied when the library goes, and a handle it no longer
// holds finds no port.
using Ports = std::map<DWORD, HANDLE>;
std::mutex g_lock;
alignas(Ports) unsigned char g_portsStorage[sizeof(Ports)];
Ports& g_ports = *new (g_portsStorage) Ports;
struct PortsCloser
{
    ~PortsCloser()
    {
        std::lock_guard lock(g_lock);
        for (auto& [handle, port] : g_ports)
            if (port != INVALID_HANDLE_VALUE)
                CloseHandle(port);
        g_ports.clear();
    }
} g_portsCloser;
DWORD g_next = 1;

// The port of the setup, set for the deck's line: 38400 baud, 8 data bits, odd parity, one stop
// bit, and the answer time on reads.
HANDLE OpenPort(const std::string& name)
{
    HANDLE port = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return port;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadTotalTimeoutConstant = kAnswerMs;
    timeouts.WriteTotalTimeoutConstant = kAnswerMs;
    if (GetCommState(port, &dcb)) {
        dcb.BaudRate = CBR_38400;
        dcb.ByteSize = 8;
        dcb.Parity = ODDPARITY;
        dcb.fParity = 1;
        dcb.StopBits = ONESTOPBIT;
        SetCommState(port, &dcb);
    }
    SetCommTimeouts(port, &timeouts);
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return port;
}

// One message and its answer; nothing when the deck keeps silent. An answer that comes too late
// for its message is dropped before the next one is sent.
std::optional<Reply> Call(HANDLE port, Op op, uint32_t arg)
{
    if (port == INVALID_HANDLE_VALUE)
        return std::nullopt;
    PurgeComm(port, PURGE_RXCLEAR);
    const Request request{uint32_t(op), arg};
    DWORD written = 0;
    if (!WriteFile(port, &request, sizeof request, &written, nullptr) || written != sizeof request)
        return std::nullopt;
    Reply reply{};
    DWORD read = 0;
    if (!ReadFile(port, &reply, sizeof reply, &read, nullptr) || read != sizeof reply)
        return std::nullopt;
    return reply;
}

HANDLE PortOf(DWORD handle)
{
    std::lock_guard lock(g_lock);
    auto it = g_ports.find(handle);
    return it == g_ports.end() ? INVALID_HANDLE_VALUE : it->second;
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
    // A port that cannot be opened (another program has it) gives a handle all the same, whose
    // deck never answers.
    const HANDLE line = OpenPort(port);
    Call(line, Op::Hello, uint32_t(DECKREMOTE_PROTOCOL));
    std::lock_guard lock(g_lock);
    const DWORD handle = g_next++;
    g_ports[handle] = line;
    return handle;
}

void Terminate(DWORD handle)
{
    std::lock_guard lock(g_lock);
    auto it = g_ports.find(handle);
    if (it == g_ports.end())
        return;
    if (it->second != INVALID_HANDLE_VALUE)
        CloseHandle(it->second);
    g_ports.erase(it);
}

DWORD DeckCommand(void) { return 0; }

DWORD TransportCommand(DWORD handle, DWORD code)
{
    const std::optional<uint32_t> order = DeckOrder(code);
    if (!order)
        return 0;
    const std::optional<Reply> reply = Call(PortOf(handle), Op::Command, *order);
    return reply && reply->ok ? 1 : 0;
}

DWORD Ask(DWORD handle, Op op, DWORD* out)
{
    const std::optional<Reply> reply = Call(PortOf(handle), op, 0);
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
