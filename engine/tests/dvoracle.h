// Independent checks of DV frames for the engine's tests: FFmpeg's DV demuxer and decoder, its
// muxer and its prober, and blank frames from the software codec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dvaudiotest {

using Bytes = std::vector<uint8_t>;

// A frame of flat grey picture as the software codec makes it (silent 48 kHz audio, 4:3).
Bytes BlankFrame(bool pal, uint8_t luma = 100);

// One audio stream as FFmpeg's DV demuxer delivers it: its rate, the samples of each packet
// (one packet a frame), and the interleaved stereo samples.
struct DemuxedStream
{
    int rate = 0;
    std::vector<int> packetPairs;
    std::vector<int16_t> samples;
};
std::vector<DemuxedStream> DemuxDvAudio(const Bytes& frames);

// Raw DV made by the ffmpeg program: `seconds` of test picture with the audio of the lavfi
// source `audio` (for example "sine=frequency=1000:sample_rate=48000"), stereo; empty when
// ffmpeg refuses.
Bytes FfmpegMakeDv(const std::string& folder, bool pal, const std::string& audio, double seconds);

// The luminance plane of a frame as FFmpeg's decoder shows it.
struct Luma
{
    int width = 0, height = 0;
    std::vector<uint8_t> y;
    int At(int x, int line) const { return y[size_t(line) * size_t(width) + size_t(x)]; }
};
Luma DecodeLuma(const Bytes& frame);

// The display aspect ratio ffprobe reports for a raw DV file ("16:9", "4:3").
std::string ProbeAspect(const std::string& folder, const Bytes& frames);

}  // namespace dvaudiotest
