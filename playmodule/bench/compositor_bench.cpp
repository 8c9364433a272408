// The compositor's picture work on a PAL frame (720 x 576), each as a ratio to a memcpy of the
// frame in the same run: the layer blend without and with alpha, the YUY2 to RGB conversion and
// the title raster, all on the two field threads; and the blend on the field threads against one
// thread doing both fields. Wall time, the best of 5 runs of 50 repeats. Run by hand:
// compositor_bench.
#include "FieldRenderThread.h"
#include "RtObject.h"
#include "RtPixelJobs.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kLines = 576;
constexpr size_t kFrame = size_t(kLines) * 1440;

double Best(const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i)
            work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 50;
        best = std::min(best, seconds);
    }
    return best;
}

struct Blend : FieldJobTarget {
    Blend(BYTE* o, const BYTE* u, const uint16_t* a, int b) : out(o), upper(u), alpha(a), opacity(b) {}
    BYTE* out;
    const BYTE* upper;
    const uint16_t* alpha;
    int opacity;
    void BlendField(int f) override
    {
        if (alpha)
            RtBlendFieldAlpha(out, upper, alpha, RECT{0, 0, 720, kLines}, kLines, f, opacity);
        else
            RtBlendField(out, upper, kLines, f, opacity);
    }
};

}  // namespace

int main()
{
    FieldRenderThread::User pool;
    if (!pool.Created()) {
        std::fprintf(stderr, "no field threads\n");
        return 1;
    }
    std::vector<BYTE> a(kFrame), b(kFrame), rgb(size_t(720) * kLines * 4);
    std::vector<uint16_t> alpha(size_t(720) * kLines);
    for (size_t i = 0; i < kFrame; ++i)
        a[i] = BYTE(i * 7), b[i] = BYTE(i * 13);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint16_t(i % 4097);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = BYTE(i * 3);

    const double copy = Best([&] { std::memcpy(a.data(), b.data(), kFrame); });
    Blend plain(a.data(), b.data(), nullptr, 1500);
    Blend keyed(a.data(), b.data(), alpha.data(), 3000);
    const double blend = Best([&] { RtRunFieldJob(FieldRenderThread::jobBlend, &plain); });
    const double blendAlpha = Best([&] { RtRunFieldJob(FieldRenderThread::jobBlend, &keyed); });
    const double oneThread = Best([&] {
        plain.BlendField(0);
        plain.BlendField(1);
    });
    std::vector<BYTE> out(size_t(720) * kLines * 4);
    RtConversionJob toRgb({a.data(), 720, kLines, out.data(), 720, kLines, RtConversion::yuy2ToRgb});
    const double convert = Best([&] { toRgb.Run(); });
    RtTitlePicture title;
    title.nWidth = 720;
    title.nHeight = kLines;
    title.pYuy2 = b.data();
    title.pAlpha = alpha.data();
    title.key.transType = 4;
    const double raster = Best([&] {
        std::vector<BYTE> drawn = rgb;  // the raster takes the RGB picture
        title.pRgb = drawn.data();
        title.Rasterize();
    });
    title.pYuy2 = nullptr;
    title.pAlpha = nullptr;
    std::printf("memcpy of a PAL frame        %8.3f ms\n", copy * 1e3);
    std::printf("blend (job 2)                %8.3f ms  %5.2f x memcpy\n", blend * 1e3, blend / copy);
    std::printf("blend under alpha (job 2)    %8.3f ms  %5.2f x memcpy\n", blendAlpha * 1e3, blendAlpha / copy);
    std::printf("YUY2 to RGB (job 5 mode 1)   %8.3f ms  %5.2f x memcpy\n", convert * 1e3, convert / copy);
    std::printf("title raster (job 4)         %8.3f ms  %5.2f x memcpy (with the picture's copy)\n", raster * 1e3,
                raster / copy);
    std::printf("blend, one thread both fields%8.3f ms  field threads / one thread = %4.2f\n", oneThread * 1e3,
                blend / oneThread);
    return 0;
}
