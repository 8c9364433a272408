// The highest board clock speed at which the Tavik device plays without an underrun: the play
// module's loop (GetBuffers, the frame's picture and DV frame, FeedAudio, Update) against the
// board's clock run at a multiple of real time, as the daemon's board runs with [Clock] Speed.
// A run underran when the outputs showed a frame of the run twice in a row (the board held the
// last committed frame) or left one out.
// Between runs the output is turned off and on, as the play module does after a play.
// Run by hand: hal_play_bench (prints each speed's result and the highest without underrun).
#include <IHal.h>

#include "../tests/volxload.h"

#include "avworldtest.h"

#include <qmcmzdv.h>

#include <dvworld/monitor.h>
#include <win32test/clock.h>
#include <win32x/paths.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int32_t CALLBACK SilenceReader(void*, int32_t, int16_t* buffer, int32_t, int32_t rate)
{
    std::memset(buffer, 0, size_t(rate) * 4);
    return 1;
}

class PlayBench : public avtest::AvWorldTest
{
protected:
    void SetUp() override
    {
        OpenWorld(true);
        volx = haltest::LoadVolx();
        ASSERT_NE(volx, nullptr);
        device = haltest::CreateDevice(volx);
        ASSERT_NE(device, nullptr);
        audio = static_cast<IHalAudio*>(device->GetInterface(3));
        ASSERT_NE(audio, nullptr);
        for (int i = 0; i < kFrames; ++i) {
            std::vector<uint8_t> picture(size_t(720) * 576 * 2);
            for (size_t k = 0; k < picture.size(); k += 2)
                picture[k] = uint8_t(16 + i), picture[k + 1] = 0x80;
            BITMAPINFOHEADER header{};
            header.biSize = sizeof header;
            header.biWidth = 720;
            header.biHeight = 576;
            header.biPlanes = 1;
            header.biBitCount = 16;
            header.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
            frames.emplace_back(144000);
            ASSERT_TRUE(SoftCodecEncodeDV(&header, picture.data(), frames.back().data()));
            markOf[dvworld::VideoChecksum(frames.back().data(), standard)] = i;
        }
        // Board time and the layer's clock at `speed` times the wall clock.
        ticker->Pause();
        pacer = std::jthread([this](std::stop_token stop) {
            const Clock::time_point start = Clock::now();
            uint64_t advanced = 0;
            double owed = 0;
            Clock::time_point last = start;
            while (!stop.stop_requested()) {
                const Clock::time_point now = Clock::now();
                owed += std::chrono::duration<double, std::milli>(now - last).count() * speed.load();
                last = now;
                if (owed >= 1.0) {
                    owed -= 1.0;
                    board->AdvanceTime(std::chrono::milliseconds(1));
                    win32test::AdvanceClock(1);
                    ++advanced;
                } else {
                    std::this_thread::yield();
                }
            }
        });
    }
    void TearDown() override
    {
        pacer = {};
        if (device)
            device->Release();
        if (volx)
            FreeLibrary(volx);
        AvWorldTest::TearDown();
    }

    // One run of the frames at the given speed; true when every frame went out once, in order.
    bool Run(double s)
    {
        speed = s;
        const size_t before = ShownCount();
        if (device->Play(0, kFrames, 0) != 1)
            return false;
        // The lead is only queued, as the play module does; then the audio starts and every
        // frame is committed.
        for (int i = 0; i < kFrames; ++i) {
            void* picture = nullptr;
            void* dv = nullptr;
            device->GetBuffers(&picture, &dv);
            std::memset(picture, 16 + i, size_t(720) * 576 * 2);
            std::memcpy(dv, frames[size_t(i)].data(), 144000);
            if (i + 1 < kLead)
                continue;
            if (i + 1 == kLead)
                audio->StartAudio(reinterpret_cast<void*>(1), 0, SilenceReader);
            audio->FeedAudio(SilenceReader);
            device->Update(0);
        }
        // The board reaches the last committed frame.
        const Clock::time_point t = Clock::now();
        std::vector<int> shown;
        while (Clock::now() - t < std::chrono::seconds(20)) {
            shown.clear();
            const std::vector<uint32_t> sums = Shown(before);
            for (uint32_t sum : sums) {
                auto it = markOf.find(sum);
                if (it != markOf.end())
                    shown.push_back(it->second);
            }
            if (!shown.empty() && shown.back() == kFrames - 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        device->Stop();
        // As the play module does after a run.
        device->Enable(nullptr, 0);
        device->Enable(nullptr, 1);
        // From the run's first frame on (the board may still show the last run's last one),
        // every frame up to the one before the last once (the last is held).
        const auto first = std::find(shown.begin(), shown.end(), 0);
        const std::vector<int> run(first, shown.end());
        for (int i = 0; i + 1 < kFrames; ++i)
            if (size_t(i) >= run.size() || run[size_t(i)] != i)
                return false;
        return true;
    }

    static constexpr int kFrames = 150;
    static constexpr int kLead = 10;
    HMODULE volx = nullptr;
    IHal* device = nullptr;
    IHalAudio* audio = nullptr;
    std::vector<std::vector<uint8_t>> frames;
    std::map<uint32_t, int> markOf;
    std::atomic<double> speed{1.0};
    std::jthread pacer;
};

TEST_F(PlayBench, HighestClockSpeedWithoutUnderrun)
{
    ASSERT_EQ(device->Initialize(nullptr, 48000, 0), 1);
    ASSERT_EQ(device->Enable(nullptr, 1), 1);
    double highest = 0;
    for (double s : {1.0, 2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 100.0}) {
        // Two runs a speed: a loaded machine's chance stall is not the device's limit.
        int clean = 0;
        for (int r = 0; r < 2; ++r)
            clean += Run(s) ? 1 : 0;
        std::printf("speed %6.1f: %d of 2 runs of %d frames without underrun\n", s, clean, kFrames);
        std::fflush(stdout);
        if (clean == 0)
            break;
        highest = s;
    }
    std::printf("highest [Clock] Speed without underrun: %.1f (%.0f frames a second)\n", highest, highest * 25);
    ASSERT_EQ(device->Enable(nullptr, 0), 1);
}

}  // namespace
