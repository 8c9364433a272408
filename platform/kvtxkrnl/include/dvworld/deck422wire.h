// The RS-422 deck's messages on its serial line: 8 bytes a request and 8 bytes its answer, in the
// byte order of the machine. The simulated deck serves them on its port's line, the deck remote
// plug-ins send them through the serial port.
#pragma once

#include <dvworld/transport.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

}  // namespace dvworld::deck422
