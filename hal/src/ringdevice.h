// The realtime ring device: the client fills uncompressed pictures and their audio straight into
// the family library's ring, a few frames ahead of the output counter, and commits them; the
// device keeps the still picture for while the output is off. The Kelbrin-RT device is this
// design as it stands; the Vordane-RT device builds on it with its own locks, its own hold of
// the board and its own switching of the output.
#pragma once

#include "realtime.h"
#include "volx.h"

#include <families/audioarea.h>
#include <hal/audiofeed.h>
#include <hal/dvaudio.h>

#include <SharedStateBlock.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace hal {
namespace ring {

// The ring entries of the realtime core, by their place in the bound table.
enum Rtu { kVideoDmaInfo, kBegin, kStart, kPause, kStop, kEnd, kFrame, kFrameAddr, kSetFrame, kError, kSetupAudio };

template <class F>
F Entry(Rtu which)
{
    return reinterpret_cast<F>(g_kvt.rtu[which]);
}

// The driver state in the ring's numbers: 512 ring begun, 513 running, 514 paused. The
// Tavik-RT driver counts the same states from 17.
inline uint32_t State()
{
    const uint32_t s = g_kvt.KvtGetDriverState();
    return g_boardKind == 0 && s >= 17 && s <= 19 ? s - 17 + 512 : s;
}
inline bool Begun(uint32_t s)
{
    return s == 512 || s == 513 || s == 514;
}
inline int32_t Counter()
{
    return int32_t(Entry<DWORD(WINAPI*)()>(kFrame)());
}
inline uint8_t* Picture(int32_t n)
{
    return static_cast<uint8_t*>(Entry<LPVOID(WINAPI*)(DWORD)>(kFrameAddr)(DWORD(n)));
}
inline DWORD Commit(int32_t w)
{
    return Entry<DWORD(WINAPI*)(DWORD)>(kSetFrame)(DWORD(w));
}
inline BOOL Start()
{
    return Entry<BOOL(WINAPI*)()>(kStart)();
}
inline BOOL Stop()
{
    return Entry<BOOL(WINAPI*)()>(kStop)();
}
inline BOOL End()
{
    return Entry<BOOL(WINAPI*)()>(kEnd)();
}
inline BOOL Begin()
{
    return Entry<BOOL(WINAPI*)()>(kBegin)();
}
inline BOOL Pause(DWORD on)
{
    return Entry<BOOL(WINAPI*)(DWORD)>(kPause)(on);
}
inline BOOL SetupAudio(int32_t rate)
{
    return Entry<BOOL(WINAPI*)(DWORD, DWORD)>(kSetupAudio)(DWORD(rate), 16);
}
inline BOOL OutputError()
{
    return Entry<BOOL(WINAPI*)()>(kError)();
}

}  // namespace ring

struct RingClass : RealtimeClass {
    int32_t ringFrames = 0;
    // The error watch of the frame queue.
    bool errorFlag = false;
    int32_t healthy = 0, healthyStamp = -1, errors = 0, errorStamp = -1;
    int32_t appliedRate = -1, appliedAspect = -1;
};

// Three locks of a family's devices' own, made by the first set-up and deleted by the last
// release once no operation holds them.
struct OwnLocks {
    CRITICAL_SECTION* output = nullptr;
    CRITICAL_SECTION* state = nullptr;
    CRITICAL_SECTION* overlay = nullptr;

    void Make()
    {
        for (CRITICAL_SECTION** lock : {&output, &state, &overlay}) {
            *lock = new CRITICAL_SECTION;
            InitializeCriticalSection(*lock);
        }
    }
    void Delete()
    {
        for (CRITICAL_SECTION* lock : {output, state, overlay})
            if (lock) {
                DeleteCriticalSection(lock);
                delete lock;
            }
        output = state = overlay = nullptr;
    }
};

