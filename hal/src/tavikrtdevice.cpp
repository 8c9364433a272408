// The realtime device of the Tavik-RT family: the ring design over the board driver's realtime
// build, with three locks of the device's own and the audio in the driver's separate audio
// buffer. The audio is written a lead ahead of the board's resume position and wraps at the
// buffer's end.
#include "devices.h"
#include "ringdevice.h"

#include <hal/dvaudio.h>

#include <stdexcept>
#include <vector>

namespace hal {
namespace {

// The realtime build's audio entries, by their place in the bound table.
enum RtuAudio { kAudioDmaInfo = 11, kSetAudioBank = 12, kAudioAddr = 14, kAudioResume = 15 };

struct TavikRtClass : RingClass {
    OwnLocks locks;
};
// One object shared by every device of this family. It can be null, so code outside T() tests it
// before use, and T() creates it on demand.
TavikRtClass* g_rt = nullptr;

TavikRtClass& T()
{
    if (!g_rt)
        g_rt = new TavikRtClass();
    return *g_rt;
}

// The driver's adjustments the device reads and sets.
enum Adjustment : DWORD { kStandard = 1, kPauseField = 7, kAudioMode = 8, kOutputOn = 11, kAspect = 19 };

// Samples the audio is written ahead of the board's resume position.
int32_t AudioLead(int32_t rate, bool pal)
{
    // The table is about 1.75 video frames of samples. For example, 48000 Hz PAL has 1920 samples
    // a frame, and 1920 * 1.75 = 3360, or 70 ms. An unlisted rate gets no lead.
    switch (rate) {
    case 32000:
        return pal ? 2240 : 1867;
    case 44100:
        return pal ? 3087 : 2574;
    case 48000:
        return pal ? 3360 : 2801;
    default:
        return 0;
    }
}

void CALLBACK TavikRtReleaseTimer(HWND, UINT, UINT_PTR, DWORD);

class TavikRtDevice final : public RingDevice
{
public:
    TavikRtDevice()
    {
        // The destructor does not run for an object whose constructor throws, so the shared class
        // has to be released here.
        if (!SetUp()) {
            FreeClassIfUnused(g_rt);
            throw std::runtime_error("the board cannot be opened");
        }
        static const int32_t kRates[4] = {48000, 44100, 32000, 0};
        const auto* status = static_cast<const uint8_t*>(g_kvt.GetDvmillAddress ? g_kvt.GetDvmillAddress() : nullptr);
        // The low two bits of the status byte pick the rate: 0 is 48000, 1 is 44100, 2 is 32000. A
        // value of 3 gives rate 0, for which AudioLead returns 0. Without a status block 48000 is
        // assumed.
        feed_.rate = status ? kRates[status[577] & 3] : 48000;
    }

    ~TavikRtDevice() override { ReleaseWithOwnLocks(g_rt, TearDown); }

    int32_t Enable(HWND window, int32_t on) override
    {
        // The output lock is taken before the state lock, as in SetLeadFrames. Code that needs
        // both must keep this order, or two threads could block each other.
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        bool pairChanged = false;
        int32_t answer = 0;
        if (!SwitchOnBegins(window, on, 50, TavikRtReleaseTimer, kAspect, pairChanged, answer))
            return answer;
        uint8_t record[64] = {};
        DWORD banks = 0;
        Rtu<BOOL(WINAPI*)(LPVOID, DWORD*)>(kAudioDmaInfo)(record, &banks);
        // The size in bytes is what SetupAudio returns times the number of banks the driver
        // reports. BufferPairs() turns it into 4-byte sample pairs, so it must be set before any
        // write position is derived.
        audioBufferSize_ = int32_t(DWORD(ring::SetupAudio(feed_.rate)) * banks);
        bool ready = c.ringBegun;
        // A ring that has already begun is kept with its positions. Only a fresh start fills
        // picture 0 and sets the positions back to 0.
        if (!ready && ring::State() != 512 && (c.ringBegun = ring::Begin() != 0)) {
            Still();
            if (!Armed())
                FillStill(ring::Picture(0), c.pictureBytes);
            c.writePos = c.runStart = c.audioPos = 0;
            c.errorFlag = false;
            audioWritePos_ = -1;
            ready = true;
        }
        if (ready) {
            Word(c.common->boardReleased).store(0);
            feed_.cacheBlock = -1;
            feed_.speed = 1;
            feed_.volume = 4096;
            feed_.audioFrame = 0;
            feed_.source = nullptr;
            // The address has to be fetched before DeriveWritePos below, which measures the resume
            // position from it and does nothing while it is null.
            audioBuffer_ = static_cast<uint8_t*>(Rtu<LPVOID(WINAPI*)(DWORD)>(kAudioAddr)(0));
            Rtu<BOOL(WINAPI*)(DWORD)>(kSetAudioBank)(0);
            if (audioBuffer_)
                std::memset(audioBuffer_, 0, size_t(audioBufferSize_));
            outputOn_ = 1;
            windowSetupPending_ = 1;
            ++c.enabledCount;
            c.mode = kHalModeStill;
            const int32_t p = ring::Counter();
            if (still_) {
                if (ring::State() != 513 && !Armed())
                    ring::Start();
                // The still goes one picture past the counter and the commit goes one further.
                // With the counter at 10, picture 11 is filled, 12 is committed, and writing goes
                // on at 12.
                std::memcpy(ring::Picture(p + 1), still_, c.pictureBytes);
                ring::Commit(p + 2);
                Sleep(100);
            }
            c.writePos = c.runStart = c.audioPos = p + 2;
        }
        DeriveWritePos(true);
        Word(c.common->block.startingUp).store(0);
        c.enabledWindow = window;
        return c.ringBegun;
    }

