// The overlay copy at half and quarter size and the preview conversion of a PAL picture, each
// beside a memcpy of the bytes it reads, in the same run.
#include <hal/picture.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times hal::CopyPicture and hal::ConvertYuy2ToRgb on a synthetic picture, with plain memcpy runs
// as the yardstick. Buffers are made and filled before each timed loop, so only the call itself is
// measured.
constexpr int kWidth = 720, kLines = 576;
// Two bytes a pixel, 829440 in all.
constexpr size_t kPicture = size_t(kWidth) * kLines * 2;

std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> p(kPicture);
    // i * 31 alone repeats every 256 bytes; the shifted term changes the pattern every 2048.
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(i * 31 + (i >> 11));
    return p;
}

void MemcpyPicture(benchmark::State& state)
{
    const std::vector<uint8_t> source = Picture();
    std::vector<uint8_t> out(kPicture);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), kPicture);
        // Keeps the compiler from dropping a copy whose result is never read.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPicture));
}

void CopyPictureCode(benchmark::State& state)
{
    const std::vector<uint8_t> source = Picture();
    std::vector<uint8_t> surface(size_t(720) * 2 * kLines);
    const int code = int(state.range(0));
    for (auto _ : state) {
        // The pitch of 1440 is 720 pixels of two bytes.
        hal::CopyPicture(surface.data(), 1440, source.data(), kWidth, kLines, code, 0);
        benchmark::DoNotOptimize(surface.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPicture));
}

void ConvertToRgb(benchmark::State& state)
{
    const std::vector<uint8_t> source = Picture();
    std::vector<uint8_t> rgb(size_t(kWidth) * kLines * 4);
    for (auto _ : state) {
        hal::ConvertYuy2ToRgb(rgb.data(), source.data(), kWidth, kLines);
        benchmark::DoNotOptimize(rgb.data());
    }
    // Counts the bytes read, not the twice as many written, so the rate compares with
    // MemcpyPicture.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPicture));
}

void MemcpyRgb(benchmark::State& state)
{
    // Sized like ConvertToRgb's output, four bytes a pixel.
    std::vector<uint8_t> source(size_t(kWidth) * kLines * 4, 1), out(source.size());
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

BENCHMARK(MemcpyPicture);
BENCHMARK(CopyPictureCode)->Arg(0)->Arg(1);
BENCHMARK(ConvertToRgb);
BENCHMARK(MemcpyRgb);

}  // namespace

BENCHMARK_MAIN();
