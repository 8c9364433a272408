// The 12-bit nonlinear code of 32 kHz four-channel DV audio: a 16-bit sample keeps its value
// within +-512 and loses one more low bit in each of the six segments of doubling width above.
// Code 0x800 is the error sample; no real sample is given it. Negative samples code and decode as
// the mirror of the positive ones (one's complement of the code of ~x), so that the loudest
// negative sample takes 0x801 and decoding agrees with other DV equipment.
//
// One implementation for the media engine and the board's DV controller.
#pragma once

#include <cstdint>

namespace softcodec::dv {

inline constexpr uint16_t kAudio12Error = 0x800;
inline constexpr int16_t kAudio16Error = int16_t(-32768);

// Fills the segment tables (shift and offset by the high byte of the magnitude, and the whole
// expansion table). Cheap and idempotent; the coders call it themselves on first use.
void BuildNonlinearTables();

// 16-bit sample to 12-bit code (0x000-0xFFF, never 0x800).
uint16_t CompressSample12(int16_t x);
// 12-bit code (only the low 12 bits count) to 16-bit sample; the error code gives -32768.
int16_t ExpandSample12(uint16_t y);

}  // namespace softcodec::dv
