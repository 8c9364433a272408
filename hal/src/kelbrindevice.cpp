// The realtime device of the Kelbrin-RT family: the client fills uncompressed pictures and their
// audio straight into the family library's ring, a few frames ahead of the output counter, and
// commits them; the device keeps the still picture for while the output is off and hands the
// board back to other programs after the output went off.
#include "devices.h"
#include "realtime.h"
#include "volx.h"

#include <families/audioarea.h>
#include <hal/audiofeed.h>
#include <hal/dvaudio.h>

#include <SharedStateBlock.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace hal {
namespace {

constexpr int kWidth = kPictureWidth;

// The ring entries of the realtime core, by their place in the bound table.
enum Rtu { kVideoDmaInfo, kBegin, kStart, kPause, kStop, kEnd, kFrame, kFrameAddr, kSetFrame, kError, kSetupAudio };

template <class F>
F RtuEntry(Rtu which)
{
    return reinterpret_cast<F>(g_kvt.rtu[which]);
}

struct KelbrinClass : RealtimeClass {
    int32_t ringFrames = 0;
    // The error watch of the frame queue.
    bool errorFlag = false;
    int32_t healthy = 0, healthyStamp = -1, errors = 0, errorStamp = -1;
    int32_t appliedRate = -1, appliedAspect = -1;
};
KelbrinClass* g_klb = nullptr;

KelbrinClass& K()
{
    if (!g_klb)
        g_klb = new KelbrinClass();
    return *g_klb;
}

uint32_t State()
{
    return g_kvt.KvtGetDriverState();
}
bool Begun(uint32_t s)
{
    return s == 512 || s == 513 || s == 514;
}
int32_t Counter()
{
    return int32_t(RtuEntry<DWORD(WINAPI*)()>(kFrame)());
}
uint8_t* RingPicture(int32_t n)
{
    return static_cast<uint8_t*>(RtuEntry<LPVOID(WINAPI*)(DWORD)>(kFrameAddr)(DWORD(n)));
}
DWORD Commit(int32_t w)
{
    return RtuEntry<DWORD(WINAPI*)(DWORD)>(kSetFrame)(DWORD(w));
}
BOOL StartRing()
{
    return RtuEntry<BOOL(WINAPI*)()>(kStart)();
}
BOOL StopRing()
{
    return RtuEntry<BOOL(WINAPI*)()>(kStop)();
}
BOOL EndRing()
{
    return RtuEntry<BOOL(WINAPI*)()>(kEnd)();
}
BOOL BeginRing()
{
    return RtuEntry<BOOL(WINAPI*)()>(kBegin)();
}
BOOL PauseRing(DWORD on)
{
    return RtuEntry<BOOL(WINAPI*)(DWORD)>(kPause)(on);
}
BOOL SetupAudio(int32_t rate)
{
    return RtuEntry<BOOL(WINAPI*)(DWORD, DWORD)>(kSetupAudio)(DWORD(rate), 16);
}
BOOL OutputError()
{
    return RtuEntry<BOOL(WINAPI*)()>(kError)();
}

int32_t& StartUpWord()
{
    return K().common->block.startingUp;
}

int32_t Armed()
{
    return Word(K().common->block.realtimePlaying).load(std::memory_order_relaxed);
}

void CALLBACK KelbrinReleaseTimer(HWND, UINT, UINT_PTR, DWORD);

class KelbrinRtDevice final : public RealtimeDevice
{
public:
    KelbrinRtDevice()
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!SetUp()) {
            FreeClassIfUnused(g_klb);
            throw std::runtime_error("the board cannot be opened");
        }
        feed_.rate = int32_t(g_kvt.KvtGetSamplingRate ? g_kvt.KvtGetSamplingRate() : 48000);
    }

    ~KelbrinRtDevice() override
    {
        // Output lock, then state lock, as every other operation takes them.
        Locked output(g_outputLock), state(g_stateLock);
        delete[] still_;
        TearDown();
        FreeClassIfUnused(g_klb);
    }

    int32_t Enable(HWND window, int32_t on) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready())
            return 0;
        KelbrinClass& c = K();
        if ((on ? 1 : 0) == outputOn_)
            return c.ringBegun;
        if (!on) {
            if (c.ringBegun && clientWindow_ == reinterpret_cast<HWND>(-1) && clientWindow_ == c.enabledWindow) {
                Still();
                std::memcpy(still_, RingPicture(Counter()), c.pictureBytes);
            }
            StillPaint();
            outputOn_ = 0;
            c.mode = kHalModeStill;
            --c.enabledCount;
            c.enabledWindow = nullptr;
            if (c.timerWindow)
                SetTimer(c.timerWindow, kReleaseTimer, 50, KelbrinReleaseTimer);
            return c.ringBegun;
        }
        KillReleaseTimer(c);
        if (c.common->block.busy)
            return c.ringBegun;
        // The start-up word is this device's short hold of the family's common memory: taken
        // from 0 to 1 at once, and given back only by the call that took it.
        int32_t expected = 0;
        if (!Word(StartUpWord()).compare_exchange_strong(expected, 1))
            return c.ringBegun;
        if (c.common->useCount > 1)
            for (int i = 0; i < 10 && Word(c.common->boardReleased).load() == 0 && !c.ringBegun; ++i)
                Sleep(100);
        Word(c.common->boardReleased).store(1);
        clientWindow_ = window;
        if (feed_.rate != c.appliedRate || aspect_ != c.appliedAspect) {
            if (State() != 0) {
                StopRing();
                EndRing();
                c.ringBegun = false;
            }
            c.appliedRate = feed_.rate;
            c.appliedAspect = aspect_;
            g_kvt.KvtSetAdjustment(0x114, DWORD(aspect_));
            SetupAudio(feed_.rate);
        }
        bool ready = true;
        if (!c.ringBegun) {
            if (State() == 512) {
                ready = false;
            } else if ((c.ringBegun = BeginRing() != 0)) {
                Still();
                c.writePos = c.runStart = c.audioPos = 0;
                c.errorFlag = false;
            } else {
                ready = false;
            }
        }
        if (ready) {
            Word(c.common->boardReleased).store(0);
            feed_.cacheBlock = -1;
            feed_.speed = 1;
            feed_.volume = 4096;
            feed_.audioFrame = 0;
            feed_.source = nullptr;
            std::vector<int16_t> silence(2 * 2128, 0);
            for (int32_t i = 0; i < c.ringFrames; ++i) {
                uint8_t* picture = RingPicture(i);
                families::WriteAudioArea(picture - families::kAudioAreaBytes, silence.data(),
                                         SamplesPerFrame(uint32_t(i), feed_.rate, c.pal));
                FillStill(picture, c.pictureBytes);
            }
            outputOn_ = 1;
            windowSetupPending_ = 1;
            ++c.enabledCount;
            c.mode = kHalModeStill;
            const int32_t p = Counter();
            if (still_) {
                if (State() != 513 && !Armed())
                    StartRing();
                std::memcpy(RingPicture(p + 1), still_, c.pictureBytes);
                Commit(p + 2);
                Sleep(100);
            }
            c.writePos = c.runStart = c.audioPos = p + 2;
        }
        Word(StartUpWord()).store(0);
        c.enabledWindow = window;
        return c.ringBegun;
    }

    int32_t Update(int32_t showStill) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready())
            return 0;
        KelbrinClass& c = K();
        if (!outputOn_) {
            if (feed_.cacheBlock == -1)
                StillPaint();
            return 1;
        }
        if (!c.ringBegun) {
            if (!c.common->block.startingUp && !c.common->block.busy && State() == 0) {
                SetupAudio(feed_.rate);
                if ((c.ringBegun = BeginRing() != 0)) {
                    c.writePos = c.runStart = c.audioPos = 0;
                    for (int i = 0; i < 100 && State() != 512; ++i)
                        Sleep(100);
                    StartRing();
                }
            }
            return 1;
        }
        if (showStill) {
            Still();
            if (State() != 513)
                StartRing();
            std::memcpy(GetNextFrameBuffer(), still_, c.pictureBytes);
        }
        Commit(c.writePos);
        if (State() != 513 && !Armed())
            StartRing();
        if (windowSetupPending_) {
            if (g_kvt.rtu[kError])
                ClearError();
            c.errorFlag = false;
            if (State() != 513)
                StartRing();
            SetWindow(clientWindow_, &pictureRect_);
        }
        if (c.statusOn)
            DrawStatus("%3d/%3d,x%-3d", c.ringFrames);
        return 1;
    }

    int32_t Release() override
    {
        {
            Locked output(g_outputLock), state(g_stateLock);
            if (!Ready())
                return 0;
            K().mode = kHalModeStill;
        }
        delete this;
        return 1;
    }

    int32_t SetWindow(HWND window, const RECT* rect) override
    {
        Locked state(g_stateLock);
        if (!Ready() || (window && window == K().timerWindow))
            return 0;
        // No overlay of this family's library: the picture stays the still painting.
        if (rect)
            pictureRect_ = *rect;
        clientWindow_ = window;
        if (!Armed())
            windowSetupPending_ = 0;
        return 1;
    }

    int32_t Paint() override
    {
        Locked state(g_stateLock);
        if (!Ready() || !IsWindow(clientWindow_))
            return 0;
        Still();
        return PaintYuy2(clientWindow_, pictureRect_, still_, kWidth, K().lines, K().rgb) ? 1 : 0;
    }

    int32_t Play(int32_t a, int32_t b, int32_t start) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready() || !outputOn_)
            return 0;
        KelbrinClass& c = K();
        c.writePos = c.runStart = c.audioPos = Counter() + 1;
        for (int i = 0; i < 10 && State() == 0; ++i)
            Sleep(100);
        if (!Begun(State())) {
            EndRing();
            SetupAudio(feed_.rate);
            BeginRing();
            if (!Begun(State()))
                return 0;
        }
        StopRing();
        StartRing();
        ClearError();
        bool running = false;
        for (int i = 0; i < 100 && !(running = State() == 513); ++i)
            Sleep(100);
        if (running)
            c.writePos = c.runStart = c.audioPos = Counter() + 1;
        c.errorFlag = false;
        Commit(c.writePos);
        rangeIn_ = feed_.rangeIn = std::min(a, b);
        rangeOut_ = feed_.rangeOut = std::max(a, b);
        c.mode = kHalModePlaying;
        startFrame_ = start;
        c.playedCache = 0;
        SetWindow(clientWindow_, &pictureRect_);
        c.healthy = 0;
        audioStartState_ = 0;
        return 1;
    }

    int32_t Stop() override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready() || !outputOn_)
            return 0;
        KelbrinClass& c = K();
        int32_t p = 0;
        if (c.mode == kHalModeStill && clientWindow_ != reinterpret_cast<HWND>(-1)) {
            Sleep(80);
            p = Counter() + 1;
        } else {
            if (PauseRing(1))
                Sleep(80);
            p = Counter() + 1;
            Commit(p);
            PauseRing(0);
            c.playedCache = p - c.runStart - 1;
        }
        c.mode = kHalModeStill;
        c.writePos = c.runStart = c.audioPos = p;
        feed_.cacheBlock = -2;
        audioStartState_ = 0;
        feed_.source = nullptr;
        return 1;
    }

    int32_t Resume() override
    {
        Locked state(g_stateLock);
        KelbrinClass& c = K();
        if (!Ready() || !c.ringBegun || c.mode != kHalModePlaying)
            return 0;
        c.mode = kHalModeStill;
        feed_.speed = 1;
        if (State() == 512)
            StartRing();
        return 1;
    }

    int32_t GetBufferLevel() override
    {
        Locked state(g_stateLock);
        KelbrinClass& c = K();
        if (!Ready() || !c.ringBegun)
            return 0;
        if (c.errorFlag) {
            c.errorFlag = false;
            return kHalLevelUnderrun;
        }
        const int32_t counter = Counter();
        if (c.mode != kHalModePlaying)
            return std::max(2, c.writePos - counter);
        const int32_t level = c.writePos - counter - 2;
        if (Armed()) {
            if (g_kvt.KvtIsConnectedDV2 && !g_kvt.KvtIsConnectedDV2())
                return kHalLevelDeckGone;
            if (level <= 0)
                return g_kvt.KvtIsSyncRec() ? kHalLevelRecording : 0;
        }
        return level;
    }

    int32_t IsPrintToTape() override
    {
        Locked state(g_stateLock);
        return Ready() ? Armed() : 0;
    }

    void* GetNextFrameBuffer() override
    {
        Locked state(g_stateLock);
        if (!Ready())
            return nullptr;
        KelbrinClass& c = K();
        if (!outputOn_) {
            Still();
            return still_;
        }
        while (State() == 513 && c.writePos > Counter() + c.ringFrames - 2)
            Sleep(1);
        if (c.mode == kHalModePlaying)
            WatchErrors();
        return RingPicture(c.writePos++);
    }

    void* GetCurrentFrameBuffer() override
    {
        Locked state(g_stateLock);
        if (!Ready())
            return nullptr;
        if (!outputOn_)
            return still_;
        KelbrinClass& c = K();
        c.writePos = c.runStart = c.audioPos = Counter() + 1;
        return GetNextFrameBuffer();
    }

    void* GetBlankFrameBuffer() override
    {
        Still();
        return still_;
    }

    int32_t WriteAudio(const int16_t* samples, int32_t count, int32_t frameNumber, int32_t useNext) override
    {
        if (!Ready() || !samples)
            return 0;
        KelbrinClass& c = K();
        int32_t used = 0;
        while (c.audioPos < c.writePos && count > 0) {
            uint8_t* picture =
                useNext ? static_cast<uint8_t*>(GetNextFrameBuffer()) : RingPicture(c.writePos + 1);
            const int32_t n = std::min(count, SamplesPerFrame(uint32_t(frameNumber), feed_.rate, c.pal));
            if (picture)
                families::WriteAudioArea(picture - families::kAudioAreaBytes, samples, n);
            samples += 2 * n;
            ++c.audioPos;
            ++frameNumber;
            count -= n;
            used += n;
        }
        return used;
    }

    int32_t GetVideoStandard() override { return Ready() ? int32_t(g_kvt.KvtGetAdjustment(0x101) & 0xFFFF) : 0; }
    int32_t IsVideoOutputOn() override { return 0; }
    int32_t GetOutputPosition() override
    {
        Locked state(g_stateLock);
        KelbrinClass& c = K();
        if (!Ready() || !c.ringBegun)
            return 0;
        return Counter() + c.ringFrames - c.writePos - 2;
    }
    int32_t GetPauseField() override
    {
        Locked state(g_stateLock);
        return Ready() ? int32_t(g_kvt.KvtGetAdjustment(0x105) & 0xFFFF) : 0;
    }
    const HalBoardInfo* GetBoardInfo() override { return BoardInfoOf(g_boardKind); }
    int32_t SetLeadFrames(int32_t n) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready() || !outputOn_)
            return 0;
        KelbrinClass& c = K();
        const int32_t p = Counter();
        const int32_t w = std::min(std::max(c.writePos - 1, p + 1), p + n);
        Commit(w);
        c.writePos = w;
        const int32_t answer = w - c.runStart;
        c.runStart = c.audioPos = w;
        return answer;
    }
    int32_t GetBuffers(void** picture, void** second) override
    {
        void* p = GetNextFrameBuffer();
        if (picture)
            *picture = p;
        if (second)
            *second = nullptr;
        return 0;
    }
    int32_t GetAudioMode() override
    {
        if (!Ready())
            return 0;
        const uint32_t mode = g_kvt.KvtGetAdjustment(0x108) & 0xFFFF;
        return mode == 0x101 ? 1 : mode == 0x102 ? 2 : 0;
    }

    // IHalAudio: the audio of each output frame into its ring frame's audio area.
    int32_t FeedAudio(HalAudioReader reader) override
    {
        Locked output(g_outputLock);
        if (!Ready())
            return 0;
        KelbrinClass& c = K();
        const int32_t target = Counter() + c.ringFrames - 3;
        if (c.audioPos >= target)
            Sleep(1);
        while (c.audioPos < target) {
            feed_.audioFrame =
                AudioFeed::Wrap(feed_, c.feed.Fill(feed_, c.audioPos, feed_.audioFrame, reader, c.mute != 0, c.pal, *this));
            ++c.audioPos;
        }
        return 1;
    }
    int32_t StartAudio(void* source, int32_t frame, HalAudioReader reader) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready() || !outputOn_)
            return 0;
        BeginFeed(source, frame);
        FeedAudio(reader);
        audioStartState_ = 2;
        return 1;
    }
    int32_t CueAudio(void* source, int32_t frame, HalAudioReader reader) override
    {
        Locked output(g_outputLock);
        if (!Ready())
            return 0;
        KelbrinClass& c = K();
        BeginCue(source, frame);
        c.feed.Fill(feed_, c.audioPos, frame, reader, c.mute != 0, c.pal, *this);
        return 1;
    }
    int32_t FeedAudio2(HalAudioReader2 reader, int32_t step) override
    {
        Locked output(g_outputLock);
        if (!Ready())
            return 0;
        KelbrinClass& c = K();
        const int32_t target = audioStartState_ == 1 ? Counter() + c.ringFrames - 3 : Counter() + 5;
        if (c.audioPos >= target)
            Sleep(1);
        while (c.audioPos < target) {
            feed_.audioFrame = AudioFeed::Wrap(
                feed_, c.feed.Fill2(feed_, c.audioPos, feed_.audioFrame, step, reader, c.mute != 0, c.pal, *this));
            ++c.audioPos;
        }
        return 1;
    }
    int32_t StartAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!Ready() || !outputOn_)
            return 0;
        BeginFeed(source, frame);
        FeedAudio2(reader, step);
        audioStartState_ = 2;
        return 1;
    }
    int32_t CueAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) override
    {
        Locked output(g_outputLock);
        if (!Ready())
            return 0;
        KelbrinClass& c = K();
        BeginCue(source, frame);
        c.feed.Fill2(feed_, c.audioPos, frame, step, reader, c.mute != 0, c.pal, *this);
        return 1;
    }
