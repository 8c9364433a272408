// Audio inside DV frames as the board's DV controller packs and unpacks it: the AAUX packs and
// the shuffled 16-bit (or 12-bit nonlinear) samples of the audio DIF blocks, and how many samples
// each frame of locked audio carries.
#pragma once

#include <dvworld/timecode.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dvworld {

struct AudioFormat
{
    int rate = 48000;        // 48000, 44100 or 32000
    bool twelveBit = false;  // 12-bit nonlinear, four channels (32 kHz only)
    bool operator==(const AudioFormat&) const = default;
};

// Fewest and most samples a frame of the rate may carry.
int MinSamples(Standard standard, int rate);
int MaxSamples(Standard standard, int rate);
// Samples of frame `frame` of audio locked to the video (525/60 rates in their cycles of 5, 15
// and 25 frames), and the samples of all frames before it.
int SamplesInFrame(Standard standard, int rate, int64_t frame);
int64_t SamplesBeforeFrame(Standard standard, int rate, int64_t frame);

// The audio mode code the controller reports for a format: 0 48 kHz, 1 44.1 kHz, 2 32 kHz
// (16 bit), 6 32 kHz 12 bit; 7 for no audio.
uint8_t AudioModeCode(const std::optional<AudioFormat>& format);

// A frame's audio: interleaved stereo pairs, channels 1 and 2, and for 12-bit audio also 3 and 4.
struct FrameAudio
{
    AudioFormat format;
    int samples = 0;
    std::vector<int16_t> pair1;
    std::vector<int16_t> pair2;
};

// Writes the AAUX source and source control packs and `samples` stereo samples of each pair into
// the frame's audio blocks (a missing or short pair is silence). The audio is marked locked.
void PackAudio(uint8_t* frame, Standard standard, const AudioFormat& format, int samples,
               std::span<const int16_t> pair1, std::span<const int16_t> pair2 = {});

// The audio of a frame, or nothing when it has no usable source pack.
std::optional<FrameAudio> UnpackAudio(const uint8_t* frame, Standard standard);

// The 16-to-12-bit nonlinear quantisation; 0x800 is the error code.
uint16_t CompressSample12(int16_t sample);
int16_t ExpandSample12(uint16_t code);

}  // namespace dvworld
