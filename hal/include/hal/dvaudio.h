// DV audio of the realtime layer: the sample counts of DV frames, and the packer that writes a
// frame's stereo samples into the audio blocks of a DV frame (and reads them back, and marks a
// frame 16:9). Shared by every device family.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hal {

// Samples of frame n of a run at `rate` (48000, 44100, 32000; others give 0).
int32_t SamplesPerFrame(uint32_t n, int32_t rate, bool pal);
// The sum of SamplesPerFrame over frames 0 .. n - 1.
int64_t SamplesBeforeFrame(uint32_t n, int32_t rate, bool pal);
// The fewest and the most samples a frame carries at `rate` in the standard.
int32_t MinSamplesPerFrame(int32_t rate, bool pal);
int32_t MaxSamplesPerFrame(int32_t rate, bool pal);

class DvAudioPacker
{
public:
    // m1: the audio is unlocked (the AAUX lock bit cleared); m2: consumer marking (the VAUX
    // copy bits rewritten, the AAUX control pack of consumer equipment).
    DvAudioPacker(int32_t rate, bool pal, bool wide, bool m1, bool m2);
    virtual ~DvAudioPacker() = default;

    // Packs `count` stereo pairs (left first) into the frame's audio blocks for frame number
    // `frameNumber`; answers count x 4. Without a frame or samples it answers the samples of
    // that frame and writes nothing; more pairs than the standard's most, or fewer than none,
    // answer 0 and write nothing.
    int32_t PackAudio(uint8_t* frame, uint32_t frameNumber, const int16_t* samples, int32_t count);
    // Marks the frame 16:9 when the packer is wide.
    void MarkAspect(uint8_t* frame) const;
    // The pairs of the frame (0 without a frame or with an unknown rate code); the rate to *rate.
    int32_t UnpackAudio(const uint8_t* frame, int16_t* samples, int32_t* rate) const;

    int32_t rate() const { return rate_; }
    bool pal() const { return pal_; }
    bool wide() const { return wide_; }

private:
    int32_t rate_;
    bool pal_;
    bool wide_;
    bool m1_;
    bool m2_;
    int sequences_;
    bool twelveBit_ = false;
};

// The 12-bit code of a 16-bit sample; -32768 gives the error code 0x800.
uint16_t Compress12(int16_t x);
int16_t Expand12(uint16_t y);

}  // namespace hal