private:
    static bool Ready() { return g_klb && g_klb->resources > 0; }
    RealtimeClass* Shared() const override { return g_klb; }
    int32_t OutputCounter() const override { return Counter(); }

    void Write(int32_t r, const int16_t* pairs, int32_t count, bool) override
    {
        if (uint8_t* picture = RingPicture(r))
            families::WriteAudioArea(picture - families::kAudioAreaBytes, pairs, count);
    }

    static void ClearError()
    {
        if (auto clear = reinterpret_cast<BOOL(WINAPI*)()>(g_kvt.RtuClearPlaybackError))
            clear();
    }

    // Output errors while the queue is well filled reach the client once.
    void WatchErrors()
    {
        KelbrinClass& c = K();
        const int32_t counter = Counter();
        auto grow = [counter](int32_t& count, int32_t& stamp) {
            if (stamp < 0) {
                count = 1;
            } else {
                count += counter - stamp;
            }
            stamp = counter;
        };
        if (c.writePos > counter + 5)
            grow(c.healthy, c.healthyStamp);
        else
            c.healthy = 0, c.healthyStamp = -1;
        if (OutputError()) {
            grow(c.errors, c.errorStamp);
            ClearError();
            if (c.errors > 0 && c.healthy > 8)
                c.errorFlag = true;
        } else {
            c.errors = 0;
            c.errorStamp = -1;
        }
    }

    static void FillStill(uint8_t* p, size_t bytes)
    {
        for (size_t i = 0; i < bytes; i += 2)
            p[i] = 0x00, p[i + 1] = 0x80;
    }

    void Still()
    {
        if (!still_) {
            still_ = new uint8_t[K().pictureBytes];
            FillStill(still_, K().pictureBytes);
        }
    }

    void StillPaint() { PaintStill(clientWindow_, still_); }

    static bool SetUp()
    {
        KelbrinClass& c = K();
        if (c.resources >= 1) {
            ++c.resources;
            return true;
        }
        if (!g_kvt.VPOpen || !g_kvt.VPOpen(0))
            return false;
        if (!AttachCommon(c))
            return false;
        c.pal = (g_kvt.KvtGetAdjustment(0x101) & 0xFFFF) == 1;
        c.lines = c.pal ? 576 : 480;
        c.pictureBytes = size_t(kWidth) * size_t(c.lines) * 2;
        uint8_t record[64] = {};
        DWORD frames = 0;
        RtuEntry<BOOL(WINAPI*)(LPVOID, DWORD*)>(kVideoDmaInfo)(record, &frames);
        c.ringFrames = int32_t(frames);
        TakeBoard(c);
        return true;
    }

    static void TearDown()
    {
        KelbrinClass& c = K();
        if (c.resources > 1) {
            --c.resources;
            return;
        }
        if (c.resources != 1)
            return;
        KillReleaseTimer(c);
        if (g_kvt.KvtStopOverlay)
            g_kvt.KvtStopOverlay();
        if (c.ringBegun) {
            if (State() != 0 && StopRing() && EndRing())
                c.ringBegun = false;
            Word(c.common->boardReleased).store(1);
        }
        LetBoardGo(c);
    }

    uint8_t* still_ = nullptr;
};

void CALLBACK KelbrinReleaseTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    Locked state(g_stateLock);
    if (!g_klb || g_klb->resources <= 0 || g_klb->enabledCount > 0) {
        KillTimer(window, id);
        return;
    }
    KelbrinClass& c = *g_klb;
    if (c.enabledCount == 0 && c.ringBegun && !c.common->block.startingUp &&
        Word(c.common->boardReleased).load() == 0) {
        KillTimer(window, id);
        if (Begun(State()))
            for (int i = 0; i < 10 && State() != 512; ++i) {
                StopRing();
                Sleep(100);
            }
        if (g_kvt.KvtStopOverlay)
            for (int i = 0; i < 10 && !g_kvt.KvtStopOverlay(); ++i)
                Sleep(100);
        BOOL ended = TRUE;
        for (int i = 0; i < 10 && State() != 0; ++i) {
            ended = EndRing();
            Sleep(100);
        }
        if (ended)
            c.ringBegun = false;
        Word(c.common->boardReleased).store(1);
    }
}

}  // namespace

IHal* CreateKelbrinRtDevice(void*)
{
    return new KelbrinRtDevice();
}

}  // namespace hal
