// The software-playback device of the Vordane and NIMZ families. These boards play compressed
// DV frames from their core library's ring of 32 and draw no preview of their own: the client
// hands the device a DV frame and a picture for every frame number, and the device's playback
// thread plays the audio of the frames output through the PC's wave-out, taken back out of the
// DV frames.
#include "devices.h"
#include "realtime.h"
#include "volx.h"

#include <hal/dvaudio.h>
#include <hal/waveplayer.h>

#include <qmcmzdv.h>

#include <SharedStateBlock.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace hal {
namespace {

// Length of both rings, the DV frames and the picture slots. Frame numbers run on without
// wrapping; only the address of a frame or slot is taken modulo the ring, so distances between
// numbers can be compared directly.
constexpr int32_t kDvRing = 32;

// State shared by every device of this family, reached through S(). Three running frame numbers
// steer the queue: writePos is the next frame to hand out, audioPos the next frame to get audio,
// runStart the first frame of the current run. A new run sets all three to the same number.
struct SoftClass : RealtimeClass {
    // Size of one compressed frame: 144000 bytes for the 625-line standard, 120000 for the
    // 525-line one. SetUp settles it before a frame is copied.
    size_t dvBytes = 144000;
    // The picture ring: slot n holds the picture of DV frame n (mod 32).
    uint8_t* ring = nullptr;
    size_t ringBytes = 0;
    // A DV frame encoded once from the blank picture. It seeds stillDv_ and is the body of the
    // frames that WriteAudio builds.
    std::vector<uint8_t> grayDv;
    bool errorFlag = false;
    HANDLE thread = nullptr;
    std::atomic<LONG> running{0};
    // startStop works in both directions: StartThread sets it and waits for the thread to clear it
    // when ready, and StopThread sets it again to end the thread's loop.
    std::atomic<int32_t> startStop{0}, refresh{0};
    int32_t stall = 1024, lastCounter = -1;
};
SoftClass* g_soft = nullptr;

// Creates the shared state on first use, so the reference is valid before SetUp has run. Code that
// must not create it, such as StopThread and the timer, tests g_soft itself.
SoftClass& S()
{
    if (!g_soft)
        g_soft = new SoftClass();
    return *g_soft;
}

int32_t DvCounter()
{
    return int32_t(g_kvt.KvtGetPlaybackFrame());
}
uint8_t* DvFrame(int32_t n)
{
    return static_cast<uint8_t*>(g_kvt.KvtGetPlaybackFrameAddr(DWORD(n)));
}
// The double modulo keeps negative numbers inside the ring: 35 gives slot 3, and -1 gives -1 + 32
// = 31. It needs pictureBytes and ring from SetUp.
uint8_t* Slot(int32_t n)
{
    SoftClass& c = S();
    return c.ring + size_t(((n % kDvRing) + kDvRing) % kDvRing) * c.pictureBytes;
}
uint32_t State()
{
    return g_kvt.KvtGetDriverState();
}
// True while the library's playback is begun, whether running or not. Elsewhere 513 is the state
// waited for after KvtStartPlayback, 512 the one reached by KvtStopPlayback, and 0 the one reached
// by KvtEndPlayback.
bool Begun(uint32_t s)
{
    return s == 512 || s == 513 || s == 514;
}
// Tells the library how far the queue reaches. Frames written past the last commit are not
// announced to it, so the position has to be committed after a frame is queued or the queue is cut
// back.
void Commit()
{
    g_kvt.KvtSetPlaybackFrame(DWORD(S().writePos));
}
DWORD OpenArgument()
{
    // The NIMZ row asks for the family's alternate open.
    return (g_alternateOpen & 1) ? 0 : 1;
}

// Fills a YUY2 picture with luma 0 and chroma 0x80, the neutral chroma value, which gives a blank
// picture without colour. Plain zero bytes would give a strong colour tint. With an odd byte count
// the last byte stays as it was.
void Fill8000(uint8_t* p, size_t bytes)
{
    for (size_t i = 0; i + 1 < bytes; i += 2)
        p[i] = 0x00, p[i + 1] = 0x80;
}

void CALLBACK SoftReleaseTimer(HWND, UINT, UINT_PTR, DWORD);
DWORD WINAPI PlaybackThread(LPVOID device);

// One client's device on the shared board. Methods that need both locks take g_outputLock before
// g_stateLock, and that order must hold everywhere to avoid a deadlock. The locks are critical
// sections, so a method holding one may call another method that enters it again.
class SoftPlaybackDevice final : public RealtimeDevice
{
public:
    SoftPlaybackDevice()
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!SetUp()) {
            FreeClassIfUnused(g_soft);
            throw std::runtime_error("the board cannot be opened");
        }
        feed_.rate = 48000;
    }

    // The playback thread works on this object and its packer_, so it has to end before anything
    // is freed.
    ~SoftPlaybackDevice() override
    {
        StopThread();
        Locked output(g_outputLock), state(g_stateLock);
        delete[] still_;
        delete[] stillDv_;
        packer_.reset();
        TearDown();
        FreeClassIfUnused(g_soft);
    }

    int32_t Initialize(HWND window, int32_t rate, uint32_t flags) override
    {
        // No overlay size flags on these boards.
        return RealtimeDevice::Initialize(window, rate, flags & 1);
    }

    // Switches the output on or off and answers whether the ring is begun. Switching off leaves
    // the library's playback begun and sets a 50 ms timer, so a device enabled soon after finds
    // the ring ready, and the board is given up only if none is.
    int32_t Enable(HWND window, int32_t on) override
    {
        Locked state(g_stateLock);
        if (!HasResources())
            return 0;
        SoftClass& c = S();
        if ((on ? 1 : 0) == outputOn_)
            return c.ringBegun;
        if (!on) {
            // The shown frame has to be saved first: KeepShown needs packer_ to silence its audio
            // and compares with enabledWindow, and both are cleared below. The thread in turn is
            // stopped before packer_ goes, because it unpacks through it.
            if (!Armed() && c.ringBegun && clientWindow_ == reinterpret_cast<HWND>(-1))
                KeepShown(DvCounter());
            PaintStill(clientWindow_, still_);
            StopThread();
            outputOn_ = 0;
            --c.enabledCount;
            c.mode = kHalModeStill;
            c.enabledWindow = nullptr;
            packer_.reset();
            if (c.timerWindow)
                SetTimer(c.timerWindow, kReleaseTimer, 50, SoftReleaseTimer);
            return c.ringBegun;
        }
        // From here until startingUp is cleared near the end, SoftReleaseTimer leaves the board
        // alone.
        if (!TakeStartUp())
            return c.ringBegun;
        // With more than one user of the common block, up to 5 x 100 ms is allowed for
        // boardReleased to be set, which SoftReleaseTimer and TearDown do once they have dealt
        // with the board.
        if (c.common->useCount > 1)
            for (int i = 0; i < 5 && Word(c.common->boardReleased).load() == 0 && !c.ringBegun; ++i)
                Sleep(100);
        Word(c.common->boardReleased).store(1);
        clientWindow_ = window;
        if (!c.ringBegun && !Begun(State())) {
            if (g_kvt.KvtIsConnectedDV2() && g_kvt.KvtGetActualDriverState() != 528)
                g_kvt.KvtSetInputChannel(g_kvt.KvtGetInputChannel());
            if (g_kvt.ZELSetSWPreviewMode)
                g_kvt.ZELSetSWPreviewMode(2);
            if ((c.ringBegun = g_kvt.KvtBeginPlayback2() != 0)) {
                Stills();
                c.writePos = c.runStart = c.audioPos = 0;
                c.errorFlag = false;
            }
        }
        if (c.ringBegun) {
            Word(c.common->boardReleased).store(0);
            feed_.cacheBlock = -1;
            feed_.speed = 1;
            feed_.volume = 4096;
            feed_.audioFrame = 0;
            feed_.source = nullptr;
            // The packer is made for one audio mode, read here: its fourth argument is true for
            // 0x101 and 0x102, its last for 0x102 alone. A later change of the mode takes effect
            // at the next switch-on.
            const uint32_t mode = g_kvt.KvtGetAdjustment(0x108) & 0xFFFF;
            packer_ = std::make_unique<DvAudioPacker>(feed_.rate, c.pal, aspect_ != 0, mode == 0x102 || mode == 0x101,
                                                      mode == 0x102);
            outputOn_ = 1;
            windowSetupPending_ = 1;
            ++c.enabledCount;
            c.mode = kHalModeStill;
            // Outside print-to-tape the still goes into the frame after the counter, in both
            // rings, before playback starts, so there is a defined frame to output. With the
            // counter at 10 the still is frame 11 and writePos becomes 12.
            if (!Armed()) {
                const int32_t p = DvCounter();
                Stills();
                std::memcpy(Slot(p + 1), still_, c.pictureBytes);
                std::memcpy(DvFrame(p + 1), stillDv_, c.dvBytes);
                if (State() != 513)
                    g_kvt.KvtStartPlayback();
                c.writePos = p + 2;
            } else {
                c.writePos = 1;
            }
            Commit();
            Sleep(100);
            // The run starts behind the still, so the still is not counted as a played frame and
            // gets no audio from the feeds.
            c.runStart = c.audioPos = c.writePos;
        }
        StopThread();
        Word(c.common->block.startingUp).store(0);
        c.enabledWindow = window;
        return c.ringBegun;
    }

    // Commits what the client has queued and starts the playback if it stands. With showStill it
    // first queues the still as one more frame. With the output off it paints the still into the
    // window, as long as no audio block is cached.
    int32_t Update(int32_t showStill) override
    {
        Locked state(g_stateLock);
        if (!HasResources())
            return 0;
        SoftClass& c = S();
        if (!outputOn_) {
            if (feed_.cacheBlock == -1)
                PaintStill(clientWindow_, still_);
            return 1;
        }
        if (c.ringBegun) {
            if (showStill) {
                Stills();
                if (State() != 513)
                    g_kvt.KvtStartPlayback();
                // NextFrame moves writePos on, so the frame just taken is writePos - 1. The still
                // goes into both rings under that number, whichever of the two NextFrame answered.
                NextFrame();
                std::memcpy(Slot(c.writePos - 1), still_, c.pictureBytes);
                std::memcpy(DvFrame(c.writePos - 1), stillDv_, c.dvBytes);
            }
            Commit();
        }
        if (State() != 513 && !Armed())
            g_kvt.KvtStartPlayback();
        if (windowSetupPending_ && !Armed()) {
            c.errorFlag = false;
            if (State() != 513)
                g_kvt.KvtStartPlayback();
            SetWindowLocked(clientWindow_, &pictureRect_);
        }
        if (c.statusOn)
            DrawStatus("%03d/%03d,x%-3d", kDvRing);
        return 1;
    }

    // The object deletes itself, so the caller must not use it afterwards. The inner block gives
    // up both locks first: the destructor waits for the playback thread before it takes them
    // again.
    int32_t Release() override
    {
        {
            Locked output(g_outputLock), state(g_stateLock);
            if (!HasResources())
                return 0;
            S().mode = kHalModeStill;
        }
        delete this;
        return 1;
    }

    int32_t SetWindow(HWND window, const RECT* rect) override
    {
        Locked state(g_stateLock);
        return SetWindowLocked(window, rect);
    }

    int32_t Paint() override
    {
        Locked state(g_stateLock);
        if (!HasResources() || !IsWindow(clientWindow_))
            return 0;
        Stills();
        return PaintYuy2(clientWindow_, pictureRect_, still_, kPictureWidth, S().lines, S().rgb) ? 1 : 0;
    }

    // Begins a run over the range a to b. Every queued frame beyond the counter is dropped, as
    // writePos, runStart and audioPos all go to counter + 1. The positions are read again after
    // each stop or start, since the counter may have moved meanwhile.
    int32_t Play(int32_t a, int32_t b, int32_t start) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!HasResources() || !outputOn_)
            return 0;
        SoftClass& c = S();
        c.writePos = c.runStart = c.audioPos = DvCounter() + 1;
        if (!Begun(State())) {
            g_kvt.KvtEndPlayback();
            g_kvt.KvtBeginPlayback2();
            if (!Begun(State()))
                return 0;
        }
        // For print-to-tape the playback is only halted here, so frames can be queued before the
        // tape run starts. Otherwise it is restarted and runs at once.
        if (Armed()) {
            if (State() == 513 || State() == 514)
                g_kvt.KvtStopPlayback();
            c.writePos = c.runStart = c.audioPos = DvCounter() + 1;
        } else {
            g_kvt.KvtStopPlayback();
            g_kvt.KvtStartPlayback();
            bool running = false;
            // Waits up to 100 x 100 ms, about ten seconds, for the playback to run. If it does
            // not, the positions taken before the restart stay in force.
            for (int i = 0; i < 100 && !(running = State() == 513); ++i)
                Sleep(100);
            if (running)
                c.writePos = c.runStart = c.audioPos = DvCounter() + 1;
        }
        Commit();
        c.errorFlag = false;
        // The ends may come in either order: 50 and 10 give the range 10 to 50.
        rangeIn_ = feed_.rangeIn = std::min(a, b);
        rangeOut_ = feed_.rangeOut = std::max(a, b);
        c.mode = kHalModePlaying;
        startFrame_ = start;
        c.playedCache = 0;
        if (!Armed())
            SetWindowLocked(clientWindow_, &pictureRect_);
        audioStartState_ = 0;
        return 1;
    }

    // Ends the run and drops the frames queued but not yet output. With the counter at 104,
    // runStart 100 and writePos 120, the queue is cut back to 105 and playedCache becomes 5.
    int32_t Stop() override
    {
        Locked state(g_stateLock);
        if (!HasResources() || !outputOn_)
            return 0;
        SoftClass& c = S();
        int32_t p = c.writePos;
        if (c.mode == kHalModePlaying || clientWindow_ == reinterpret_cast<HWND>(-1)) {
            // The playback is paused while the counter is read and the shorter queue committed, so
            // the board cannot move on to a frame that is being dropped. The 40 ms give it one
            // frame time of the 625-line standard to settle.
            g_kvt.KvtPausePlayback(1);
            Sleep(40);
            p = DvCounter() + 1;
            c.writePos = p;
            Commit();
            g_kvt.KvtPausePlayback(0);
            c.playedCache = p - c.runStart;
        }
        EndRun(p);
        return 1;
    }

    // Accepted only while a run is playing. It takes the mode back to still at normal speed, and
    // starts the library's playback if that is in state 512.
    int32_t Resume() override
    {
        Locked state(g_stateLock);
        SoftClass& c = S();
        if (!HasResources() || !c.ringBegun || c.mode != kHalModePlaying)
            return 0;
        c.mode = kHalModeStill;
        feed_.speed = 1;
        if (State() == 512)
            g_kvt.KvtStartPlayback();
        return 1;
    }

    // Answers how many frames lie ahead of the output. Outside a run the answer is at least 2, so
    // a standing still does not look like an empty queue. The client is expected to call this
    // repeatedly, as the stall count below advances per call.
    int32_t GetBufferLevel() override
    {
        Locked state(g_stateLock);
        SoftClass& c = S();
        if (!HasResources() || !c.ringBegun)
            return 0;
        if (c.errorFlag) {
            c.errorFlag = false;
            return kHalLevelUnderrun;
        }
        const int32_t counter = DvCounter();
        if (c.mode != kHalModePlaying) {
            // A counter that stands still is answered by committing again.
            if (counter == c.lastCounter) {
                // From 1024 the count falls below zero at the 1025th call that finds the counter
                // unmoved. Calls that see it move leave the count alone.
                if (--c.stall < 0) {
                    Commit();
                    c.stall = 1024;
                    return 2;
                }
            } else {
                c.lastCounter = counter;
            }
            return std::max(2, c.writePos - counter);
        }
        // Two frames are held back from the level: with the counter at 100 and writePos 110 it is
        // 8. Zero or less means the queue is about to run dry, and while armed this becomes the
        // recording level if the library reports a synchronised recording.
        const int32_t level = c.writePos - counter - 2;
        if (Armed()) {
            if (!g_kvt.KvtIsConnectedDV2())
                return kHalLevelRecording;
            if (level <= 0)
                return g_kvt.KvtIsSyncRec() ? kHalLevelRecording : 0;
        }
        return level;
    }

    int32_t IsPrintToTape() override
    {
        Locked state(g_stateLock);
        return HasResources() ? Armed() : 0;
    }

    void* GetNextFrameBuffer() override
    {
        Locked state(g_stateLock);
        if (!HasResources())
            return nullptr;
        if (!outputOn_) {
            Stills();
            return still_;
        }
        return NextFrame();
    }

    // With the output on, this restarts the queue right after the frame on output: frames queued
    // further ahead are given up and their slots handed out again.
    void* GetCurrentFrameBuffer() override
    {
        Locked state(g_stateLock);
        if (!HasResources())
            return nullptr;
        if (!outputOn_)
            return still_;
        SoftClass& c = S();
        c.writePos = c.runStart = c.audioPos = DvCounter() + 1;
        return NextFrame();
    }

    void* GetBlankFrameBuffer() override
    {
        Locked state(g_stateLock);
        Stills();
        return still_;
    }

    // Packs a block of stereo samples into successive frames and answers how many sample pairs
    // were used. It also starts the playback thread if there is none. Without useNext it stops at
    // writePos, so the answer can be less than count and the caller has to offer the rest again.
    int32_t WriteAudio(const int16_t* samples, int32_t count, int32_t frameNumber, int32_t useNext) override
    {
        Locked output(g_outputLock), state(g_stateLock), overlay(g_overlayLock);
        if (!HasResources() || !samples)
            return 0;
        SoftClass& c = S();
        if (!c.thread)
            StartThread();
        int32_t used = 0;
        while (c.audioPos < c.writePos && count > 0) {
            void* second = nullptr;
            // This takes a new frame from the queue, so writePos rises along with audioPos and the
            // loop runs until the samples are used up.
            if (useNext)
                GetBuffers(nullptr, &second);
            uint8_t* target = useNext ? static_cast<uint8_t*>(second) : DvFrame(c.audioPos);
            // The share of a frame depends on its number, because at 525 lines and 48000 Hz a
            // frame does not hold a whole number of samples (48000 / 29.97 = 1601.6). That is why
            // frameNumber is counted on in step.
            const int32_t n = std::min(count, SamplesPerFrame(uint32_t(frameNumber), feed_.rate, c.pal));
            if (packer_ && target) {
                // The whole DV frame is replaced, its picture included, so this path carries audio
                // over a blank picture. The copy has to come before the packing, which would
                // otherwise be overwritten.
                std::memcpy(target, c.grayDv.data(), c.dvBytes);
                packer_->MarkAspect(target);
                packer_->PackAudio(target, uint32_t(c.audioPos), samples, n);
            }
            samples += 2 * n;
            ++c.audioPos;
            ++frameNumber;
            count -= n;
            used += n;
        }
        return used;
    }

    int32_t GetVideoStandard() override
    {
        return HasResources() ? int32_t(g_kvt.KvtGetAdjustment(0x101) & 0xFFFF) : 0;
    }
    int32_t IsVideoOutputOn() override { return 0; }
    // The room left in the ring, less two frames kept clear: with the counter at 100 and writePos
    // 110 the answer is 100 + 32 - 110 - 2 = 20.
    int32_t GetOutputPosition() override
    {
        Locked state(g_stateLock);
        SoftClass& c = S();
        if (!HasResources() || !c.ringBegun)
            return 0;
        return DvCounter() + kDvRing - c.writePos - 2;
    }
    int32_t GetPauseField() override
    {
        Locked state(g_stateLock);
        return HasResources() ? int32_t(g_kvt.KvtGetAdjustment(0x105) & 0xFFFF) : 0;
    }
    const HalBoardInfo* GetBoardInfo() override { return BoardInfoOf(g_boardKind); }
    // Cuts the queue to at most n frames past the counter and starts a new run there, answering
    // the length of the old one. With the counter at 100, writePos 120, runStart 90 and n = 5,
    // writePos becomes 105 and the answer is 15.
    int32_t SetLeadFrames(int32_t n) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        if (!HasResources() || !outputOn_)
            return 0;
        SoftClass& c = S();
        const int32_t p = DvCounter();
        c.writePos = std::min(std::max(c.writePos - 1, p + 1), p + n);
        Commit();
        const int32_t answer = c.writePos - c.runStart;
        c.runStart = c.audioPos = c.writePos;
        return answer;
    }
    // Takes one frame from the queue and answers its picture slot and its DV frame, both under the
    // same number. NextFrame answers the DV frame while armed and the picture slot otherwise, so
    // the other half is looked up here. With the output off, picture is the still and second is
    // null.
    int32_t GetBuffers(void** picture, void** second) override
    {
        Locked output(g_outputLock), state(g_stateLock);
        void* frame = GetNextFrameBuffer();
        const int32_t w = S().writePos - 1;
        if (Armed()) {
            if (second)
                *second = frame;
            if (picture)
                *picture = Slot(w);
        } else {
            if (picture)
                *picture = frame;
            if (second)
                *second = outputOn_ ? DvFrame(w) : nullptr;
        }
        return 0;
    }
    int32_t GetAudioMode() override
    {
        if (!HasResources())
            return 0;
        const uint32_t mode = g_kvt.KvtGetAdjustment(0x108) & 0xFFFF;
        return mode == 0x101 ? 1 : mode == 0x102 ? 2 : 0;
    }

    // IHalAudio: the audio of each frame packed into its DV frame.
    int32_t FeedAudio(HalAudioReader reader) override
    {
        Locked output(g_outputLock);
        if (!HasResources() || !outputOn_ || !packer_)
            return 0;
        SoftClass& c = S();
        CatchUp();
        // The newest frame is left out: it is the one last handed to the client, who may still be
        // writing it, and a DV frame written later would cover the audio. With audioPos 100 and
        // writePos 105, frames 100 to 103 are filled.
        while (c.audioPos < c.writePos - 1) {
            feed_.audioFrame =
                AudioFeed::Wrap(feed_, c.feed.Fill(feed_, c.audioPos, feed_.audioFrame, reader, c.mute != 0, c.pal, *this));
            ++c.audioPos;
        }
        return 1;
    }
    // Starts the audio at a given source frame and packs just that one frame. Later feeds carry on
    // from there.
    int32_t CueAudio(void* source, int32_t frame, HalAudioReader reader) override
    {
        Locked output(g_outputLock);
        if (!HasResources() || !outputOn_)
            return 0;
        SoftClass& c = S();
        BeginCue(source, frame);
        c.feed.Fill(feed_, c.audioPos, frame, reader, c.mute != 0, c.pal, *this);
        ++c.audioPos;
        return 1;
    }
    int32_t FeedAudio2(HalAudioReader2 reader, int32_t step) override
    {
        Locked output(g_outputLock);
        if (!HasResources() || !outputOn_ || !packer_)
            return 0;
        SoftClass& c = S();
        CatchUp();
        // Once past the start state, audio is packed only a few frames ahead of the output, so a
        // change of step or source is heard soon. With the counter at 100 and writePos 120, the
        // last frame filled is 104.
        const int32_t target =
            audioStartState_ == 1 ? c.writePos - 1 : std::min(c.writePos - 1, DvCounter() + 5);
        while (c.audioPos < target) {
            feed_.audioFrame = AudioFeed::Wrap(
                feed_, c.feed.Fill2(feed_, c.audioPos, feed_.audioFrame, step, reader, c.mute != 0, c.pal, *this));
            ++c.audioPos;
        }
        return 1;
    }
    int32_t CueAudio2(void* source, int32_t frame, HalAudioReader2 reader, int32_t step) override
    {
        Locked output(g_outputLock);
        if (!HasResources() || !outputOn_)
            return 0;
        SoftClass& c = S();
        BeginCue(source, frame);
        c.feed.Fill2(feed_, c.audioPos, frame, step, reader, c.mute != 0, c.pal, *this);
        ++c.audioPos;
        return 1;
    }

    // The playback thread: the audio of the frames output goes to the wave-out as the DV counter
    // moves on.
    void Playback()
    {
        SoftClass& c = S();
        // Only one playback loop may run on the shared state. A second thread leaves at once, and
        // StartThread notices that by the thread's end, not by the flag.
        if (c.running.exchange(1) != 0)
            return;
        if (!outputOn_ || !packer_) {
            c.startStop = 0;
            c.running = 0;
            return;
        }
        WaveOutPlayer player;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = DWORD(feed_.rate);
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = DWORD(feed_.rate) * 4;
        const bool open = player.Open(0, &format, kDvRing) != 0;
        c.startStop = 0;
        bool connected = g_kvt.KvtIsConnectedDV2() != 0;
        // base is the runStart the player was last lined up with, and i the number of frames given
        // to it since, so base + i is the next frame to unpack.
        int32_t shown = -1, base = c.runStart, i = 0;
        std::vector<int16_t> samples(2 * 2128);
        while (!c.startStop) {
            const int32_t f = DvCounter();
            if (f <= shown && !c.refresh) {
                // The work is done on passes where the counter has not moved; a pass that finds it
                // moved just notes the new value. With base 100, audioPos 110 and the counter at
                // 104, frames 100 to 104 are unpacked as buffers 0 to 4.
                if (open && packer_) {
                    if (base == c.runStart) {
                        // A frame's audio goes to the player as the board outputs the frame: the
                        // PC's audio keeps with the picture, and a buffer is filled again only
                        // a whole ring of frames after it was handed to the player.
                        for (const int32_t upto = std::min(c.audioPos, f + 1); base + i < upto; ++i) {
                            int32_t rate = 0;
                            // The samples come back out of the DV frame itself, so the PC plays
                            // what was packed there. A negative result counts as no samples; a
                            // stereo pair is 4 bytes.
                            const int32_t n = packer_->UnpackAudio(DvFrame(base + i), samples.data(), &rate);
                            player.FillBuffer(i, samples.data(), std::max(0, n) * 4);
                        }
                        player.WriteUpTo(i);
                    } else {
                        // A changed runStart means a new run: what the player still holds belongs
                        // to the old one and is thrown away before counting restarts at buffer 0.
                        player.Reset();
                        base = c.runStart;
                        i = 0;
                    }
                }
                Sleep(1);
            } else {
                shown = std::max(f, 0);
                Sleep(1);
            }
            c.refresh = 0;
            // A deck that answers now and did not before: the DV playback begins again, so that
            // the board takes the new route. Tried again at the next pass while the locks are busy.
            const bool deck = g_kvt.KvtIsConnectedDV2() != 0;
            if (!Armed() && deck && !connected && !Replug(std::max(f, 0)))
                continue;
            connected = deck;
        }
        if (open)
            player.Close();
        c.running = 0;
    }

