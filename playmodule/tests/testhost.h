// A small host for the play module's tests: project values, the memory and timeline groups, a
// settings record, and a device double that records every call it gets and answers what the
// test sets.
#pragma once

#include "IHal.h"
#include "RtCutList.h"
#include "RtEngine.h"
#include "premiere/PrPlayHost.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testhost {

// The module-wide state as a fresh start leaves it, with the software DV codec bound as the
// module binds it at load.
inline void ResetModule()
{
    RtModule() = RtModuleState{};
    RtModule().decodeDv = SoftCodecDecodeDV;
    RtModule().stillDecodeDv = SoftCodecDecodeDV;
    RtModule().encodeDv = SoftCodecEncodeDV;
}

// The device double.
class RecordingHal final : public IHal, public IHalAudio {
public:
    RecordingHal(bool pal = false, int streams = 1, uint32_t flags = kHalBoardDvFrames)
        : pal(pal), picture(size_t(pal ? 576 : 480) * 1440), dv(144000)
    {
        info.displayName = "test board";
        info.streamCount = streams;
        info.realtime = 1;
        info.flags = flags;
    }

    std::vector<std::string> calls;
    mutable std::mutex callsLock;
    bool pal;
    int32_t audioMode = 0;
    int32_t bufferLevel = 0;
    int drainAt = -1;
    std::atomic<int> buffersHanded{0};
    int32_t printToTape = 0;
    int32_t pauseField = 0;
    int32_t enableAnswer = 1;  // of Enable(window, 1)
    int releases = 0;
    HalBoardInfo info{};
    std::vector<BYTE> picture;
    std::vector<BYTE> dv;

    // The frames the engine made, as sums of their DV frame and picture, when asked for.
    bool recordFrames = false;
    std::vector<uint64_t> dvSums, pictureSums;
    bool handedOut = false;

    static uint64_t Sum(const BYTE* p, size_t n)
    {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
        return h;
    }
    // Notes the frame in the buffers (the last one once play is over).
    void NoteFrame()
    {
        dvSums.push_back(Sum(dv.data(), pal ? 144000 : 120000));
        pictureSums.push_back(Sum(picture.data(), picture.size()));
    }

    // The reader thread and the render thread both call the device.
    void Log(const std::string& s)
    {
        std::lock_guard<std::mutex> lock(callsLock);
        calls.push_back(s);
    }
    // The calls whose names start with the prefix, in order.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(callsLock);
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }

    void* GetInterface(int32_t id) override
    {
        Log("GetInterface(" + std::to_string(id) + ")");
        return id == kHalInterfaceAudio || id == kHalInterfaceAudioAlias ? static_cast<IHalAudio*>(this)
                                                                         : static_cast<void*>(static_cast<IHal*>(this));
    }
    int32_t Initialize(HWND, int32_t rate, uint32_t flags) override
    {
        Log("Initialize(" + std::to_string(rate) + "," + std::to_string(flags) + ")");
        return 1;
    }
    int32_t Enable(HWND, int32_t on) override
    {
        Log("Enable(" + std::to_string(on) + ")");
        return on ? enableAnswer : 1;
    }
    int32_t Update(int32_t s) override
    {
        Log("Update(" + std::to_string(s) + ")");
        return 1;
    }
    int32_t Release() override
    {
        Log("Release");
        ++releases;
        return 0;
    }
    int32_t Delete() override { return 0; }
    int32_t SetWindow(HWND, const RECT*) override
    {
        Log("SetWindow");
        return 1;
    }
    int32_t Paint() override { return 1; }
    int32_t Play(int32_t a, int32_t b, int32_t c) override
    {
        Log("Play(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")");
        return 1;
    }
    int32_t Stop() override
    {
        Log("Stop");
        return 1;
    }
    int32_t Resume() override { return 1; }
    int32_t Mute(int32_t on) override
    {
        Log("Mute(" + std::to_string(on) + ")");
        return 1;
    }
    // The level answers 0 (drained) once drainAt buffers were handed out.
    int32_t GetBufferLevel() override { return drainAt >= 0 && buffersHanded >= drainAt ? 0 : bufferLevel; }
    int32_t IsPrintToTape() override { return printToTape; }
    int32_t GetPlayedFrames() override { return 0; }
    void* GetNextFrameBuffer() override { return picture.data(); }
    void* GetCurrentFrameBuffer() override { return picture.data(); }
    void* GetBlankFrameBuffer() override { return picture.data(); }
    int32_t WriteAudio(const int16_t*, int32_t, int32_t, int32_t) override { return 0; }
    int32_t ShowStatus(int32_t) override { return 1; }
    int32_t GetVideoStandard() override { return pal ? 1 : 0; }
    int32_t IsVideoOutputOn() override { return 1; }
    int32_t GetOutputPosition() override { return 0; }
    int32_t GetPauseField() override { return pauseField; }
    const HalBoardInfo* GetBoardInfo() override { return &info; }
    int32_t SetLeadFrames(int32_t n) override
    {
        Log("SetLeadFrames(" + std::to_string(n) + ")");
        return 1;
    }
    int32_t GetBuffers(void** p, void** d) override
    {
        Log("GetBuffers");
        if (recordFrames && handedOut)
            NoteFrame();
        handedOut = true;
        ++buffersHanded;
        *p = picture.data();
        *d = dv.data();
        return 1;
    }
    int32_t GetAudioMode() override { return audioMode; }

    int32_t FeedAudio(HalAudioReader) override { return 1; }
    int32_t PrimeAudio(void*, int32_t first, int32_t count) override
    {
        Log("PrimeAudio(" + std::to_string(first) + "," + std::to_string(count) + ")");
        return 1;
    }
    int32_t StartAudio(void*, int32_t, HalAudioReader) override { return 1; }
    int32_t CueAudio(void*, int32_t, HalAudioReader) override
    {
        Log("CueAudio");
        return 1;
    }
    int32_t FeedAudio2(HalAudioReader2, int32_t) override { return 1; }
    int32_t StartAudio2(void*, int32_t, HalAudioReader2, int32_t) override { return 1; }
    int32_t CueAudio2(void*, int32_t, HalAudioReader2, int32_t) override { return 1; }
    int32_t SetVolume(int32_t) override { return 1; }
    int32_t SetAudioRange(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 1; }
};

