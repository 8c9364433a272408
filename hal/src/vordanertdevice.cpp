// The realtime device of the Vordane-RT family: the ring design with three locks of the device's
// own, a resource count changed by interlocked steps, and the family's board lock word at
// common + 4 (0 free, 1 held) in place of the hand-over of the other families. Every switch of
// the output on sets the ring and its audio up anew.
#include "devices.h"
#include "ringdevice.h"

#include <stdexcept>
#include <vector>

namespace hal {
namespace {

struct VordaneClass : RingClass {
    OwnLocks locks;
    // Adjustment 0x108 was 0x101 at the last switch on.
    bool audioMode = false;
};
VordaneClass* g_zelr = nullptr;

VordaneClass& Z()
{
    if (!g_zelr)
        g_zelr = new VordaneClass();
    return *g_zelr;
}

int32_t& LockWord()
{
    return Z().common->boardReleased;
}

void CALLBACK VordaneReleaseTimer(HWND, UINT, UINT_PTR, DWORD);

class VordaneRtDevice final : public RingDevice
{
public:
    VordaneRtDevice()
    {
        if (!SetUp()) {
            FreeClassIfUnused(g_zelr);
            throw std::runtime_error("the board cannot be opened");
        }
        feed_.rate = int32_t(g_kvt.KvtGetSamplingRate ? g_kvt.KvtGetSamplingRate() : 48000);
    }

    ~VordaneRtDevice() override
    {
        ReleaseWithOwnLocks(g_zelr, TearDown);
    }

    int32_t Enable(HWND window, int32_t on) override
    {
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources())
            return 0;
        VordaneClass& c = Z();
        if ((on ? 1 : 0) == outputOn_)
            return c.ringBegun;
        // Every switch sets the ring up again.
        c.appliedRate = c.appliedAspect = 0;
        if (!on)
            return SwitchOff(!Armed(), 70, VordaneReleaseTimer);
        if (!TakeStartUp())
            return c.ringBegun;
        if (!c.ringBegun) {
            // Another program's hold of the board is waited for 5 s, then taken regardless.
            bool taken = false;
            for (int i = 0; i < 50 && !(taken = Word(LockWord()).exchange(1) == 0); ++i)
                Sleep(100);
            if (!taken)
                Word(LockWord()).exchange(1);
        }
        clientWindow_ = window;
        c.audioMode = (g_kvt.KvtGetAdjustment(0x108) & 0xFFFF) == 0x101;
        if (ring::State() != 0) {
            ring::Stop();
            ring::End();
            c.ringBegun = false;
        }
        c.appliedRate = feed_.rate;
        c.appliedAspect = aspect_;
        g_kvt.KvtSetAdjustment(0x114, DWORD(aspect_));
        ring::SetupAudio(feed_.rate);
        if (!c.ringBegun && ring::State() != 512 && (c.ringBegun = ring::Begin() != 0)) {
            Still();
            c.writePos = c.runStart = c.audioPos = 0;
            c.errorFlag = false;
        }
        if (c.ringBegun) {
            ResetRing(false);
            outputOn_ = 1;
            windowSetupPending_ = 1;
            ++c.enabledCount;
            c.mode = kHalModeStill;
            const int32_t p = ring::Counter();
            Still();
            if (ring::State() != 513)
                ring::Start();
            for (int32_t i = 0; i < c.ringFrames; ++i)
                std::memcpy(ring::Picture(i), still_, c.pictureBytes);
            ring::Commit(p + 2);
            Sleep(70);
            c.writePos = c.runStart = c.audioPos = p + 2;
        }
        Word(c.common->block.startingUp).store(0);
        c.enabledWindow = window;
        return c.ringBegun;
    }

    int32_t Stop() override
    {
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources() || !outputOn_)
            return 0;
        VordaneClass& c = Z();
        if (c.mode != kHalModePlaying && clientWindow_ != reinterpret_cast<HWND>(-1)) {
            Sleep(40);
            return 1;
        }
        ring::Pause(1);
        Sleep(40);
        ring::Commit(ring::Counter() + 1);
        ring::Pause(0);
        Sleep(40);
        const int32_t p = ring::Counter() + 1;
        c.playedCache = p - c.runStart;
        EndRun(p);
        return 1;
    }

    // The cue takes the output lock and then the state lock.
    int32_t CueAudio(void* source, int32_t frame, HalAudioReader reader) override
    {
        Locked output(OutputLock()), state(StateLock());
        return RingDevice::CueAudio(source, frame, reader);
    }
    int32_t CueAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) override
    {
        Locked output(OutputLock()), state(StateLock());
        return RingDevice::CueAudio2(source, frame, reader, step);
    }

private:
    RingClass* Family() const override { return g_zelr; }
    CRITICAL_SECTION& OutputLock() const override { return *Z().locks.output; }
    CRITICAL_SECTION& StateLock() const override { return *Z().locks.state; }
    uint16_t StillWord() const override { return 0x8010; }
    const char* StatusFormat() const override { return "%03d/%03d,x%-3d"; }
    int32_t PlayedBeyond() const override { return 1; }

    static bool SetUp()
    {
        VordaneClass& c = Z();
        if (Word(c.resources).fetch_add(1) != 0)
            return true;
        if (!g_kvt.VPOpen || !g_kvt.VPOpen(0) || !AttachCommon(c)) {
            Word(c.resources).store(0);
            return false;
        }
        ReadRingGeometry(c, 0x101);
        c.locks.Make();
        MakeStatusFont(c);
        Word(c.common->useCount).fetch_add(1);
        return true;
    }

    // True at the last release.
    static bool TearDown()
    {
        VordaneClass& c = Z();
        const int left = Word(c.resources).fetch_sub(1) - 1;
        if (left > 0)
            return false;
        if (left < 0) {
            Word(c.resources).store(0);
            return false;
        }
        KillReleaseTimer(c);
        if (c.ringBegun && ring::State() != 0 && ring::Stop() && ring::End())
            c.ringBegun = false;
        // The lock word stays as it is: the release timer gives the board back.
        LetBoardGo(c, false);
        Word(c.resources).store(0);
        return true;
    }
};

void CALLBACK VordaneReleaseTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    if (!g_zelr || !g_zelr->locks.state) {
        KillTimer(window, id);
        return;
    }
    VordaneClass& c = *g_zelr;
    Locked state(*c.locks.state);
    if (c.resources <= 0 || c.enabledCount > 0) {
        KillTimer(window, id);
        return;
    }
    if (!c.ringBegun || c.common->block.startingUp || Word(LockWord()).load() == 0)
        return;
    KillTimer(window, id);
    if (ring::State() == 513 || ring::State() == 514)
        for (int i = 0; i < 10 && ring::State() != 512; ++i) {
            ring::Stop();
            if (ring::State() != 512)
                Sleep(100);
        }
    if (g_kvt.KvtStopOverlay)
        for (int i = 0; i < 10 && !g_kvt.KvtStopOverlay(); ++i)
            Sleep(100);
    BOOL ended = TRUE;
    for (int i = 0; i < 10 && ring::State() != 0; ++i) {
        ended = ring::End();
        if (ring::State() != 0)
            Sleep(100);
    }
    if (ended)
        c.ringBegun = false;
    Word(LockWord()).exchange(0);
}

}  // namespace

IHal* CreateVordaneRtDevice(void*)
{
    return new VordaneRtDevice();
}

}  // namespace hal
