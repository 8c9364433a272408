// The two configuration images of the board's FPGA.
#pragma once

#include <cstdint>

namespace kvtx {

enum class FpgaImage { Ntsc, Pal };

// Writes the 31639 bytes of an image. The board takes its configuration by length; the images
// carry a fixed pattern: byte i is the low byte of i * 131 + 0x4E (NTSC) or i * 131 + 0x50 (PAL).
void FillFpgaImage(FpgaImage which, uint8_t* out);

}  // namespace kvtx