    int32_t Play(int32_t a, int32_t b, int32_t start) override
    {
        Locked state(StateLock());
        if (!HasResources() || !outputOn_)
            return 0;
        RingClass& c = C();
        c.writePos = c.runStart = c.audioPos = ring::Counter() + 1;
        // Waits at most a second (10 * 100 ms) for the board to leave state 0. If the ring still
        // has not begun, it is ended and set up again before the start.
        for (int i = 0; i < 10 && ring::State() == 0; ++i)
            Sleep(100);
        if (!ring::Begun(ring::State())) {
            ring::End();
            ring::SetupAudio(feed_.rate);
            ring::Begin();
        }
        if (ring::Begun(ring::State()))
            ring::Stop();
        ring::Start();
        bool running = false;
        for (int i = 0; i < 100 && !(running = ring::State() == 513); ++i)
            Sleep(100);
        // The counter may have moved during the wait of up to ten seconds, so the positions are
        // taken again. Otherwise the first frames could land behind the output.
        if (running)
            c.writePos = c.runStart = c.audioPos = ring::Counter() + 1;
        c.errorFlag = false;
        ring::Commit(c.writePos);
        // The two ends may come in either order. The device and the audio feed must hold the same
        // range, because AudioFeed::Wrap works from the feed's copy.
        rangeIn_ = feed_.rangeIn = std::min(a, b);
        rangeOut_ = feed_.rangeOut = std::max(a, b);
        c.mode = kHalModePlaying;
        startFrame_ = start;
        c.playedCache = 0;
        SetWindow(clientWindow_, &pictureRect_);
        audioStartState_ = 0;
        return 1;
    }

    int32_t Stop() override
    {
        Locked state(StateLock());
        if (!HasResources() || !outputOn_)
            return 0;
        RingClass& c = C();
        if (c.mode == kHalModePlaying || clientWindow_ == reinterpret_cast<HWND>(-1)) {
            // The new end is committed between the two Pause calls. The counter is then read
            // again, since it can move on during the sleeps, and the run's length is taken from
            // that reading: with runStart 100 and the counter at 149, p is 150 and 50 frames were
            // played.
            ring::Pause(1);
            Sleep(40);
            ring::Commit(ring::Counter() + 1);
            ring::Pause(0);
            Sleep(40);
            const int32_t p = ring::Counter() + 1;
            c.playedCache = p - c.runStart;
            EndRun(p);
        } else {
            Sleep(40);
        }
        // Forgets the audio position, so the next write starts from the board's resume position
        // and not from where the ended run left off.
        audioWritePos_ = -1;
        return 1;
    }

    int32_t Resume() override
    {
        Locked state(StateLock());
        const int32_t resumed = RingDevice::Resume();
        if (resumed)
            DeriveWritePos(true);
        return resumed;
    }

