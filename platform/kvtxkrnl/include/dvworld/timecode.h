// Tape time: frame numbers, timecodes (with 525/60 drop-frame counting) and their forms in
// setting files, DV packs and the BCD words the board reports.
#pragma once

#include <softcodec/dvframe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dvworld {

using softcodec::dv::Standard;
using softcodec::dv::Timecode;

using softcodec::dv::FrameBytes;
using softcodec::dv::Lines;

constexpr int FramesPerSecond(Standard standard) { return standard == Standard::Pal ? 25 : 30; }
constexpr int Sequences(Standard standard) { return softcodec::dv::SequenceCount(standard); }

// Frames in a day of timecode: drop-frame counting leaves out 2 frames a minute but every tenth.
int64_t FramesPerDay(Standard standard, bool dropFrame);

// The timecode of a frame counted from 00:00:00:00 (wrapping at 24 hours), and back. Drop frame
// applies only to 525/60.
Timecode TimecodeOfFrame(int64_t frame, Standard standard, bool dropFrame);
int64_t FrameOfTimecode(const Timecode& tc, Standard standard);

// "hh:mm:ss:ff" (any of ':', ';', '.' as separators; ';' before the frames marks drop frame).
// Nothing when the text is not a timecode of the standard.
std::optional<Timecode> ParseTimecode(std::string_view text, Standard standard);
std::string FormatTimecode(const Timecode& tc);

// Frames of a length given as a timecode (none: one hour), at least one.
int64_t LengthInFrames(const std::optional<Timecode>& length, Standard standard, bool dropFrame);

// The board's BCD word: hours in byte 3, minutes, seconds, frames in byte 0, two BCD digits each.
uint32_t BcdWord(const Timecode& tc);

}  // namespace dvworld
