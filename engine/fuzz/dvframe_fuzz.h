// The dvframe fuzz target: one input is a first byte of settings and then the bytes laid over the
// audio and VAUX blocks (past their 3-byte ids) of a frame built in memory, then over its first
// subcode block, whose timecode packs and track number the tape position readers take.
//
// Settings byte: bit 0 PAL (else NTSC); bit 1 forced audio; bit 2 rate checking; bits 3 and 4
// the output rate (none, 48000, 44100, 32 kHz 12-bit); bit 5 the audio stays unlocked; bit 6
// drop-frame counting of the timecode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dvframefuzz {

// Runs the frame readers and writers of the engine on one input.
void RunOne(const uint8_t* data, size_t size);

// The input that lays a whole frame's audio and VAUX blocks over the built one (a seed).
std::vector<uint8_t> SeedOf(const uint8_t* frame, bool pal, uint8_t settings);

}  // namespace dvframefuzz
