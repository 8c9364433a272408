// What capture and playback through the frame ring cost: the library's processor time per frame
// on the reader's or writer's thread (the library calls of the handshake only, not the copies of
// the frames and not the board model, which runs on the board's own thread), the interrupt
// thread's processor time per frame, and the longest stall of a capture reader that the ring
// absorbs without a frame lost. A timing program, not a test: ctest does not run it. The board
// runs faster than real time, so stalls are counted in frames of the board's clock.
#include "avworldtest.h"

#include <dvworld/tape.h>
#include <dvworld/timecode.h>

#include <softcodec/dvframe.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using avtest::AvWorldTest;

uint64_t ThreadCpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}
uint64_t OwnCpuNs() { return ThreadCpuNs(CLOCK_THREAD_CPUTIME_ID); }

// The processor clock of another thread of this process, by its kernel thread id (the layer's
// thread ids are those).
clockid_t ThreadClock(pid_t tid)
{
    return clockid_t((~unsigned(tid) << 3) | 6u);  // per thread, scheduler time
}

// Processor time per round of the calls a program makes for one frame of the handshake, taken
// over many rounds at once so that reading the clock does not count.
template <class Fn>
double NsPerRound(Fn round)
{
    constexpr int kRounds = 200000;
    const uint64_t t0 = OwnCpuNs();
    for (int i = 0; i < kRounds; ++i)
        round();
    return double(OwnCpuNs() - t0) / kRounds;
}

// Processor time of one call.
template <class Fn>
double UsOf(Fn fn)
{
    const uint64_t t0 = OwnCpuNs();
    fn();
    return (OwnCpuNs() - t0) / 1000.0;
}

constexpr uint32_t kFrames = 1000;
constexpr uint32_t kRing = 32;

class Figures : public AvWorldTest
{
protected:
    void SetUp() override
    {
        OpenWorld(true);
        view = std::make_unique<drivertest::SharedView>();
    }
    void TearDown() override
    {
        view.reset();
        AvWorldTest::TearDown();
    }

    clockid_t InterruptThreadClock() const { return ThreadClock(pid_t((*view)->interruptThreadId)); }
    bool InterruptThreadKnown() const
    {
        const uint32_t id = (*view)->interruptThreadId;
        return id && std::filesystem::exists("/proc/self/task/" + std::to_string(id));
    }

    // Captures `count` frames from the current route with the reader's handshake. After `stallAfter` frames the reader stops taking
    // frames until the board has counted `stall` more interrupts. Returns the frames lost: gaps
    // in the timecodes of the frames taken (DV routes), or frames the board got ahead of the
    // reader by the ring and more.
    uint32_t Capture(uint32_t count, uint32_t stallAfter = ~0u, uint32_t stall = 0, bool checkTimecodes = false)
    {
        std::vector<uint8_t> copy(dvworld::FrameBytes(standard));
        uint32_t next = 0, lost = 0;
        int64_t lastPosition = -1;
        bool stalled = false;
        const DWORD start = timeGetTime();
        while (next < count && timeGetTime() - start < 600000) {
            if (!stalled && next >= stallAfter) {
                stalled = true;
                const uint32_t until = KvtGetInterruptCounter() + stall;
                PumpUntil([&] { return KvtGetInterruptCounter() >= until; }, 600000);
            }
            const uint32_t captured = KvtGetCapturedFrame();
            if (captured - next > kRing) {
                lost += captured - next - kRing;
                next = captured - kRing;
            }
            for (; next < captured && next < count; ++next) {
                const auto* frame = static_cast<const uint8_t*>(KvtGetCapturedFrameAddr(next));
                std::memcpy(copy.data(), frame, copy.size());
                KvtSetCapturedFrame(next + 1);
                if (checkTimecodes) {
                    const std::optional<dvworld::Timecode> tc = softcodec::dv::ReadTimecode(copy.data(), standard);
                    const int64_t position = tc ? dvworld::FrameOfTimecode(*tc, standard) : -1;
                    if (lastPosition >= 0 && position != lastPosition + 1)
                        lost += position > lastPosition ? uint32_t(position - lastPosition - 1) : 1;
                    lastPosition = position;
                }
            }
            Sleep(0);
        }
        return lost;
    }

    std::unique_ptr<drivertest::SharedView> view;
};

