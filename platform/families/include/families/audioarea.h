// The audio area of a realtime ring frame: the 6 rows of 1440 bytes before the frame's picture
// hold the frame's stereo samples in two blocks. Block 0 (the first half of the samples, rounded
// up) uses rows 1, 3 and 5, block 1 (the rest) rows 0, 2 and 4. Each block begins with a 64-byte
// header: the block's sample-value count (2 a pair), the frame's pair count, and a flag 1 for the
// longer frames of the NTSC sequences (1602, 1472 and 1068 pairs); the pairs follow, 344 in the
// header's row and 360 in each of the other two (1064 a block at most).
#pragma once

#include <cstddef>
#include <cstdint>

namespace families {

constexpr size_t kAudioRowBytes = 1440;
constexpr size_t kAudioAreaBytes = 6 * kAudioRowBytes;
constexpr int kAudioBlockPairs = 1064;

// Writes count pairs (left, right) into the area; false and nothing written when count is
// negative or above two blocks' worth.
bool WriteAudioArea(uint8_t* area, const int16_t* pairs, int count);

// Reads the pairs back into pairs (room for 2128 pairs); answers the frame's pair count, or -1
// when the headers do not describe a frame.
int ReadAudioArea(const uint8_t* area, int16_t* pairs);

}  // namespace families
