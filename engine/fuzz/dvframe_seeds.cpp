// Writes the seeds of the dvframe corpus: the audio and VAUX blocks of frames FFmpeg's muxer
// makes at each rate it makes, and of 12-bit frames the engine packs. Run by hand:
//   dvframe_seeds engine/fuzz/corpus/dvframe
#include "DvAudio.h"
#include "dvaudio_stub.h"
#include "dvframe_fuzz.h"
#include "dvoracle.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& seed)
{
    std::ofstream f(folder + "/" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dvframe_seeds corpus-folder\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string work = std::filesystem::temp_directory_path() / "dvframe_seeds";
    std::filesystem::create_directories(work);
    struct Made
    {
        bool pal;
        int rate;
    };
    for (const Made& m : {Made{true, 48000}, Made{true, 44100}, Made{true, 32000}, Made{false, 48000}}) {
        const auto dv = dvaudiotest::FfmpegMakeDv(work, m.pal, "sine=frequency=1000:sample_rate=" + std::to_string(m.rate), 0.2);
        const size_t frameBytes = m.pal ? 144000 : 120000;
        // Takes at most two frames and only whole ones, so an empty or short result writes no seed
        // or fewer. Settings 0x04 turn on rate checking alone; SeedOf makes that 0x05 for PAL.
        for (size_t f = 0; f < 2 && (f + 1) * frameBytes <= dv.size(); ++f)
            Write(folder, std::string("ffmpeg-") + (m.pal ? "pal-" : "ntsc-") + std::to_string(m.rate) + "-" +
                              std::to_string(f),
                  dvframefuzz::SeedOf(dv.data() + f * frameBytes, m.pal, 0x04));
    }
    for (bool pal : {true, false}) {
        // The board's standard comes first, because the blank frame and the samples per frame
        // depend on it. The rate code then selects 12-bit sound at 32 kHz for the encoder.
        dvaudiotest::UseBoard(pal);
        SetAudioRateCode(32012);
        CDvAudio job;
        auto frame = dvaudiotest::BlankFrame(pal);
        const int count = job.SamplesPerFrame(1, 32000);
        std::vector<int16_t> pairs(size_t(count) * 2);
        for (int i = 0; i < count; ++i) {
            pairs[2 * size_t(i)] = int16_t(30000 * std::sin(i * 0.2));
            // A ramp through the whole 16-bit range, extremes included: it starts at -32768,
            // reaches 32707 at i = 675 and wraps to -32732 at the next sample.
            pairs[2 * size_t(i) + 1] = int16_t(-32768 + (i * 97) % 65536);
            // The shared second buffer gets different slopes from the first pair, so mixed-up
            // channels would differ. The cast wraps: i = 1057 gives 32767, i = 1058 gives -32738.
            DvAudioData().decode2[2 * i] = int16_t(i * 31);
            DvAudioData().decode2[2 * i + 1] = int16_t(-i * 29);
        }
        job.EncodeDvAudio(1, frame.data(), pairs.data(), count, 32000);
        // Has to precede SeedOf, which copies the blocks as they are then. Settings 0x1E mean
        // forced audio, rate checking and, from bits 3 and 4, the last rate code, 32012, matching
        // how the frame was packed.
        CDvAudio::SetDvFrameWide(frame.data());
        Write(folder, std::string("engine-12bit-") + (pal ? "pal" : "ntsc"), dvframefuzz::SeedOf(frame.data(), pal, 0x1E));
    }
    return 0;
}
