// Time of one frame of each effect (720 x 576 frame, 600 x 120 title, the in part half way)
// against the effect manager's drawing alone; run by hand, not by CTest.
#include "titles.h"

#include <fxbroker.h>

#include <win32/libloaderapi.h>

#include <benchmark/benchmark.h>

namespace {

using fxtest::Frame;
using fxtest::MakeBlock;
using fxtest::Title;

constexpr int kX = 60, kY = 228, kW = 600, kH = 120;

const char* const kNames[] = {
    "Laser Left",     "Laser Right",     "Laser Up",     "Laser Down",
    "SoftWipe Left",  "SoftWipe Right",  "SoftWipe Up",  "SoftWipe Down",
    "SoftSlide Left", "SoftSlide Right", "SoftSlide Up", "SoftSlide Down",
};

Title MakeTitle(int w, int h)
{
    return Title(w, h, [](int i, int j) { return uint16_t((i + j) % 3 ? FX_OPAQUE : 2048); },
                 [](int i, int j) { return uint32_t(i * 0x010203 + j); });
}

// With `ownShare` the frame is described as having no columns (no lines for Laser Right, whose
// picture reaches the frame's right edge): the effect manager then draws nothing and what is
// timed is the plug-in's own work.
void RenderFrame(benchmark::State& state, bool ownShare)
{
    static EFFECTSPROC effects = reinterpret_cast<EFFECTSPROC>(GetProcAddress(LoadLibraryA("sfxmotor.dll"), "Effects"));
    const int index = int(state.range(0));
    EFFECTPROC effect = effects(index);
    Frame frame;
    Title title = MakeTitle(kW, kH);
    EffectBlock block = MakeBlock(title, frame, kX, kY, 50, 25, 25);
    block.currentFrame = 12;
    if (ownShare)
        (index == 1 ? block.frameHeight : block.frameWidth) = 0;
    EffTextCalculateBegin();
    effect(kFxInBegin, &block);
    for (auto _ : state) {
        effect(kFxInRender, &block);
        benchmark::ClobberMemory();
    }
    effect(kFxInEnd, &block);
    EffTextCalculateEnd();
    state.SetLabel(kNames[index]);
}

void Render(benchmark::State& state)
{
    RenderFrame(state, false);
}

void OwnShare(benchmark::State& state)
{
    RenderFrame(state, true);
}

// The drawing of an element of w x h, once per field, as the renders draw it.
void Draw(benchmark::State& state)
{
    Frame frame;
    Title title = MakeTitle(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        for (int field : {2, 1})
            EffTextCalculate(title.element(), frame.data(), frame.pitch(), frame.width(), frame.height(),
                             state.range(0) == kW ? kX : 0, 1, state.range(1) == kH ? kY : 0, 1, FX_OPAQUE, field);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(Render)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);
BENCHMARK(OwnShare)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);
// The title, the widened pictures of Laser Left and Right, the heightened ones of Up and Down.
BENCHMARK(Draw)->Args({kW, kH})->Args({660, kH})->Args({kW, 348})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