// The board's standard (adjustment standardId, 1 for PAL), the picture's size and the ring's
// frames, read at a family's first set-up.
inline void ReadRingGeometry(RingClass& c, DWORD standardId)
{
    c.pal = (g_kvt.KvtGetAdjustment(standardId) & 0xFFFF) == 1;
    c.lines = c.pal ? 576 : 480;
    c.pictureBytes = size_t(kPictureWidth) * size_t(c.lines) * 2;
    uint32_t record[16] = {};
    DWORD frames = 0;
    ring::Entry<BOOL(WINAPI*)(LPVOID, DWORD*)>(ring::kVideoDmaInfo)(record, &frames);
    c.ringFrames = int32_t(frames);
}

// The last release of a family that hands the board back: the board's overlay stopped, the
// ring ended and the board let go.
inline void EndRingAtLastRelease(RingClass& c)
{
    KillReleaseTimer(c);
    if (g_kvt.KvtStopOverlay)
        g_kvt.KvtStopOverlay();
    if (c.ringBegun) {
        if (ring::State() != 0 && ring::Stop() && ring::End())
            c.ringBegun = false;
        Word(c.common->boardReleased).store(1);
    }
    LetBoardGo(c);
}

// The release timer's work once no device of the family has the output on: the ring stopped
// and ended, the board's overlay stopped (tried up to overlayTries times) and the board marked
// released.
inline void EndReleasedRing(RingClass& c, int overlayTries)
{
    if (ring::Begun(ring::State()))
        for (int i = 0; i < 10 && ring::State() != 512; ++i) {
            ring::Stop();
            Sleep(100);
        }
    if (g_kvt.KvtStopOverlay)
        for (int i = 0; i < overlayTries && !g_kvt.KvtStopOverlay(); ++i)
            Sleep(100);
    BOOL ended = TRUE;
    for (int i = 0; i < 10 && ring::State() != 0; ++i) {
        ended = ring::End();
        Sleep(100);
    }
    if (ended)
        c.ringBegun = false;
    Word(c.common->boardReleased).store(1);
}

class RingDevice : public RealtimeDevice
{
public:
    int32_t Update(int32_t showStill) override
    {
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        if (!outputOn_) {
            if (feed_.cacheBlock == -1)
                StillPaint();
            return 1;
        }
        if (!c.ringBegun) {
            if (!c.common->block.startingUp && !c.common->block.busy && ring::State() == 0) {
                ring::SetupAudio(feed_.rate);
                if ((c.ringBegun = ring::Begin() != 0)) {
                    c.writePos = c.runStart = c.audioPos = 0;
                    for (int i = 0; i < 100 && ring::State() != 512; ++i)
                        Sleep(100);
                    ring::Start();
                }
            }
            return 1;
        }
        if (showStill) {
            Still();
            if (ring::State() != 513)
                ring::Start();
            std::memcpy(GetNextFrameBuffer(), still_, c.pictureBytes);
        }
        ring::Commit(c.writePos);
        if (ring::State() != 513 && !Armed())
            ring::Start();
        if (windowSetupPending_) {
            if (g_kvt.rtu[ring::kError])
                ClearError();
            c.errorFlag = false;
            if (ring::State() != 513)
                ring::Start();
            SetWindow(clientWindow_, &pictureRect_);
        }
        if (c.statusOn)
            DrawStatus(StatusFormat(), c.ringFrames);
        return 1;
    }

    int32_t Release() override
    {
        {
            Locked output(OutputLock()), state(StateLock());
            if (!HasResources())
                return 0;
            C().mode = kHalModeStill;
        }
        delete this;
        return 1;
    }

    int32_t SetWindow(HWND window, const RECT* rect) override
    {
        Locked state(StateLock());
        if (!HasResources() || (window && window == C().timerWindow))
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
        Locked state(StateLock());
        if (!HasResources() || !IsWindow(clientWindow_))
            return 0;
        Still();
        return PaintYuy2(clientWindow_, pictureRect_, still_, kPictureWidth, C().lines, C().rgb) ? 1 : 0;
    }

