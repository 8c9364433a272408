// The realtime device of the Kelbrin-RT family: the ring design as it stands, over the library's
// locks; it waits for the programs that used the board to hand it over, and hands it back after
// the output went off.
#include "devices.h"
#include "ringdevice.h"

#include <stdexcept>
#include <vector>

namespace hal {
namespace {

// Null until the first device is constructed and again once FreeClassIfUnused deletes it, so
// whoever reads it directly must allow for null.
RingClass* g_klb = nullptr;

RingClass& K()
{
    if (!g_klb)
        g_klb = new RingClass();
    return *g_klb;
}

void CALLBACK KelbrinReleaseTimer(HWND, UINT, UINT_PTR, DWORD);

class KelbrinRtDevice final : public RingDevice
{
public:
    KelbrinRtDevice()
    {
        Locked output(OutputLock()), state(StateLock());
        if (!SetUp()) {
            // A throwing constructor runs no destructor, so the class K() made is freed here,
            // provided its resources count is still 0.
            FreeClassIfUnused(g_klb);
            throw std::runtime_error("the board cannot be opened");
        }
        feed_.rate = int32_t(g_kvt.KvtGetSamplingRate ? g_kvt.KvtGetSamplingRate() : 48000);
    }

    ~KelbrinRtDevice() override
    {
        // Output lock, then state lock, as every other operation takes them.
        Locked output(OutputLock()), state(StateLock());
        TearDown();
        FreeClassIfUnused(g_klb);
    }

    int32_t Enable(HWND window, int32_t on) override
    {
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        bool pairChanged = false;
        int32_t answer = 0;
        // False covers three cases: the output already is as wanted, it was just switched off with
        // a 50 ms release timer, or the start-up word could not be taken. After true this call
        // holds that word and must reach the store of 0 below.
        if (!SwitchOnBegins(window, on, 50, KelbrinReleaseTimer, 0x114, pairChanged, answer))
            return answer;
        if (pairChanged)
            ring::SetupAudio(feed_.rate);
        bool ready = true;
        if (!c.ringBegun) {
            // State 512 while ringBegun is false is a ring this class does not count as its own;
            // the switch then fails and outputOn_ stays 0.
            if (ring::State() == 512) {
                ready = false;
            } else if ((c.ringBegun = ring::Begin() != 0)) {
                Still();
                c.writePos = c.runStart = c.audioPos = 0;
                c.errorFlag = false;
            } else {
                ready = false;
            }
        }
        if (ready) {
            // SwitchOnBegins left this word at 1; 0 marks the board as held, and the release timer
            // ends the ring only while it reads 0.
            Word(c.common->boardReleased).store(0);
            ResetRing(true);
            outputOn_ = 1;
            windowSetupPending_ = 1;
            ++c.enabledCount;
            c.mode = kHalModeStill;
            const int32_t p = ring::Counter();
            if (still_) {
                if (ring::State() != 513 && !Armed())
                    ring::Start();
                // With the counter at 10 the still goes to ring frame 11, 12 is committed, and the
                // client's writing starts at 12.
                std::memcpy(ring::Picture(p + 1), still_, c.pictureBytes);
                ring::Commit(p + 2);
                Sleep(100);
            }
            c.writePos = c.runStart = c.audioPos = p + 2;
        }
        Word(C().common->block.startingUp).store(0);
        c.enabledWindow = window;
        return c.ringBegun;
    }

private:
    RingClass* Family() const override { return g_klb; }

    static bool SetUp()
    {
        RingClass& c = K();
        if (c.resources >= 1) {
            ++c.resources;
            return true;
        }
        if (!g_kvt.VPOpen || !g_kvt.VPOpen(0))
            return false;
        if (!AttachCommon(c))
            return false;
        ReadRingGeometry(c, 0x101);
        // Comes last because it sets resources to 1: a failure above leaves 0, which lets the
        // constructor free the class.
        TakeBoard(c);
        return true;
    }

    static void TearDown()
    {
        RingClass& c = K();
        if (c.resources > 1) {
            --c.resources;
            return;
        }
        if (c.resources != 1)
            return;
        EndRingAtLastRelease(c);
    }
};

void CALLBACK KelbrinReleaseTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    Locked state(g_stateLock);
    if (!g_klb || g_klb->resources <= 0 || g_klb->enabledCount > 0) {
        KillTimer(window, id);
        return;
    }
    RingClass& c = *g_klb;
    // While a start-up is under way the timer stays armed and looks again at its next tick.
    if (c.enabledCount == 0 && c.ringBegun && !c.common->block.startingUp &&
        Word(c.common->boardReleased).load() == 0) {
        KillTimer(window, id);
        EndReleasedRing(c, 10);
    }
}

}  // namespace

IHal* CreateKelbrinRtDevice(void*)
{
    // The constructor's std::runtime_error passes through to the caller.
    return new KelbrinRtDevice();
}

}  // namespace hal
