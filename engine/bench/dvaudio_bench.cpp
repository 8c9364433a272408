// The engine's DV frame audio against FFmpeg's DV demuxer extracting the same frames' audio, and
// the resampler against packing the same second of audio into frames, on one core.
//
// Each benchmark times both sides in turn within every iteration (which goes first alternates),
// so that a machine shared with other work slows both alike; the "ratio" counter is the figure to
// read: engine time over the other side's.
#include "AudioStream.h"
#include "DvAudio.h"
#include "dvaudio_stub.h"
#include "dvoracle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

struct Format
{
    bool pal;
    int rate;
    int code;
    const char* name;
};
const Format kFormats[] = {{true, 48000, 48000, "PAL 48 kHz"}, {false, 48000, 48000, "NTSC 48 kHz"},
                           {true, 32000, 32012, "PAL 32 kHz 12-bit"}};

void UseBoard(bool pal, int code)
{
    dvaudiotest::UseBoard(pal);
    SetAudioRateCode(code);
}

// `frames` frames packed with a tone by the engine.
struct Frames
{
    std::vector<uint8_t> stream;
    std::vector<std::vector<int16_t>> pairs;
    size_t frameBytes;
};

Frames Pack(CDvAudio& job, const Format& f, int frames)
{
    Frames out;
    const auto blank = dvaudiotest::BlankFrame(f.pal);
    out.frameBytes = blank.size();
    int64_t n = 0;
    for (int i = 0; i < frames; ++i) {
        const int count = job.SamplesPerFrame(i, f.rate);
        std::vector<int16_t> p(size_t(count) * 2);
        for (int k = 0; k < count; ++k, ++n)
            p[2 * size_t(k)] = p[2 * size_t(k) + 1] = int16_t(20000 * std::sin(double(n) * 0.13));
        auto frame = blank;
        job.EncodeDvAudio(i, frame.data(), p.data(), count, f.rate);
        out.stream.insert(out.stream.end(), frame.begin(), frame.end());
        out.pairs.push_back(std::move(p));
    }
    return out;
}

template <class A, class B>
void PairedRun(benchmark::State& state, A engine, B other, double unitsPerIteration)
{
    double engineSeconds = 0, otherSeconds = 0;
    bool engineFirst = false;
    auto timeEngine = [&] {
        const auto t = Clock::now();
        engine();
        engineSeconds += std::chrono::duration<double>(Clock::now() - t).count();
    };
    auto timeOther = [&] {
        const auto t = Clock::now();
        other();
        otherSeconds += std::chrono::duration<double>(Clock::now() - t).count();
    };
    for (auto _ : state) {
        engineFirst = !engineFirst;
        if (engineFirst) {
            timeEngine();
            timeOther();
        } else {
            timeOther();
            timeEngine();
        }
    }
    const double units = double(state.iterations()) * unitsPerIteration;
    state.counters["engine_us"] = engineSeconds / units * 1e6;
    state.counters["other_us"] = otherSeconds / units * 1e6;
    state.counters["ratio"] = engineSeconds / otherSeconds;
}

constexpr int kFrames = 50;

// Decoding a frame's audio against the demuxer extracting it (per frame).
void DecodeVersusDemuxer(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    UseBoard(f.pal, f.code);
    CDvAudio job;
    const Frames frames = Pack(job, f, kFrames);
    PairedRun(
        state,
        [&] {
            for (int i = 0; i < kFrames; ++i)
                benchmark::DoNotOptimize(job.DecodeDvAudio(frames.stream.data() + size_t(i) * frames.frameBytes, FALSE));
        },
        [&] { benchmark::DoNotOptimize(dvaudiotest::DemuxDvAudio(frames.stream)); }, kFrames);
    state.SetLabel(f.name);
}

// Packing a frame's audio against the demuxer extracting it (per frame).
void EncodeVersusDemuxer(benchmark::State& state)
{
    const Format& f = kFormats[state.range(0)];
    UseBoard(f.pal, f.code);
    CDvAudio job;
    Frames frames = Pack(job, f, kFrames);
    PairedRun(
        state,
        [&] {
            for (int i = 0; i < kFrames; ++i)
                benchmark::DoNotOptimize(job.EncodeDvAudio(i, frames.stream.data() + size_t(i) * frames.frameBytes,
                                                           frames.pairs[size_t(i)].data(),
                                                           int(frames.pairs[size_t(i)].size() / 2), f.rate));
        },
        [&] { benchmark::DoNotOptimize(dvaudiotest::DemuxDvAudio(frames.stream)); }, kFrames);
    state.SetLabel(f.name);
}

// Resampling one second of stereo (a block of a long stream) against packing that second's
// frames (PAL 48 kHz, 25 frames), per second of audio.
void ResampleVersusEncode(benchmark::State& state)
{
    static const int rates[][2] = {{32000, 48000}, {48058, 48048}, {44100, 48000}};
    const int from = rates[state.range(0)][0], to = rates[state.range(0)][1];
    const Format f = kFormats[0];
    UseBoard(true, 48000);
    CDvAudio job;
    Frames frames = Pack(job, f, 25);
    std::vector<int16_t> source(size_t(from) * 2), block(kDvReaderBlockBytes / 2);
    for (int i = 0; i < from; ++i)
        source[2 * size_t(i)] = source[2 * size_t(i) + 1] = int16_t(20000 * std::sin(i * 0.05));
    ResampleState resample;
    PairedRun(
        state,
        [&] {
            std::copy(source.begin(), source.end(), block.begin());
            benchmark::DoNotOptimize(Resample(from, from, reinterpret_cast<BYTE*>(block.data()), resample, FALSE,
                                              int(block.size() / 2), to));
        },
        [&] {
            for (int i = 0; i < 25; ++i)
                benchmark::DoNotOptimize(job.EncodeDvAudio(i, frames.stream.data() + size_t(i) * frames.frameBytes,
                                                           frames.pairs[size_t(i)].data(),
                                                           int(frames.pairs[size_t(i)].size() / 2), f.rate));
        },
        1);
    state.SetLabel(std::to_string(from) + " to " + std::to_string(to));
}

}  // namespace

BENCHMARK(DecodeVersusDemuxer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeVersusDemuxer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// An hour of audio: 3600 one-second blocks.
BENCHMARK(ResampleVersusEncode)->DenseRange(0, 2)->Iterations(3600)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
