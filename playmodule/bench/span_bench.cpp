// Render cost of a cut list's spans: the CPU time the render thread spends on one frame of a
// plain DV span and of a video-filter span (a luma gain by the video filter plug-in), each as a
// ratio to one software DV decode of the same frame in the same run. The spans play in a loop
// through the engine against a recording device (the reader and the decoders on their threads),
// and the render thread's time is taken around each frame's request and render. The best of
// three runs of 200 frames each. Run by hand: span_bench.
#include "RtCutList.h"
#include "RtEngine.h"
#include "RtObject.h"
#include "readertest.h"
#include "testhost.h"

#include "qmcmzdv.h"

#include <win32test/machine.h>
#include <win32x/paths.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int kFrames = 200;

// Stands for a segment's root on the render thread and counts the thread's time in it.
class Timed : public RtObject {
public:
    explicit Timed(RtObject* pInner) : RtObject(pInner->m_pOwner, 0, pInner->GetType()), m_pInner(pInner)
    {
        m_nStatus = pInner->GetStatus();
    }
    void BeginPlay() override { m_pInner->BeginPlay(); }
    void EndPlay() override { m_pInner->EndPlay(); }
    void Request(int nFrame, void* pPicture, void* pDv) override
    {
        const double t = ThreadSeconds();
        m_pInner->Request(nFrame, pPicture, pDv);
        seconds += ThreadSeconds() - t;
    }
    void Render(int nFrame, void* pPicture, void* pDv) override
    {
        const double t = ThreadSeconds();
        m_pInner->Render(nFrame, pPicture, pDv);
        // The still the stop shows is not play.
        if (RtEngine::Get().IsPlaying()) {
            seconds += ThreadSeconds() - t;
            ++frames;
        }
    }
    RtObject* Clone(RtSegment*) const override { return nullptr; }
    RtObject* m_pInner;
    std::atomic<int> frames{0};
    double seconds = 0;
};

}  // namespace

int main()
{
    const std::string root = std::filesystem::temp_directory_path() / ("span_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root + "/drive_c/clips");
    win32test::SetMachineRoot(root);

    // A clip of real DV frames: a luma ramp that moves with the frame.
    avitest::AviSpec spec = readertest::Spec(false, 20);
    const BITMAPINFOHEADER header = avitest::Yuy2Header(480);
    std::vector<BYTE> picture(480 * 1440);
    for (int i = 0; i < 20; ++i) {
        for (size_t p = 0; p < picture.size(); p += 2) {
            picture[p] = BYTE(16 + (p / 2 % 720 + size_t(i) * 7) % 200);
            picture[p + 1] = BYTE(128 + (p / 1440) % 32);
        }
        spec.chunks[size_t(i)].data.assign(120000, 0);
        SoftCodecEncodeDV(&header, picture.data(), spec.chunks[size_t(i)].data.data());
    }
    avitest::SaveFile(root + "/drive_c/clips/ramp.avi", readertest::Build(spec));
    const std::string path = "C:\\clips\\ramp.avi";

    const std::string plugin =
        win32::detail::ToWindowsPath(win32test::TestProgramFolder()) + "\\Plug-ins\\fl-Sarvico Video Filter.prm";
    HMODULE module = LoadLibraryA(plugin.c_str());
    RtModule().decodeDv = SoftCodecDecodeDV;
    RtModule().stillDecodeDv = SoftCodecDecodeDV;
    RtModule().encodeDv = SoftCodecEncodeDV;
    RtModule().videoFilter = module ? reinterpret_cast<PrFilterEntry>(GetProcAddress(module, "xFilter")) : nullptr;
    if (!RtModule().videoFilter) {
        std::fprintf(stderr, "the video filter plug-in is missing: %s\n", plugin.c_str());
        return 1;
    }

    testhost::Host host;
    testhost::RecordingHal hal;
    hal.bufferLevel = 5;  // the board keeps up
    RtModule().settings.stopAtFrameDrop = 0;
    testhost::g_nextDevice = &hal;
    auto list = std::make_unique<RtCutList>(&host.record, &host.cut, &testhost::Factory, &host.audio, nullptr);

    // Frames 0-19 the plain clip, 20-39 the clip under the filter.
    PrCutRecord cut{36, 1, 0, 1900, 2997, 100, nullptr, 0, nullptr};
    PrLayerNode node{};
    PrClipRecord clip{};
    PrSetText(clip.body.path, path.c_str());
    clip.body.fileType = kPrFileTypeAviv;
    clip.body.subtype = PrFourCc('d', 'v', 's', 'd');
    clip.body.length = 2000;
    clip.body.sourceScale = 100;
    clip.body.speed = 1.0;
    node.clip = &clip;
    cut.layers = &node;
    list->InsertSegment(&cut);

    PrClipRecord shifted = clip;
    shifted.body.start = 2000;
    PrClipRecord filter{};
    filter.type = 1;
    PrKeyframe key{0, host.memory.newHandle(8)};
    const int32_t params[2] = {320, -10};
    std::memcpy(*key.data, params, sizeof params);
    PrFilterBody body{};
    PrSetText(body.name, "fl-Sarvico Video Filter");
    body.input = &shifted;
    body.start = 2000;
    body.length = 2000;
    body.keyframeCount = 1;
    body.keyframes = &key;
    std::memcpy(&filter.body, &body, sizeof body);
    PrCutRecord filtered = cut;
    filtered.start = 2000;
    filtered.end = 3900;
    PrLayerNode filterNode{};
    filterNode.clip = &filter;
    filtered.layers = &filterNode;
    list->InsertSegment(&filtered);

    RtSegment* plain = list->Lookup(0);
    RtSegment* withFilter = list->Lookup(20);
    if (!plain || !withFilter || plain->GetStatus() != 0 || withFilter->GetStatus() != 0) {
        std::fprintf(stderr, "the spans did not build\n");
        return 1;
    }

    std::vector<BYTE> out(480 * 1440), dv(144000), frame(120000);
    BITMAPINFOHEADER decode = header;
    decode.biSize = 0xC4000000u;
    double best[3] = {1e9, 1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        double t = ThreadSeconds();
        for (int i = 0; i < kFrames; ++i) {
            std::memcpy(frame.data(), spec.chunks[size_t(i % 20)].data.data(), frame.size());
            SoftCodecDecodeDV(frame.data(), &decode, out.data());
        }
        best[0] = std::min(best[0], (ThreadSeconds() - t) / kFrames);
        for (int s = 0; s < 2; ++s) {
            RtSegment* segment = s ? withFilter : plain;
            Timed timed(segment->m_pRoot);
            segment->m_pRoot = &timed;
            RtEngine& engine = RtEngine::Get();
            engine.Play(list.get(), segment->m_nStart, segment->m_nStart, segment->m_nEnd, TRUE, 1, 1);
            while (timed.frames < kFrames)
                Sleep(1);
            engine.Stop(list.get());
            segment->m_pRoot = timed.m_pInner;
            best[1 + s] = std::min(best[1 + s], timed.seconds / timed.frames);
        }
    }
    std::printf("one SoftCodecDecodeDV:      %.3f ms\n", best[0] * 1e3);
    std::printf("plain DV span, a frame:     %.3f ms  (ratio %.2f)\n", best[1] * 1e3, best[1] / best[0]);
    std::printf("video filter span, a frame: %.3f ms  (ratio %.2f)\n", best[2] * 1e3, best[2] / best[0]);

    list.reset();
    RtEngine::Get().Shutdown(TRUE);
    host.memory.disposeHandle(key.data);
    FreeLibrary(module);
    std::filesystem::remove_all(root);
    return 0;
}