TEST_F(Figures, CaptureCostPerFrame)
{
    for (DWORD route : {16u, 0u}) {
        ASSERT_TRUE(KvtSetInputChannel(route));
        const double begin = UsOf([] { ASSERT_TRUE(KvtBeginCapture()); });
        ASSERT_TRUE(InterruptThreadKnown());
        const clockid_t irq = InterruptThreadClock();
        const uint32_t irq0 = KvtGetInterruptCounter();
        const uint64_t irqCpu0 = ThreadCpuNs(irq);
        const double startUs = UsOf([] { ASSERT_TRUE(KvtStartCapture()); });
        const uint32_t lost = Capture(kFrames);
        const uint64_t irqCpu = ThreadCpuNs(irq) - irqCpu0;
        const uint32_t interrupts = KvtGetInterruptCounter() - irq0;
        // The reader's calls for one frame, while the capture runs: the count, the address of the
        // frame and the report of it (the same frame again, which changes nothing).
        const uint32_t at = KvtGetCapturedFrame();
        const double handshake = NsPerRound([at] {
            volatile DWORD n = KvtGetCapturedFrame();
            volatile LPVOID a = KvtGetCapturedFrameAddr(at);
            KvtSetCapturedFrame(n > at ? at : n);
            (void)a;
        });
        KvtSetCapturedFrame(KvtGetCapturedFrame());
        const double stop = UsOf([] { ASSERT_TRUE(KvtStopCapture()); });
        const double end = UsOf([] { ASSERT_TRUE(KvtEndCapture()); });
        std::printf("capture, route %lu, %u frames (%u lost): reader's library calls %.3f us a frame; interrupt "
                    "thread %.1f us an interrupt (%u interrupts); begin %.0f us, start %.0f us, stop %.0f us, "
                    "end %.0f us\n",
                    static_cast<unsigned long>(route), kFrames, lost, handshake / 1000.0, irqCpu / 1000.0 / interrupts,
                    interrupts, begin, startUs, stop, end);
    }
}

TEST_F(Figures, PlaybackCostPerFrame)
{
    dvworld::GeneratedTapeSettings pal;
    pal.standard = dvworld::Standard::Pal;
    std::unique_ptr<dvworld::TapeSource> tape = dvworld::MakeGeneratedTape(pal);
    std::vector<std::vector<uint8_t>> frames(64, std::vector<uint8_t>(dvworld::FrameBytes(standard)));
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(tape->ReadFrame(int64_t(i), frames[i].data()));
    const double begin = UsOf([] { ASSERT_TRUE(KvtBeginPlayback()); });
    ASSERT_TRUE(InterruptThreadKnown());
    auto queue = [&](uint32_t n) {
        std::memcpy(KvtGetPlaybackFrameAddr(n), frames[n % frames.size()].data(), frames[0].size());
        KvtSetPlaybackFrame(n + 1);
    };
    uint32_t next = 0;
    for (; next < 5; ++next)
        queue(next);
    const clockid_t irq = InterruptThreadClock();
    const uint32_t irq0 = KvtGetInterruptCounter();
    const uint64_t irqCpu0 = ThreadCpuNs(irq);
    const double startUs = UsOf([] { ASSERT_TRUE(KvtStartPlayback()); });
    const DWORD began = timeGetTime();
    uint32_t played = 0;
    while ((played = KvtGetPlaybackFrame()) < kFrames && timeGetTime() - began < 600000) {
        while (next - played < kRing - 1)
            queue(next++);
        Sleep(0);
    }
    const uint64_t irqCpu = ThreadCpuNs(irq) - irqCpu0;
    const uint32_t interrupts = KvtGetInterruptCounter() - irq0;
    // The writer's calls for one frame: the count played, the slot of the next frame and the
    // report of the frames filled (the same count again).
    const uint32_t filled = next;
    const double handshake = NsPerRound([filled] {
        volatile DWORD p = KvtGetPlaybackFrame();
        volatile LPVOID a = KvtGetPlaybackFrameAddr(filled);
        KvtSetPlaybackFrame(filled);
        (void)p;
        (void)a;
    });
    const double stop = UsOf([] { ASSERT_TRUE(KvtStopPlayback()); });
    const double end = UsOf([] { ASSERT_TRUE(KvtEndPlayback()); });
    std::printf("playback, %u frames: writer's library calls %.3f us a frame; interrupt thread %.1f us an interrupt "
                "(%u interrupts); begin %.0f us, start %.0f us, stop %.0f us, end %.0f us\n",
                kFrames, handshake / 1000.0, irqCpu / 1000.0 / interrupts, interrupts, begin, startUs, stop, end);
}

// Stalls of growing length after 40 frames read; the longest one after which every frame of the
// tape still arrives in order.
TEST_F(Figures, LongestReaderStallTheRingAbsorbs)
{
    ASSERT_TRUE(KvtSetInputChannel(16));
    uint32_t longest = 0;
    for (uint32_t stall = 24; stall <= 40; ++stall) {
        ASSERT_TRUE(KvtBeginCapture());
        ASSERT_TRUE(KvtStartCapture());
        const uint32_t lost = Capture(120, 40, stall, true);
        ASSERT_TRUE(KvtStopCapture());
        ASSERT_TRUE(KvtEndCapture());
        std::printf("reader stall of %u frames: %u frames lost\n", stall, lost);
        if (lost != 0)
            break;
        longest = stall;
    }
    std::printf("longest reader stall without a frame lost: %u frames (%.0f ms at 25 frames a second)\n", longest,
                longest * 40.0);
}

}  // namespace
