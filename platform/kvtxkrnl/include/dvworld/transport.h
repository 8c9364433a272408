// Transport states of a tape deck, numbered as the board's DV controller reports them (and as
// the RS-422 deck's status word carries them).
#pragma once

#include <cstdint>

namespace dvworld {

// Transport states, numbered as the controller reports them.
enum class Transport : uint8_t {
    Unknown = 0,
    Eject = 1,
    Stop = 2,
    FastForward = 3,
    Rewind = 4,
    Record = 5,
    RecordPause = 6,
    Play = 7,
    Cue = 8,
    Review = 9,
    Pause = 10,
    Frame = 11,
    Slow5 = 12,
    X2 = 13,
    ReversePause = 14,
    Slow10 = 15,
    X1 = 16,
    X20 = 17,
    ReverseFrame = 18,
    ReverseSlow10 = 19,
    ReverseSlow5 = 20,
    ReverseX1 = 21,
    ReverseX2 = 22,
    ReverseX20 = 23,
};

}  // namespace dvworld
