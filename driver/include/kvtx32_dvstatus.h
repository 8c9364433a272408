// The layout of the DV status mirror (GetDvmillAddress): the bytes the DV controller keeps
// current for the deck on the DV input, as programs read them.
#pragma once
#include "kvtx32.h"

namespace dvstatus {

// The three current subcode packs (five bytes each, the pack type first).
inline constexpr DWORD kPacks[3] = {0, 5, 10};
// The tape format byte.
inline constexpr DWORD kFormat = 579;
// The absolute track number: four bytes, little-endian, the number in bits 1 to 23.
inline constexpr DWORD kTrack = 584;
inline constexpr DWORD kNoTrack = 0x7FFFFF;
// The deck's transport status, one of the states below.
inline constexpr DWORD kTransport = 590;
enum : int {
    kEject = 1,
    kStopped = 2,
    kRecord = 5,
    kRecordPause = 6,
    kPlaying = 7,
    kPaused = 10,
    kForward2 = 13,
    kReversePause = 14,
    kReverse2 = 22,
};
// The status byte; its valid bit is set while the transport status is current.
inline constexpr DWORD kStatus = 606;
inline constexpr BYTE kStatusValid = 0x40;

// The deck commands (KvtDeckCommand codes on the DV path) after which the tape stands: stop,
// pause, still and the frame steps. A wait for one of them is done once the timecode stays.
inline constexpr bool TapeStandsAfter(DWORD code)
{
    switch (code) {
    case 66: case 69: case 72: case 73: case 86: case 130: case 134: case 138: case 139: case 142: case 146:
        return true;
    default:
        return false;
    }
}

}  // namespace dvstatus