// A cut record of black over frames [s, e] (NTSC time units).
inline PrCutRecord BlackCut(int s, int e)
{
    PrCutRecord cut{};
    cut.size = 36;
    cut.kind = 1;
    cut.start = s * 100;
    cut.end = e * 100;
    cut.rate = 2997;
    cut.scale = 100;
    return cut;
}

// A cut record of one opaque DV clip over [s, e], its first frame the file's frame `in`.
struct ClipHolder {
    PrCutRecord cut{};
    PrLayerNode node{};
    PrClipRecord clip{};
};
inline std::unique_ptr<ClipHolder> ClipCut(const std::string& path, int s, int e, int in = 0, double speed = 1.0,
                                           int options = 0, const char* subtype = "dvsd", int scale = 100)
{
    auto h = std::make_unique<ClipHolder>();
    h->cut = BlackCut(s, e);
    h->cut.start = s * scale;
    h->cut.end = e * scale;
    h->cut.scale = scale;
    h->cut.layers = &h->node;
    h->node.clip = &h->clip;
    PrSetText(h->clip.body.path, path.c_str());
    h->clip.body.fileType = kPrFileTypeAviv;
    h->clip.body.subtype = PrFourCc(subtype[0], subtype[1], subtype[2], subtype[3]);
    h->clip.body.start = s * scale;
    h->clip.body.length = (e - s + 1) * scale;
    h->clip.body.inPoint = in * scale;
    h->clip.body.sourceScale = scale;
    h->clip.body.speed = speed;
    h->clip.body.optionBits = options;
    return h;
}

