// Playback end to end: a writer queues frames of a generated tape through the ring's handshake
// and the monitor on the board's outputs shows them in order; a pause holds the frame on the
// output; thumbnails of every frame arrive in the thumbnail ring; a start with nothing queued
// shows none of the frames an earlier playback left in the ring.
#include "avworldtest.h"

#include <dvworld/monitor.h>
#include <dvworld/pictures.h>
#include <dvworld/tape.h>

#include <algorithm>
#include <map>
#include <set>
#include <cstring>
#include <thread>

namespace {

using avtest::AvWorldTest;

constexpr uint32_t kAhead = 31;  // frames the writer keeps queued beyond the one on output at most

class PlaybackEndToEnd : public AvWorldTest
{
protected:
    PlaybackEndToEnd() { ownedClock = true; }
    void SetUp() override
    {
        OpenWorld(true);
        tape = dvworld::MakeGeneratedTape(dvworld::GeneratedTapeSettings{});
    }

    void MakeFrames(int64_t from, int64_t count)
    {
        for (int64_t p = from; p < from + count; ++p)
            TapeFrame(p);
    }

    // Queues frame n of the playback (tape position `position`) into its slot and reports it.
    void Queue(uint32_t n, int64_t position)
    {
        const std::vector<uint8_t>& frame = TapeFrame(position);
        std::memcpy(KvtGetPlaybackFrameAddr(n), frame.data(), frame.size());
        KvtSetPlaybackFrame(n + 1);
    }

