// The parts of a DV frame that the library fills itself when it hands a frame of the codec on.
#include "dv_internal.h"

#include <cstring>

namespace kvtx {

void SilenceFrameAudio(uint8_t* frame, uint32_t sequences)
{
    constexpr uint32_t kFirstAudioData = 480 + 8;  // after the block id and the pack
    constexpr uint32_t kAudioBlockDistance = 1280;
    constexpr uint32_t kAudioDataBytes = 72;
    for (uint32_t s = 0; s < sequences; ++s)
        for (uint32_t a = 0; a < 9; ++a)
            std::memset(frame + s * kSequenceBytes + kFirstAudioData + a * kAudioBlockDistance, 0, kAudioDataBytes);
}

void WriteFrameHeaders(uint8_t* frame, uint32_t sequences, bool pal)
{
    for (uint32_t s = 0; s < sequences; ++s) {
        uint8_t* block = frame + s * kSequenceBytes;
        std::memset(block, 0xFF, kHeaderBlockBytes);
        block[0] = 0x1F;  // header section, sequence number, block 0
        block[1] = static_cast<uint8_t>(s << 4 | 0x07);
        block[2] = 0;
        block[3] = pal ? 0xBF : 0x3F;  // 625/50 flag
        block[4] = 0xF8;               // consumer DV, all parts of the track transmitted
        block[5] = block[6] = block[7] = 0x78;
    }
}

}  // namespace kvtx
