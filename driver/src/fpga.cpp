// The FPGA configuration images.
#include "fpga.h"
#include "shared.h"

namespace kvtx {

void FillFpgaImage(FpgaImage which, uint8_t* out)
{
    uint32_t seed = which == FpgaImage::Ntsc ? 0x4E : 0x50;
    for (uint32_t i = 0; i < kFpgaImageBytes; ++i)
        out[i] = static_cast<uint8_t>(i * 131 + seed);
}

}  // namespace kvtx