    int32_t GetBufferLevel() override
    {
        Locked state(StateLock());
        RingClass& c = C();
        if (!HasResources() || !c.ringBegun)
            return 0;
        // The flag is set in GetNextFrameBuffer and cleared by this read, so an underrun is
        // reported once and the following call gives a normal level.
        if (c.errorFlag) {
            c.errorFlag = false;
            return kHalLevelUnderrun;
        }
        const int32_t counter = ring::Counter();
        // Outside playback the level never falls below 2, however far the counter has gone.
        if (c.mode != kHalModePlaying)
            return std::max(2, c.writePos - counter);
        // Counts the frames still ahead of the one at the counter: writePos 20 and counter 15 give
        // 4.
        const int32_t level = c.writePos - counter - 1;
        if (Armed() && level <= 0)
            return g_kvt.KvtIsSyncRec() ? kHalLevelRecording : 0;
        return level;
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
        // Keeps the writer from overtaking the output around the ring. With 10 ring frames and the
        // counter at 100 it waits while writePos is 109 or more. The wait ends at once if the ring
        // leaves state 513.
        while (ring::State() == 513 && c.writePos > ring::Counter() + c.ringFrames - 2)
            Sleep(1);
        if (ring::OutputError())
            c.errorFlag = true;
        // Each call hands out the next picture and moves writePos on, so a caller must fill the
        // buffer it got before asking for another.
        return ring::Picture(c.writePos++);
    }

    int32_t WriteAudio(const int16_t* samples, int32_t count, int32_t, int32_t) override
    {
        if (!HasResources() || !samples || count < 0)
            return 0;
        // Derived here with the lead, because Write would derive a missing position without it.
        // The count is in stereo pairs, so samples must hold 2 * count values.
        if (audioWritePos_ < 0)
            DeriveWritePos(true);
        Write(0, samples, count, false);
        return count;
    }

    int32_t GetVideoStandard() override
    {
        return HasResources() ? int32_t(g_kvt.KvtGetAdjustment(kStandard) & 0xFFFF) : 0;
    }
    int32_t IsVideoOutputOn() override { return HasResources() ? int32_t(g_kvt.KvtGetAdjustment(kOutputOn)) : 0; }
    int32_t GetPauseField() override
    {
        return HasResources() ? int32_t(g_kvt.KvtGetAdjustment(kPauseField) & 0xFFFF) : 0;
    }
    int32_t GetAudioMode() override
    {
        if (!HasResources())
            return 0;
        const uint32_t mode = g_kvt.KvtGetAdjustment(kAudioMode);
        return mode == 0 ? 1 : mode == 64 ? 2 : 0;
    }

    int32_t SetLeadFrames(int32_t n) override
    {
        Locked output(OutputLock()), state(StateLock());
        if (!HasResources() || !outputOn_)
            return 0;
        RingClass& c = C();
        const int32_t w = ring::Counter() + n;
        // The queue is only ever shortened. With writePos 120, counter 100 and n 5, writing goes
        // back to 105; with n 30 it stays at 120.
        if (w < c.writePos) {
            c.writePos = w;
            ring::Commit(w);
        }
        // The answer is the length of the run up to the cut, taken before runStart is moved to the
        // new write position.
        const int32_t answer = c.writePos - c.runStart;
        c.runStart = c.audioPos = c.writePos;
        DeriveWritePos(true);
        // The derived position belongs to the counter, so the audio is moved on by the samples of
        // the n frames still queued. The test leaves a position of -1 alone when there is no audio
        // buffer.
        if (audioWritePos_ >= 0 && n > 0)
            audioWritePos_ = int32_t((SamplesBeforeFrame(uint32_t(n), feed_.rate, c.pal) + audioWritePos_) % BufferPairs());
        return answer;
    }

