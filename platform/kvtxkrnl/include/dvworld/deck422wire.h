// How the deck remote plug-ins reach the simulated RS-422 deck: a sequenced-packet Unix socket
// in the abstract namespace, one per machine root and serial port, served by whoever runs the
// board's world (the board daemon, or a test). A request and its reply are one packet each.
// Header-only: the plug-ins include it without linking the world.
#pragma once

#include <dvworld/transport.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>

namespace dvworld::deck422 {

// Protocols of the plug-ins; a deck answers only the one it speaks.
enum class Protocol : uint32_t { Deckio = 1, Mii = 33, Ajd = 49 };

enum class Op : uint32_t {
    Hello = 1,     // arg: the protocol
    Command = 2,   // arg: the Transport state asked for, with kStepBack or kStepForward for a frame step
    Status = 3,    // value: the status word
    Timecode = 4,  // value: BCD timecode, hours in byte 3
    UserBits = 5,  // value: the user bits
};

struct Request
{
    uint32_t op;
    uint32_t arg;
};
static_assert(sizeof(Request) == 8);

struct Reply
{
    uint32_t ok;
    uint32_t value;
};
static_assert(sizeof(Reply) == 8);

inline constexpr uint32_t kStepBack = 1u << 8;
inline constexpr uint32_t kStepForward = 1u << 9;

// Status word: the Transport state in bits 0-7, and these.
inline constexpr uint32_t kStatusTape = 1u << 8;     // a tape is in
inline constexpr uint32_t kStatusLocked = 1u << 9;   // playing or recording at normal speed

// The port a setup names ("COM1:" to "COM7:", any case), as "COM1" .. "COM7"; empty otherwise.
inline std::string PortName(std::string_view text)
{
    if (text.size() != 5 || text[4] != ':' || text[3] < '1' || text[3] > '7')
        return {};
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(text[size_t(i)])) != "COM"[i])
            return {};
    return std::string("COM") + text[3];
}

// The abstract socket name of a port of a machine root (without the leading NUL).
inline std::string SocketName(const std::string& root, const std::string& port)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : root)
        hash = (hash ^ c) * 1099511628211ull;
    char text[64];
    std::snprintf(text, sizeof text, "tavik-deck422-%016llx-%s", (unsigned long long)hash, port.c_str());
    return text;
}

// Fills the address of an abstract socket name; returns the address's length.
inline socklen_t AbstractAddress(const std::string& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const size_t n = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), n);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
}

}  // namespace dvworld::deck422
