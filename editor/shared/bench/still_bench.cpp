// The still image dialog's work on a PAL pair: a save with the first field rebuilt where the
// picture moves (Motion only), against a save without filtering and against decoding the two
// frames and converting one without filter (no file). Run by hand:
// out/release/bin/editor_still_bench.
#include "StillCaptureDlg.h"

#include "avi_fixture.h"
#include "board_stub.h"
#include "testroot.h"

#include <pixlo.h>
#include <qmcmzdv.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class CBenchApp : public CWinApp { };
CBenchApp theApp;

using Bytes = std::vector<BYTE>;

// A PAL frame of a moving bar over a ramp: frame k has the bar 16 k pixels to the right, and
// the second field lags the first by 8 pixels.
Bytes Frame(int k)
{
    BITMAPINFOHEADER header = avitest::Yuy2Header(576);
    Bytes picture(size_t(1440) * 576);
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 720; ++x) {
            const int bar = 200 + 16 * k + (y % 2) * 8;
            BYTE* p = &picture[(size_t(y) * 720 + x) * 2];
            p[0] = BYTE(x >= bar && x < bar + 60 ? 220 : 40 + x / 6);
            p[1] = BYTE(x % 2 == 0 ? 100 + y / 8 : 150);
        }
    Bytes frame(144000);
    SoftCodecEncodeDV(&header, picture.data(), frame.data());
    return frame;
}

struct Owner : CStillImageOwner {
    Bytes frames[2] = {Frame(0), Frame(1)};
    BOOL GivesDvFrames() const override { return TRUE; }
    BOOL GrabDvFrames(BYTE* pFirst, BYTE* pSecond) override
    {
        std::copy(frames[0].begin(), frames[0].end(), pFirst);
        std::copy(frames[1].begin(), frames[1].end(), pSecond);
        return TRUE;
    }
    BOOL IsWide() override { return FALSE; }
    void SetStillField(int) override {}
};

void Save(benchmark::State& state, int field, int filter)
{
    win32test::ScopedMachineRoot root;
    IMG_Initialize();
    Owner owner;
    CStillCaptureDialog d;
    d.m_bPal = TRUE;
    d.AllocateBuffers();
    d.m_pOwner = &owner;
    d.m_nFieldMode = field;
    d.m_nFilterMode = filter;
    for (auto _ : state)
        d.ProcessAndSave("C:\\still.bmp");
    if (d.m_SavedFiles.GetSize() == 0)
        state.SkipWithError("nothing saved");
}

void BM_SaveMotionOnly(benchmark::State& state) { Save(state, 1, 2); }
void BM_SaveFullScreen(benchmark::State& state) { Save(state, 1, 1); }
void BM_SaveWithoutFilter(benchmark::State& state) { Save(state, 0, 0); }

void BM_DecodeTwoAndConvert(benchmark::State& state)
{
    Owner owner;
    Bytes yuy2[2] = {Bytes(size_t(1440) * 576), Bytes(size_t(1440) * 576)}, rgb(size_t(2160) * 576);
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            Bytes frame = owner.frames[i];
            CStillCaptureDialog::MarkFieldByte(frame.data(), TRUE, 0xFC);
            CStillCaptureDialog::DecodeFrame(frame.data(), 576, yuy2[i].data());
        }
        CStillCaptureDialog::Yuy2ToRgb(yuy2[0].data(), rgb.data(), 576);
        benchmark::DoNotOptimize(rgb.data());
    }
}

BENCHMARK(BM_SaveMotionOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFullScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithoutFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTwoAndConvert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    enginetest::SetBoardAdjustments(1, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