private:
    RealtimeClass* Shared() const override { return g_soft; }
    int32_t OutputCounter() const override { return DvCounter(); }
    int32_t PlayedBeyond() const override { return 1; }

    int32_t Armed() const { return Word(S().common->block.realtimePlaying).load(std::memory_order_relaxed); }

    // The sink that the audio feed is given: packs the samples of frame r into its DV frame.
    // Without a packer or a frame address the samples are dropped.
    void Write(int32_t r, const int16_t* pairs, int32_t count, bool) override
    {
        uint8_t* frame = DvFrame(r);
        if (!packer_ || !frame)
            return;
        packer_->MarkAspect(frame);
        packer_->PackAudio(frame, uint32_t(r), pairs, count);
    }

    // The caller holds the state lock. A null rect keeps the earlier rectangle, while an empty one
    // or the release timer's own window is refused. While armed, the window setup stays pending.
    int32_t SetWindowLocked(HWND window, const RECT* rect)
    {
        if (!HasResources() || (window && window == S().timerWindow) || (rect && IsRectEmpty(rect)))
            return 0;
        // No overlay of these families' libraries: the picture stays the still painting.
        if (rect)
            pictureRect_ = *rect;
        clientWindow_ = window;
        if (!Armed())
            windowSetupPending_ = 0;
        return 1;
    }

    // The next frame of the queue, once the ring has room for it: its picture slot (a DV frame
    // while armed).
    void* NextFrame()
    {
        SoftClass& c = S();
        // With the counter at 100 the wait lasts while writePos is above 130, so a frame still to
        // be output is not overwritten. It applies only while the playback runs, since a standing
        // counter would never make room.
        while (State() == 513 && c.writePos > DvCounter() + kDvRing - 2)
            Sleep(1);
        const int32_t w = c.writePos++;
        return Armed() ? static_cast<void*>(DvFrame(w)) : Slot(w);
    }

    // An audio feed lagging a whole ring behind the queue skips to the frames still ahead.
    void CatchUp()
    {
        SoftClass& c = S();
        const int32_t target = c.writePos - 1;
        // With writePos 100 and audioPos 60, the feed is 9 frames too late: audioPos goes to 69
        // and the source moves on by the same 9, so sound and picture stay matched.
        if (c.audioPos + kDvRing - 2 < target) {
            feed_.audioFrame += target - (c.audioPos + kDvRing - 2);
            c.audioPos = c.writePos - kDvRing + 1;
        }
    }

    // Makes the two still buffers on first need and leaves existing ones alone, so a frame saved
    // by KeepShown survives later calls.
    void Stills()
    {
        SoftClass& c = S();
        if (!still_) {
            still_ = new uint8_t[c.pictureBytes];
            Fill8000(still_, c.pictureBytes);
        }
        if (!stillDv_) {
            stillDv_ = new uint8_t[c.dvBytes];
            std::memcpy(stillDv_, c.grayDv.data(), c.dvBytes);
        }
    }

    // The frame on output kept as the stills, its audio silent.
    void KeepShown(int32_t f)
    {
        SoftClass& c = S();
        if (!c.ringBegun || clientWindow_ != c.enabledWindow)
            return;
        Stills();
        std::memcpy(still_, Slot(f), c.pictureBytes);
        std::memcpy(stillDv_, DvFrame(f), c.dvBytes);
        if (packer_) {
            std::vector<int16_t> silence(2 * 2128, 0);
            packer_->MarkAspect(stillDv_);
            packer_->PackAudio(stillDv_, uint32_t(f), silence.data(), SamplesPerFrame(uint32_t(f), feed_.rate, c.pal));
        }
    }

    // The re-plug step of the playback thread. Its locks are only tried: a switch of the output
    // waits for this thread under the state lock, and the thread then gives up instead of
    // waiting for that lock in turn.
    bool Replug(int32_t f)
    {
        if (!TryEnterCriticalSection(&g_outputLock))
            return false;
        if (!TryEnterCriticalSection(&g_stateLock)) {
            LeaveCriticalSection(&g_outputLock);
            return false;
        }
        SoftClass& c = S();
        // The shown frame is saved after the stop and before KvtEndPlayback, while the ring still
        // holds it. Both rings are then filled with it, so the restarted playback shows the same
        // picture whichever frame it begins with.
        g_kvt.KvtStopPlayback();
        KeepShown(f);
        g_kvt.KvtEndPlayback();
        g_kvt.KvtSetInputChannel(g_kvt.KvtGetInputChannel());
        g_kvt.KvtBeginPlayback2();
        Stills();
        for (int32_t n = 0; n < kDvRing; ++n) {
            std::memcpy(Slot(n), still_, c.pictureBytes);
            std::memcpy(DvFrame(n), stillDv_, c.dvBytes);
        }
        // The run start is carried over to the new numbering, in which old frame f becomes 1: 100
        // with f = 104 becomes -3. The change also makes the playback loop reset its player.
        c.runStart = c.runStart + 1 - f;
        c.writePos = c.audioPos = 1;
        g_kvt.KvtStartPlayback();
        Commit();
        LeaveCriticalSection(&g_stateLock);
        LeaveCriticalSection(&g_outputLock);
        return true;
    }

    // Returns once the thread has cleared startStop or has ended. Without this wait, a StopThread
    // right afterwards could have its request wiped out by the thread's own clearing of the flag.
    // If no thread can be made, the next WriteAudio tries again.
    void StartThread()
    {
        SoftClass& c = S();
        c.startStop = 1;
        c.thread = CreateThread(nullptr, 0, PlaybackThread, this, 0, nullptr);
        if (!c.thread)
            return;
        while (c.startStop && WaitForSingleObject(c.thread, 1) == WAIT_TIMEOUT) {
        }
    }

    // The thread is told to stop and waited for; it takes no lock, so the caller may hold them.
    void StopThread()
    {
        SoftClass* c = g_soft;
        if (!c || !c->thread)
            return;
        c->startStop = 1;
        WaitForSingleObject(c->thread, INFINITE);
        CloseHandle(c->thread);
        c->thread = nullptr;
        c->running = 0;
    }

    // Opens the board for the first device; later ones just raise the use count. The standard read
    // from the board fixes the picture and DV sizes, so it has to come before the ring is
    // allocated.
    static bool SetUp()
    {
        SoftClass& c = S();
        if (c.resources >= 1) {
            ++c.resources;
            return true;
        }
        if (!g_kvt.ZELOpen || !g_kvt.ZELOpen(OpenArgument(), 0, 1))
            return false;
        if (!AttachCommon(c))
            return false;
        c.pal = (g_kvt.KvtGetAdjustment(0x101) & 0xFFFF) == 1;
        c.lines = c.pal ? 576 : 480;
        c.pictureBytes = size_t(kPictureWidth) * size_t(c.lines) * 2;
        c.dvBytes = c.pal ? 144000 : 120000;
        if (!c.ring) {
            c.ringBytes = kDvRing * c.pictureBytes + 4096;
            c.ring = static_cast<uint8_t*>(VirtualAlloc(nullptr, c.ringBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
            if (!c.ring)
                return false;
            Fill8000(c.ring, c.ringBytes);
        }
        BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = kPictureWidth;
        header.biHeight = c.lines;
        header.biBitCount = 16;
        header.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
        // Sized for the larger standard, so it holds a frame of either. The picture encoded into
        // it is slot 0 of the ring.
        c.grayDv.assign(144000, 0);
        SoftCodecEncodeDV(&header, c.ring, c.grayDv.data());
        TakeBoard(c);
        return true;
    }

    // Counterpart of SetUp: only the last user stops the playback, frees the ring and lets the
    // board go. ringBegun is cleared only if both the stop and the end succeeded.
    static void TearDown()
    {
        SoftClass& c = S();
        if (c.resources > 1) {
            --c.resources;
            return;
        }
        if (c.resources != 1)
            return;
        KillReleaseTimer(c);
        if (c.ringBegun) {
            if (State() != 0 && g_kvt.KvtStopPlayback() && g_kvt.KvtEndPlayback())
                c.ringBegun = false;
            Word(c.common->boardReleased).store(1);
        }
        if (c.ring)
            VirtualFree(c.ring, 0, MEM_RELEASE);
        c.ring = nullptr;
        LetBoardGo(c);
    }

    uint8_t* still_ = nullptr;
    uint8_t* stillDv_ = nullptr;
    std::unique_ptr<DvAudioPacker> packer_;
};

DWORD WINAPI PlaybackThread(LPVOID device)
{
    static_cast<SoftPlaybackDevice*>(device)->Playback();
    return 0;
}

// Gives the board up some time after the last output was switched off. It cancels itself as soon
// as a device is enabled again or the board has no users left.
void CALLBACK SoftReleaseTimer(HWND window, UINT, UINT_PTR id, DWORD)
{
    Locked state(g_stateLock);
    if (!g_soft || g_soft->resources <= 0 || g_soft->enabledCount > 0) {
        KillTimer(window, id);
        return;
    }
    SoftClass& c = *g_soft;
    // The timer is left running here, so the release is looked at again 50 ms later, for instance
    // when a start-up is under way.
    if (!c.ringBegun || c.common->block.startingUp || Word(c.common->boardReleased).load() != 0)
        return;
    KillTimer(window, id);
    // Taken down in order: first stopped to state 512, then ended to state 0. Each step is tried
    // up to ten times, 100 ms apart, and ringBegun is cleared only if state 0 was reached.
    if (State() == 513 || State() == 514)
        for (int i = 0; i < 10 && State() != 512; ++i) {
            g_kvt.KvtStopPlayback();
            if (State() != 512)
                Sleep(100);
        }
    for (int i = 0; i < 10 && State() != 0; ++i) {
        g_kvt.KvtEndPlayback();
        if (State() != 0)
            Sleep(100);
    }
    if (State() == 0)
        c.ringBegun = false;
    Word(c.common->boardReleased).store(1);
}

}  // namespace

// The constructor throws std::runtime_error if the board cannot be opened, so the caller gets
// either a usable device or the exception, not a null pointer. The device is given back through
// Release.
IHal* CreateSoftPlaybackDevice(void*)
{
    return new SoftPlaybackDevice();
}

}  // namespace hal