// The host: one at a time (its callbacks are plain functions).
class Host {
public:
    Host()
    {
        current = this;
        memory.newPtr = [](int32_t size) -> void* {
            ++current->allocations;
            return std::malloc(size_t(size));
        };
        memory.disposePtr = [](void* p) {
            ++current->releases;
            std::free(p);
        };
        // A handle is the address of a block's address; its size stands before the block.
        memory.newHandle = [](int32_t size) -> void** {
            ++current->handles;
            auto* box = static_cast<int32_t*>(std::malloc(sizeof(void*) + 16 + size_t(size)));
            box[0] = size;
            void** handle = reinterpret_cast<void**>(box + 4);
            *handle = reinterpret_cast<char*>(box) + 16 + sizeof(void*);
            return handle;
        };
        memory.disposeHandle = [](void** h) {
            --current->handles;
            std::free(reinterpret_cast<int32_t*>(h) - 4);
        };
        memory.getHandleSize = [](void** h) -> int32_t { return (reinterpret_cast<int32_t*>(h) - 4)[0]; };
        memory.lockHandle = [](void** h) -> void* { return *h; };
        memory.unlockHandle = [](void**) {};
        timeline.rebuild = [](int32_t a, int32_t s, int32_t e, int32_t all) -> int32_t {
            current->rebuilds.push_back({a, s, e, all});
            return 0;
        };
        timeline.pictureInfo = [](void* handle, PrPictureInfo* info) -> int32_t {
            if (handle != &current->hostPicture)
                return -1;
            *info = current->hostPictureInfo;
            return 0;
        };
        timeline.picturePixels = [](void* handle) -> const void* {
            return handle == &current->hostPicture ? current->hostPicture.data() : nullptr;
        };
        timeline.invalidateRange = [](int32_t, int32_t s, int32_t e, int32_t, const char*) -> int32_t {
            current->invalidations.push_back({s, e});
            return 0;
        };
        // The host's frames: a title is drawn from the picture the test gave its file reference.
        frames.newFrame = [](const RECT* bounds) -> void* {
            current->frameCalls.push_back("new");
            auto* frame = new HostFrame{*bounds, {}};
            frame->pixels.assign(size_t(bounds->right - bounds->left) * size_t(bounds->bottom - bounds->top) * 4, 0);
            return frame;
        };
        frames.drawClip = [](void* frame, int32_t code, int32_t reference) -> int32_t {
            current->frameCalls.push_back("draw " + std::to_string(code) + " " + std::to_string(reference));
            auto it = current->titles.find(reference);
            auto* f = static_cast<HostFrame*>(frame);
            if (it == current->titles.end() || it->second.size() != f->pixels.size())
                return -1;
            ++current->draws;
            f->pixels = it->second;
            return 0;
        };
        frames.lockFrame = [](void* frame) -> void* {
            current->frameCalls.push_back("lock");
            return static_cast<HostFrame*>(frame)->pixels.data();
        };
        frames.unlockFrame = [](void*) { current->frameCalls.push_back("unlock"); };
        frames.disposeFrame = [](void* frame) {
            current->frameCalls.push_back("dispose");
            delete static_cast<HostFrame*>(frame);
        };
        utilities.memory = &memory;
        utilities.frames = &frames;
        utilities.timeline = &timeline;
        record.version = 3;
        record.utilities = &utilities;
        record.settings = &settings;
        record.projectValue = [](void*, int32_t id) -> int32_t {
            current->asked.push_back(id);
            auto it = current->values.find(id);
            return it == current->values.end() ? 0 : it->second;
        };
        RtResetSettings(settings);
        settings.tag = kPrSettingsTag;
        Ntsc();
    }
    ~Host() { current = nullptr; }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void Ntsc(int width = 720)
    {
        values = {{1, width}, {2, 480}, {11, 100}, {12, 2997}, {6, 2}, {8, 2}, {9, 16}, {10, 48000}, {13, 262174}};
        cut.frameDuration = 100;
    }
    void Pal(int width = 720)
    {
        values = {{1, width}, {2, 576}, {11, 1}, {12, 25}, {6, 2}, {8, 2}, {9, 16}, {10, 48000}, {13, 262174}};
        cut.frameDuration = 1;
    }

    static Host* current;
    std::map<int32_t, int32_t> values;
    std::vector<int32_t> asked;
    int allocations = 0;
    int releases = 0;
    int handles = 0;
    std::vector<std::vector<int32_t>> rebuilds;
    std::vector<std::pair<int32_t, int32_t>> invalidations;
    // The host's picture for selector 49 (32-bit B, G, R, A, top-down).
    std::vector<BYTE> hostPicture;
    PrPictureInfo hostPictureInfo{};
    // The titles the host draws, by file reference (720 x lines, B, G, R, A, bottom-up), and
    // the frame services' calls.
    struct HostFrame {
        RECT bounds;
        std::vector<BYTE> pixels;
    };
    std::map<int32_t, std::vector<BYTE>> titles;
    int draws = 0;
    std::vector<std::string> frameCalls;
    PrMemoryGroup memory{};
    PrFrameGroup frames{};
    PrTimelineGroup timeline{};
    PrUtilityTable utilities{};
    PrHostRecord record{};
    PrPlaySettings settings{};
    PrAudioRecord audio{};
    PrCutDescription cut{};
};
inline Host* Host::current = nullptr;

// The device factory hands out the double the test set.
inline RecordingHal* g_nextDevice = nullptr;
inline IHal* WINAPI Factory(void*) { return g_nextDevice; }

// A cut record: one opaque layer holding a filter over a DV clip, its parameters a gain and an
// offset in one host handle (the caller gives it back).
struct FilterHolder {
    PrCutRecord cut{};
    PrLayerNode node{};
    PrClipRecord filter{};
    PrClipRecord clip{};
    PrKeyframe keyframe{};
};
inline std::unique_ptr<FilterHolder> FilterCut(Host& host, const std::string& path, int s, int e, int32_t gain,
                                               int32_t offset, const char* name = "fl-Sarvico Video Filter")
{
    auto h = std::make_unique<FilterHolder>();
    auto clip = ClipCut(path, s, e);
    h->cut = clip->cut;
    h->clip = clip->clip;
    h->cut.layers = &h->node;
    h->node.clip = &h->filter;
    h->filter.type = 1;
    PrFilterBody body{};
    PrSetText(body.name, name);
    body.input = &h->clip;
    body.start = s * 100;
    body.length = (e - s + 1) * 100;
    body.keyframeCount = 1;
    body.keyframes = &h->keyframe;
    std::memcpy(&h->filter.body, &body, sizeof body);
    void** data = host.memory.newHandle(8);
    std::memcpy(*data, &gain, 4);
    std::memcpy(static_cast<char*>(*data) + 4, &offset, 4);
    h->keyframe.data = data;
    return h;
}

}  // namespace testhost
