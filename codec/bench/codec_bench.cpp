// Pictures a second through the compressor driver (ICCompress, ICDecompress through the host)
// against the software codec's entries called directly, on the same pictures, timed in turn
// within each iteration so that a shared machine slows both alike; "ratio" is the driver's time
// over the direct call's. The converting paths (another width, 16 bits) are timed against the
// board-size path of the same run.
//
// Runs against the board's daemon in a machine root of its own (NTSC, the software encoder).
#include "pictures.h"

#include <qmcmzdv.h>
#include <windows.h>
#include <vfw.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Pictures differ in width and depth only; the height is NTSC's throughout.
constexpr int kLines = 480;

// The zeroed fields matter: biCompression 0 is BI_RGB, which at 16 bits means 5-5-5, and
// biSizeImage may be 0 for it.
BITMAPINFOHEADER Rgb(int width, WORD bits)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = kLines;
    h.biPlanes = 1;
    h.biBitCount = bits;
    return h;
}

// Rows are padded to 4 bytes: 640 pixels of 24 bits take 1920 bytes, 921600 for the picture, while
// 641 would take 1924 rather than 1923.
size_t Bytes(const BITMAPINFOHEADER& h) { return ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4 * kLines; }

std::vector<uint8_t> Bars(const BITMAPINFOHEADER& h)
{
    softcodec::test::PictureSpec spec{h.biBitCount == 32 ? softcodec::test::Kind::Rgb32 : softcodec::test::Kind::Rgb24,
                                      false, int(h.biWidth), kLines};
    // Has to come before the picture is drawn, because the spec above knows just 24 and 32 bits
    // and would treat 16 as 24.
    if (h.biBitCount == 16)  // any bytes do for timing
        return std::vector<uint8_t>(Bytes(h), 0x5A);
    return softcodec::test::Picture(softcodec::test::ColourBars(spec.kind, int(h.biWidth), kLines), spec);
}

// Opened on first use and then shared by all the benchmarks, so main can choose the machine root
// before the driver loads. A failed open is remembered too: each benchmark then skips with an
// error.
HIC Codec()
{
    static HIC hic = [] {
        // The settings and the installation come before ICOpen, so the driver finds them when it
        // loads.
        WritePrivateProfileStringA("Tavik", "IrqTest", "0", "sarvico.ini");
        WritePrivateProfileStringA("Tavik", "HWCompress", "1", "sarvico.ini");
        WritePrivateProfileStringA("Tavik", "HWDecompress", "1", "sarvico.ini");
        ICInstall(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), reinterpret_cast<LPARAM>("kvtxcodc.dll"), nullptr,
                  ICINSTALL_DRIVER);
        return ICOpen(ICTYPE_VIDEO, mmioFOURCC('M', 'Z', 'D', 'V'), ICMODE_COMPRESS);
    }();
    return hic;
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Each iteration times one compression by the driver, then one direct encode. The direct one is
// always 720 wide and 24 bits, so for other formats the ratio includes the cost of converting.
void Compress(benchmark::State& state, int width, WORD bits)
{
    HIC hic = Codec();
    if (!hic) {
        state.SkipWithError("the codec does not open (no board?)");
        return;
    }
    BITMAPINFOHEADER in = Rgb(width, bits), out{}, direct = Rgb(720, 24);
    ICCompressGetFormat(hic, &in, &out);
    // Both encoders write to the same frame buffer; only the time counts, not the result.
    std::vector<uint8_t> picture = Bars(in), board = Bars(direct), frame(120000);
    double driver = 0, reference = 0;
    ICCompressBegin(hic, &in, &out);
    for (auto _ : state) {
        auto t0 = Clock::now();
        DWORD ckid, flags;
        if (LONG(ICCompress(hic, 0, &out, frame.data(), &in, picture.data(), &ckid, &flags, 0, 0, 0, nullptr,
                            nullptr)) != ICERR_OK)
            state.SkipWithError("ICCompress failed");
        auto t1 = Clock::now();
        SoftCodecEncodeDV(&direct, board.data(), frame.data());
        auto t2 = Clock::now();
        driver += Seconds(t0, t1);
        reference += Seconds(t1, t2);
    }
    ICCompressEnd(hic);
    // With 3 seconds in the driver and 2 in the direct calls the ratio is 1.5. The time the
    // library reports covers both calls, so the driver's own rate is worked out here from its
    // share alone.
    state.counters["ratio"] = driver / reference;
    state.counters["driver_fps"] = double(state.iterations()) / driver;
}

// The counterpart of Compress: one DV frame is encoded before the loop, outside the timing, and
// decoded in each iteration by the driver and then directly.
void Decompress(benchmark::State& state, int width, WORD bits)
{
    HIC hic = Codec();
    if (!hic) {
        state.SkipWithError("the codec does not open (no board?)");
        return;
    }
    BITMAPINFOHEADER direct = Rgb(720, 24);
    std::vector<uint8_t> board = Bars(direct), frame(120000), boardOut(Bytes(direct));
    SoftCodecEncodeDV(&direct, board.data(), frame.data());
    // The header carries the output's width, but the frame is always the 720-wide one encoded
    // above, so at 640 the driver has to narrow the picture.
    BITMAPINFOHEADER in = Rgb(width, 24);
    in.biCompression = mmioFOURCC('M', 'Z', 'D', 'V');
    in.biSizeImage = 120000;
    BITMAPINFOHEADER out = Rgb(width, bits);
    std::vector<uint8_t> picture(Bytes(out));
    ICDecompressBegin(hic, &in, &out);
    double driver = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (LONG(ICDecompress(hic, 0, &in, frame.data(), &out, picture.data())) != ICERR_OK)
            state.SkipWithError("ICDecompress failed");
        auto t1 = Clock::now();
        // Decodes to a buffer of its own at board size, since "picture" may be smaller: 921600
        // bytes at 640 wide against 1036800.
        SoftCodecDecodeDV(frame.data(), &direct, boardOut.data());
        auto t2 = Clock::now();
        driver += Seconds(t0, t1);
        reference += Seconds(t1, t2);
    }
    ICDecompressEnd(hic);
    state.counters["ratio"] = driver / reference;
    state.counters["driver_fps"] = double(state.iterations()) / driver;
}

// The arguments are width and bits a pixel. Real time decides the number of iterations, so waiting
// outside this process counts, as it does in Seconds.
BENCHMARK_CAPTURE(Compress, board_24, 720, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Compress, board_32, 720, 32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Compress, widen_640_24, 640, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Compress, board_16, 720, 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decompress, board_24, 720, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decompress, board_32, 720, 32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decompress, narrow_640_24, 640, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decompress, board_16, 720, 16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The root must be in the environment before the benchmarks run, as the first of them opens the
// codec.
int main(int argc, char** argv)
{
    // A machine root of the benchmark's own, unless one is given.
    if (!std::getenv("TAVIK_ROOT")) {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kvtxcodc-bench-XXXXXX";
        if (char* dir = mkdtemp(tmpl))
            setenv("TAVIK_ROOT", dir, 1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