    int32_t Play(int32_t a, int32_t b, int32_t start) override
    {
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources() || !outputOn_)
            return 0;
        RingClass& c = C();
        c.writePos = c.runStart = c.audioPos = ring::Counter() + 1;
        for (int i = 0; i < 10 && ring::State() == 0; ++i)
            Sleep(100);
        if (!ring::Begun(ring::State())) {
            ring::End();
            ring::SetupAudio(feed_.rate);
            ring::Begin();
            if (!ring::Begun(ring::State()))
                return 0;
        }
        ring::Stop();
        ring::Start();
        ClearError();
        bool running = false;
        for (int i = 0; i < 100 && !(running = ring::State() == 513); ++i)
            Sleep(100);
        if (running)
            c.writePos = c.runStart = c.audioPos = ring::Counter() + 1;
        c.errorFlag = false;
        ring::Commit(c.writePos);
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
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources() || !outputOn_)
            return 0;
        RingClass& c = C();
        int32_t p = 0;
        if (c.mode == kHalModeStill && clientWindow_ != reinterpret_cast<HWND>(-1)) {
            Sleep(80);
            p = ring::Counter() + 1;
        } else {
            if (ring::Pause(1))
                Sleep(80);
            p = ring::Counter() + 1;
            ring::Commit(p);
            ring::Pause(0);
            c.playedCache = p - c.runStart - 1;
        }
        EndRun(p);
        return 1;
    }

    int32_t Resume() override
    {
        Locked state(StateLock());
        RingClass& c = C();
        if (!HasResources() || !c.ringBegun || c.mode != kHalModePlaying)
            return 0;
        c.mode = kHalModeStill;
        feed_.speed = 1;
        if (ring::State() == 512)
            ring::Start();
        return 1;
    }

    int32_t GetBufferLevel() override
    {
        Locked state(StateLock());
        RingClass& c = C();
        if (!HasResources() || !c.ringBegun)
            return 0;
        if (c.errorFlag) {
            c.errorFlag = false;
            return kHalLevelUnderrun;
        }
        const int32_t counter = ring::Counter();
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
        Locked state(StateLock());
        return HasResources() ? Armed() : 0;
    }

    void* GetNextFrameBuffer() override
    {
        Locked state(StateLock());
        if (!HasResources())
            return nullptr;
        RingClass& c = C();
        if (!outputOn_) {
            Still();
            return still_;
        }
        while (ring::State() == 513 && c.writePos > ring::Counter() + c.ringFrames - 2)
            Sleep(1);
        if (c.mode == kHalModePlaying)
            WatchErrors();
        return ring::Picture(c.writePos++);
    }

    void* GetCurrentFrameBuffer() override
    {
        Locked state(StateLock());
        if (!HasResources())
            return nullptr;
        if (!outputOn_)
            return still_;
        RingClass& c = C();
        c.writePos = c.runStart = c.audioPos = ring::Counter() + 1;
        return GetNextFrameBuffer();
    }

    void* GetBlankFrameBuffer() override
    {
        Still();
        return still_;
    }

    int32_t WriteAudio(const int16_t* samples, int32_t count, int32_t frameNumber, int32_t useNext) override
    {
        if (!HasResources() || !samples)
            return 0;
        RingClass& c = C();
        int32_t used = 0;
        while (c.audioPos < c.writePos && count > 0) {
            uint8_t* picture =
                useNext ? static_cast<uint8_t*>(GetNextFrameBuffer()) : ring::Picture(c.writePos + 1);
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

    int32_t GetVideoStandard() override { return HasResources() ? int32_t(g_kvt.KvtGetAdjustment(0x101) & 0xFFFF) : 0; }
    int32_t IsVideoOutputOn() override { return 0; }
    int32_t GetOutputPosition() override
    {
        Locked state(StateLock());
        RingClass& c = C();
        if (!HasResources() || !c.ringBegun)
            return 0;
        return ring::Counter() + c.ringFrames - c.writePos - 2;
    }
    int32_t GetPauseField() override
    {
        Locked state(StateLock());
        return HasResources() ? int32_t(g_kvt.KvtGetAdjustment(0x105) & 0xFFFF) : 0;
    }
    const HalBoardInfo* GetBoardInfo() override { return BoardInfoOf(g_boardKind); }
    int32_t SetLeadFrames(int32_t n) override
    {
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources() || !outputOn_)
            return 0;
        RingClass& c = C();
        const int32_t p = ring::Counter();
        const int32_t w = std::min(std::max(c.writePos - 1, p + 1), p + n);
        ring::Commit(w);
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
        if (!HasResources())
            return 0;
        const uint32_t mode = g_kvt.KvtGetAdjustment(0x108) & 0xFFFF;
        return mode == 0x101 ? 1 : mode == 0x102 ? 2 : 0;
    }

    // IHalAudio: the audio of each output frame into its ring frame's audio area.
    int32_t FeedAudio(HalAudioReader reader) override
    {
        Locked output(OutputLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        const int32_t target = ring::Counter() + c.ringFrames - 3;
        if (c.audioPos >= target)
            Sleep(1);
        while (c.audioPos < target) {
            feed_.audioFrame =
                AudioFeed::Wrap(feed_, c.feed.Fill(feed_, c.audioPos, feed_.audioFrame, reader, c.mute != 0, c.pal, *this));
            ++c.audioPos;
        }
        return 1;
    }
    int32_t CueAudio(void* source, int32_t frame, HalAudioReader reader) override
    {
        Locked output(OutputLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        BeginCue(source, frame);
        c.feed.Fill(feed_, c.audioPos, frame, reader, c.mute != 0, c.pal, *this);
        return 1;
    }
    int32_t FeedAudio2(HalAudioReader2 reader, int32_t step) override
    {
        Locked output(OutputLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        const int32_t target = audioStartState_ == 1 ? ring::Counter() + c.ringFrames - 3 : ring::Counter() + 5;
        if (c.audioPos >= target)
            Sleep(1);
        while (c.audioPos < target) {
            feed_.audioFrame = AudioFeed::Wrap(
                feed_, c.feed.Fill2(feed_, c.audioPos, feed_.audioFrame, step, reader, c.mute != 0, c.pal, *this));
            ++c.audioPos;
        }
        return 1;
    }
    int32_t CueAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) override
    {
        Locked output(OutputLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        BeginCue(source, frame);
        c.feed.Fill2(feed_, c.audioPos, frame, step, reader, c.mute != 0, c.pal, *this);
        return 1;
    }

protected:
    ~RingDevice() override { delete[] still_; }

    // The family's class-wide state; null before its first set-up.
    virtual RingClass* Family() const = 0;
    // The 16-bit value a blank still picture is filled with.
    virtual uint16_t StillWord() const { return 0x8000; }
    // The buffer-status text's format.
    virtual const char* StatusFormat() const { return "%3d/%3d,x%-3d"; }

    RingClass& C() const { return *Family(); }
    int32_t OutputCounter() const override { return ring::Counter(); }
    int32_t Armed() const { return Word(C().common->block.realtimePlaying).load(std::memory_order_relaxed); }

    void Write(int32_t r, const int16_t* pairs, int32_t count, bool) override
    {
        if (uint8_t* picture = ring::Picture(r))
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
        RingClass& c = C();
        const int32_t counter = ring::Counter();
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
        if (ring::OutputError()) {
            grow(c.errors, c.errorStamp);
            ClearError();
            if (c.errors > 0 && c.healthy > 8)
                c.errorFlag = true;
        } else {
            c.errors = 0;
            c.errorStamp = -1;
        }
    }

    void FillStill(uint8_t* p, size_t bytes) const
    {
        const uint16_t v = StillWord();
        for (size_t i = 0; i + 1 < bytes; i += 2)
            p[i] = uint8_t(v & 0xFF), p[i + 1] = uint8_t(v >> 8);
    }

    void Still()
    {
        if (!still_) {
            still_ = new uint8_t[C().pictureBytes];
            FillStill(still_, C().pictureBytes);
        }
    }

    void StillPaint() { PaintStill(clientWindow_, still_); }

    // Switches the output off: the picture on output kept as the still (when copyShown and the
    // client has no window of its own), the still painted, the release timer armed.
    int32_t SwitchOff(bool copyShown, UINT period, TIMERPROC timer)
    {
        RingClass& c = C();
        if (copyShown && c.ringBegun && clientWindow_ == reinterpret_cast<HWND>(-1) && clientWindow_ == c.enabledWindow) {
            Still();
            std::memcpy(still_, ring::Picture(ring::Counter()), c.pictureBytes);
        }
        StillPaint();
        outputOn_ = 0;
        c.mode = kHalModeStill;
        --c.enabledCount;
        c.enabledWindow = nullptr;
        if (c.timerWindow)
            SetTimer(c.timerWindow, kReleaseTimer, period, timer);
        return c.ringBegun;
    }

    // The first steps of a switch of the output for the families that hand the board over:
    // nothing while the output already is so, off switches it off (release timer of `period`),
    // on takes the start-up word and the board and ends the ring when the audio rate or the
    // aspect changed (the aspect then set through adjustment aspectId; pairChanged tells). False
    // when the switch is over, with its answer.
    bool SwitchOnBegins(HWND window, int32_t on, UINT period, TIMERPROC timer, DWORD aspectId, bool& pairChanged,
                        int32_t& answer)
    {
        RingClass& c = C();
        answer = c.ringBegun;
        pairChanged = false;
        if ((on ? 1 : 0) == outputOn_)
            return false;
        if (!on) {
            answer = SwitchOff(true, period, timer);
            return false;
        }
        if (!TakeStartUp())
            return false;
        if (c.common->useCount > 1)
            for (int i = 0; i < 10 && Word(c.common->boardReleased).load() == 0 && !c.ringBegun; ++i)
                Sleep(100);
        Word(c.common->boardReleased).store(1);
        clientWindow_ = window;
        if (feed_.rate != c.appliedRate || aspect_ != c.appliedAspect) {
            if (ring::State() != 0) {
                ring::Stop();
                ring::End();
                c.ringBegun = false;
            }
            c.appliedRate = feed_.rate;
            c.appliedAspect = aspect_;
            g_kvt.KvtSetAdjustment(aspectId, DWORD(aspect_));
            pairChanged = true;
        }
        return true;
    }

    // The release of a device of a family with locks of its own: tearDown under them, and at
    // the last release the locks deleted once this release has left them, then the class.
    template <class Class>
    void ReleaseWithOwnLocks(Class*& shared, bool (*tearDown)())
    {
        OwnLocks held = shared->locks;
        bool last = false;
        {
            Locked output(OutputLock()), state(StateLock());
            last = tearDown();
        }
        if (last) {
            held.Delete();
            shared->locks = {};
            FreeClassIfUnused(shared);
        }
    }

    // A begun ring's first run: the feed from the start, silence in every ring frame's audio
    // area, and a blank picture in each when blank.
    void ResetRing(bool blank)
    {
        RingClass& c = C();
        feed_.cacheBlock = -1;
        feed_.speed = 1;
        feed_.volume = 4096;
        feed_.audioFrame = 0;
        feed_.source = nullptr;
        std::vector<int16_t> silence(2 * 2128, 0);
        for (int32_t i = 0; i < c.ringFrames; ++i) {
            uint8_t* picture = ring::Picture(i);
            families::WriteAudioArea(picture - families::kAudioAreaBytes, silence.data(),
                                     SamplesPerFrame(uint32_t(i), feed_.rate, c.pal));
            if (blank)
                FillStill(picture, c.pictureBytes);
        }
    }

    uint8_t* still_ = nullptr;

private:
    RealtimeClass* Shared() const override { return Family(); }
};

}  // namespace hal