    // The writer's loop: frames first .. first + count - 1 of the playback from tape positions
    // `from` on, never more than kAhead ahead of the board; `during` runs once a frame.
    template <class During>
    void Play(uint32_t first, uint32_t count, int64_t from, During during)
    {
        uint32_t next = first;
        for (; next < first + 5; ++next)
            Queue(next, from + (next - first));
        ASSERT_TRUE(KvtStartPlayback());
        const DWORD start = timeGetTime();
        while (KvtGetPlaybackFrame() < count) {
            // One look at the board for the queueing and the check after it, so that the check
            // does not reach past what was queued when the board moved on in between.
            const uint32_t board = KvtGetPlaybackFrame();
            while (next < first + count && next - first - board < kAhead)
                Queue(next, from + (next - first)), ++next;
            during(board);
            ASSERT_LT(timeGetTime() - start, 120000u) << "the playback does not move";
            Sleep(0);
        }
        ASSERT_TRUE(KvtStopPlayback());
    }


};

// Consecutive repeats of a frame on the output as one, and the longest repeat.
std::vector<uint32_t> Collapsed(const std::vector<uint32_t>& shown, size_t* longest = nullptr)
{
    std::vector<uint32_t> out;
    size_t run = 0, best = 0;
    for (uint32_t c : shown) {
        run = !out.empty() && out.back() == c ? run + 1 : 1;
        best = std::max(best, run);
        if (run == 1)
            out.push_back(c);
    }
    if (longest)
        *longest = best;
    return out;
}

TEST_F(PlaybackEndToEnd, QueuedFramesPlayInOrderAndAPauseHoldsTheFrame)
{
    MakeFrames(0, 100);
    KvtSetPlaybackInitialFrame(100);
    ASSERT_TRUE(KvtBeginPlayback());
    EXPECT_EQ(KvtGetPlaybackFrameAddr(133), static_cast<uint8_t*>(GetDmaAddress()) + 144000);
    EXPECT_EQ(KvtGetPlaybackFrame(), 0u) << "nothing played before the start";
    const size_t before = ShownCount();
    bool paused = false;
    Play(100, 100, 0, [&](uint32_t played) {
        if (played >= 50 && !paused) {
            paused = true;
            ASSERT_EQ(KvtPausePlayback(1), 1u);
            // The frame going out when the pause came still counts.
            ASSERT_TRUE(WaitFrames(1));
            const uint32_t held = KvtGetPlaybackFrame();
            ASSERT_TRUE(WaitFrames(6));
            EXPECT_EQ(KvtGetPlaybackFrame(), held) << "paused, the count stands";
            ASSERT_EQ(KvtPausePlayback(0), 0u);
        }
    });
    EXPECT_GE(KvtGetPlaybackFrame(), 100u);
    ASSERT_TRUE(KvtEndPlayback());

    std::vector<uint32_t> expected;
    for (int64_t p = 0; p < 100; ++p)
        expected.push_back(Checksum(p));
    size_t longest = 0;
    const std::vector<uint32_t> shown = Collapsed(Shown(before), &longest);
    const auto at = std::search(shown.begin(), shown.end(), expected.begin(), expected.end());
    ASSERT_NE(at, shown.end()) << "the 100 frames did not reach the output in order";
    EXPECT_EQ(at, shown.begin()) << "something else was shown before the first frame";
    EXPECT_GE(longest, 4u) << "the pause held its frame on the output";
}

// Thumbnails are 120 x 96 pixels of Y0 U Y1 V, each luminance the mean of a 6 x 6 block of the
// frame's picture, stored bottom line first as the negative pitch of the thumbnail route writes
// them (a bottom-up picture of the buffer's size); the ring of eight holds those of the last
// eight frames played, each exactly in its own buffer with every line, and the count grows with
// every frame. Meanwhile every queued frame stays as it was queued until it has gone out, and
// nothing after the thumbnail area is written.
TEST_F(PlaybackEndToEnd, ThumbnailsFillTheirOwnBuffersAndTheQueuedFramesStayWhole)
{
    constexpr int kWidth = 120, kLines = 96, kScale = 6, kLineBytes = kWidth * 2;
    constexpr uint32_t kFirst = 40, kCount = 40;
    std::map<int64_t, std::vector<int>> expected;
    auto expectedLuma = [&](int64_t position) -> const std::vector<int>& {
        std::vector<int>& luma = expected[position];
        if (!luma.empty())
            return luma;
        dvworld::Yuy2Picture picture(standard);
        dvworld::DrawTapePicture(picture, position, dvworld::TimecodeOfFrame(position, standard, false));
        luma.resize(size_t(kWidth) * kLines);
        for (int y = 0; y < kLines; ++y)
            for (int x = 0; x < kWidth; ++x) {
                int sum = 0;
                for (int dy = 0; dy < kScale; ++dy)
                    for (int dx = 0; dx < kScale; ++dx)
                        sum += picture.Pixel(x * kScale + dx, y * kScale + dy)[0];
                luma[size_t(y) * kWidth + size_t(x)] = sum / (kScale * kScale);
            }
        return luma;
    };
    // The worst line's mean square error of a buffer against a frame's thumbnail, picture line y
    // in buffer line kLines - 1 - y.
    auto worstLine = [&](const uint8_t* buffer, int64_t position) {
        const std::vector<int>& want = expectedLuma(position);
        double worst = 0;
        for (int y = 0; y < kLines; ++y) {
            double sum = 0;
            for (int x = 0; x < kWidth; ++x) {
                const double d = double(buffer[(kLines - 1 - y) * kLineBytes + x * 2]) - want[size_t(y) * kWidth + size_t(x)];
                sum += d * d;
            }
            worst = std::max(worst, sum / kWidth);
        }
        return worst;
    };

    MakeFrames(0, kCount);
    uint8_t* area = static_cast<uint8_t*>(GetDmaAddress()) + 32 * 144000;
    // What follows the eight buffers in the common buffer, marked.
    uint8_t* after = area + 8 * 23040;
    const size_t afterBytes = std::min<size_t>(0x10000, size_t(board->CommonBuffer() + board->CommonBufferSize() - after));
    std::memset(after, 0x5A, afterBytes);
    KvtSetPlaybackInitialFrame(kFirst);
    ASSERT_TRUE(KvtBeginPlayback120x80());
    for (uint32_t n = kFirst; n < kFirst + 8; ++n)
        EXPECT_EQ(KvtGetPlaybackThumbAddr(n + 8), area + (n - kFirst) * 23040);
    uint32_t checks = 0, last = 0;
    Play(kFirst, kCount, 0, [&](uint32_t played) {
        ticker->Pause();
        // The frames queued and not yet gone out are as they were queued.
        for (uint32_t n = kFirst + played + 1; n < kFirst + std::min(kCount, played + kAhead); ++n) {
            const std::vector<uint8_t>& queued = TapeFrame(n - kFirst);
            ASSERT_EQ(std::memcmp(KvtGetPlaybackFrameAddr(n), queued.data(), queued.size()), 0)
                << "frame " << n << " changed in the ring before it was played";
        }
        const uint32_t made = KvtGetPlaybackThumb();
        if (made >= 10 && made < kCount && made > last + 3) {
            last = made;
            std::set<int64_t> shown;
            for (uint32_t j = 0; j < 8; ++j) {
                const auto* buffer = static_cast<const uint8_t*>(KvtGetPlaybackThumbAddr(kFirst + j));
                double best = 1e9;
                int64_t frame = -1;
                for (int64_t p = int64_t(made) - 10; p < int64_t(made); ++p)
                    if (const double e = worstLine(buffer, p); e < best)
                        best = e, frame = p;
                EXPECT_LT(best, 100.0) << "buffer " << j << " after " << made << " thumbnails";
                shown.insert(frame);
            }
            EXPECT_EQ(shown.size(), 8u) << "eight frames in the eight buffers";
            ++checks;
        }
        ticker->Resume();
    });
    EXPECT_GE(checks, 3u);
    EXPECT_GE(KvtGetPlaybackThumb(), kCount);
    ASSERT_TRUE(KvtEndPlayback());
    EXPECT_TRUE(std::all_of(after, after + afterBytes, [](uint8_t b) { return b == 0x5A; }))
        << "written beyond the thumbnail area";

    // Every frame went out as queued.
    std::vector<uint32_t> queuedChecksums;
    for (int64_t p = 0; p < kCount; ++p)
        queuedChecksums.push_back(Checksum(p));
    const std::vector<uint32_t> out = Collapsed(Shown(0));
    EXPECT_NE(std::search(out.begin(), out.end(), queuedChecksums.begin(), queuedChecksums.end()), out.end());
}

// The unsigned distance of 0xC004 - 1 and 0xC000 would wrap at 0 and run the board through the
// ring's slots, showing the frames an earlier playback left there.
TEST_F(PlaybackEndToEnd, AStartWithNothingQueuedShowsNoFrameOfAnEarlierPlayback)
{
    MakeFrames(0, 40);
    MakeFrames(1000, 10);
    ASSERT_TRUE(KvtBeginPlayback());
    Play(0, 40, 0, [](uint32_t) {});
    ASSERT_TRUE(KvtEndPlayback());
    std::vector<uint32_t> stale;
    for (int64_t p = 0; p < 40; ++p)
        stale.push_back(Checksum(p));

    ASSERT_TRUE(KvtBeginPlayback());
    const size_t before = ShownCount();
    ASSERT_TRUE(KvtStartPlayback());
    ASSERT_TRUE(WaitFrames(10));
    EXPECT_EQ(KvtGetPlaybackFrame(), 0u);
    const std::vector<uint32_t> waiting = Collapsed(Shown(before));
    EXPECT_LE(waiting.size(), 1u) << "at most the held slot 0 shows, no run through the ring";

    // Frames queued now play from the first, in order.
    for (uint32_t n = 0; n < 10; ++n)
        Queue(n, 1000 + n);
    const size_t queued = ShownCount();
    ASSERT_EQ(KvtPausePlayback(0), 0u);
    ASSERT_TRUE(PumpUntil([] { return KvtGetPlaybackFrame() >= 6; }, 10000));
    ticker->Pause();
    ASSERT_TRUE(KvtStopPlayback());
    ticker->Resume();
    ASSERT_TRUE(KvtEndPlayback());
    std::vector<uint32_t> fresh;
    for (int64_t p = 1000; p < 1006; ++p)
        fresh.push_back(Checksum(p));
    const std::vector<uint32_t> shown = Collapsed(Shown(queued));
    EXPECT_NE(std::search(shown.begin(), shown.end(), fresh.begin(), fresh.end()), shown.end());
    for (uint32_t c : shown) {
        const bool old = std::find(stale.begin(), stale.end(), c) != stale.end();
        EXPECT_TRUE(!old || c == stale[32]) << "a frame of the earlier playback was shown";
    }
}

}  // namespace