    // IHalAudio: the audio goes on in the driver's audio buffer.
    int32_t FeedAudio(HalAudioReader reader) override
    {
        Locked output(OutputLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        // Audio is filled up to five frames short of a full ring ahead of the counter. Fill is
        // given this object, whose Write puts the pairs into the driver's buffer.
        const int32_t target = ring::Counter() + c.ringFrames - 5;
        if (c.audioPos >= target)
            Sleep(1);
        while (c.audioPos < target) {
            const int32_t next = c.feed.Fill(feed_, c.audioPos, feed_.audioFrame, reader, c.mute != 0, c.pal, *this);
            // While printing to tape the feed runs on past the range's end.
            feed_.audioFrame = Armed() ? next : AudioFeed::Wrap(feed_, next);
            ++c.audioPos;
        }
        return 1;
    }
    int32_t FeedAudio2(HalAudioReader2 reader, int32_t step) override
    {
        Locked output(OutputLock());
        if (!HasResources())
            return 0;
        RingClass& c = C();
        const int32_t target =
            audioStartState_ == 1 ? ring::Counter() + 2 * c.ringFrames - 5 : ring::Counter() + 5;
        if (c.audioPos >= target)
            Sleep(1);
        while (c.audioPos < target) {
            feed_.audioFrame = AudioFeed::Wrap(
                feed_, c.feed.Fill2(feed_, c.audioPos, feed_.audioFrame, step, reader, c.mute != 0, c.pal, *this));
            ++c.audioPos;
        }
        return 1;
    }

private:
    RingClass* Family() const override { return g_rt; }
    CRITICAL_SECTION& OutputLock() const override { return *T().locks.output; }
    CRITICAL_SECTION& StateLock() const override { return *T().locks.state; }
    int32_t PlayedBeyond() const override { return 1; }

    template <class F>
    static F Rtu(int place)
    {
        // The cast is unchecked: F must match the signature and calling convention of the entry at
        // that place.
        return reinterpret_cast<F>(g_kvt.rtu[place]);
    }

    // At least 1, so that the remainders taken with it never divide by zero.
    int32_t BufferPairs() const { return std::max(1, audioBufferSize_ / 4); }

    // The pair of the audio buffer at which the board's audio output stands, and the lead
    // ahead of it when withLead.
    void DeriveWritePos(bool withLead)
    {
        if (!audioBuffer_)
            return;
        const auto* resume = static_cast<const uint8_t*>(Rtu<LPVOID(WINAPI*)()>(kAudioResume)());
        const int64_t at = resume ? (resume - audioBuffer_) / 4 : 0;
        const int32_t lead = withLead ? AudioLead(feed_.rate, C().pal) : 0;
        // Wraps the sum into the buffer. With 48000 pairs, a resume position of 47000 and a lead
        // of 3360, the result is 2360. The second remainder keeps the result from being negative
        // if the resume address lies below the buffer's start.
        audioWritePos_ = int32_t(((at + lead) % BufferPairs() + BufferPairs()) % BufferPairs());
    }

    // A frame's pairs at the write position, going on at the buffer's start at its end.
    void Write(int32_t, const int16_t* pairs, int32_t count, bool) override
    {
        if (!audioBuffer_ || audioBufferSize_ < 4)
            return;
        if (audioWritePos_ < 0)
            DeriveWritePos(false);
        const int32_t size = BufferPairs();
        while (count > 0) {
            // Copies up to the buffer's end and then goes on at 0. With 48000 pairs, position
            // 47000 and count 1920, it copies 1000 pairs, then 920, and ends at position 920.
            const int32_t n = std::min(count, size - audioWritePos_);
            std::memcpy(audioBuffer_ + size_t(audioWritePos_) * 4, pairs, size_t(n) * 4);
            pairs += 2 * n;
            count -= n;
            audioWritePos_ = (audioWritePos_ + n) % size;
        }
    }

    static bool SetUp()
    {
        TavikRtClass& c = T();
        // Later devices only raise the count; the board is opened and the locks are made for the
        // first one. TearDown lowers the count and ends the ring when the last device goes.
        if (c.resources >= 1) {
            ++c.resources;
            return true;
        }
        if (!g_kvt.VPOpen || !g_kvt.VPOpen(0))
            return false;
        c.locks.Make();
        if (!AttachCommon(c)) {
            c.locks.Delete();
            return false;
        }
        ReadRingGeometry(c, kStandard);
        TakeBoard(c);
        return true;
    }

    // True at the last release.
    static bool TearDown()
    {
        TavikRtClass& c = T();
        if (c.resources > 1) {
            --c.resources;
            return false;
        }
        if (c.resources != 1)
            return false;
        EndRingAtLastRelease(c);
        return true;
    }

    uint8_t* audioBuffer_ = nullptr;
    int32_t audioBufferSize_ = 0;
    // In sample pairs, from 0 to BufferPairs() - 1, or -1 when it must be derived anew.
    int32_t audioWritePos_ = -1;
};

void CALLBACK TavikRtReleaseTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    // The timer can outlive the shared class or its locks, so both are tested before the state
    // lock is taken.
    if (!g_rt || !g_rt->locks.state) {
        KillTimer(window, id);
        return;
    }
    TavikRtClass& c = *g_rt;
    Locked state(*c.locks.state);
    // Nothing is left to release when no device holds the board or output has been switched on
    // again.
    if (c.resources <= 0 || c.enabledCount > 0) {
        KillTimer(window, id);
        return;
    }
    // If this does not hold yet, the timer stays alive and tries again at its next tick.
    if (c.ringBegun && !c.common->block.startingUp && Word(c.common->boardReleased).load() == 0) {
        KillTimer(window, id);
        EndReleasedRing(c, 1);
    }
}

}  // namespace

IHal* CreateTavikRtDevice(void*)
{
    return new TavikRtDevice();
}

}  // namespace hal
