// The wave-out player over the layer's wave-out devices, on the test's clock.
#include <hal/waveplayer.h>

#include <win32test/clock.h>

#include <testroot.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using hal::WaveOutPlayer;

// Polls in real time, because the device finishes buffers on its own thread even when the test
// moves the clock. The condition is checked before the time limit, so one that comes true late
// still counts.
template <class Pred>
bool Eventually(Pred pred)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class WaveOutPlayerTest : public win32test::MachineRootTest
{
};

TEST_F(WaveOutPlayerTest, BuffersGoOutInTurnAndAQueuedOneStopsTheWriting)
{
    win32test::ManualClock clock;
    WaveOutPlayer player;
    EXPECT_EQ(player.GetDeviceCount(), 2) << "the mapper and the one device";
    const WAVEFORMATEX format = hal::MakePcmFormat(2, 48000, 16);
    EXPECT_EQ(format.nBlockAlign, 4);
    // 48000 samples a second times 4 bytes for two 16-bit channels.
    EXPECT_EQ(format.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(player.WriteUpTo(1), -1) << "closed";
    ASSERT_EQ(player.Open(0, &format, 3), 1);
    EXPECT_EQ(player.Open(0, &format, 3), 0) << "already open";
    std::vector<char> data(8001, 1);
    EXPECT_EQ(player.FillBuffer(0, data.data(), 8001), 0) << "more than a buffer holds";
    EXPECT_EQ(player.FillBuffer(-1, data.data(), 100), 0);
    EXPECT_EQ(player.FillBuffer(0, nullptr, 100), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(player.FillBuffer(i, data.data(), 8000), 8000);
    EXPECT_EQ(player.GetDonePosition(), -1);
    EXPECT_EQ(player.WriteUpTo(3), 3);
    // Positions run on while the buffers repeat: with three of them, position 3 uses buffer 0
    // again.
    EXPECT_EQ(player.WriteUpTo(4), 0) << "buffer 0 is still in the device";
    // 8000 bytes last 41.7 ms.
    ASSERT_TRUE(Eventually([] { return win32test::ClockWaiters() > 0; }));
    // Advanced only once the device waits on the clock. 8000 / 192000 s is 41.7 ms, so 42 ms
    // finishes the first buffer, while the second would need 83.3.
    clock.advance(42);
    ASSERT_TRUE(Eventually([&] { return player.GetDonePosition() == 0; }));
    ASSERT_EQ(player.FillBuffer(3, data.data(), 8000), 8000);
    EXPECT_EQ(player.WriteUpTo(4), 4);
    EXPECT_EQ(player.Reset(), 1);
    EXPECT_EQ(player.GetDonePosition(), -1);
    EXPECT_EQ(player.Close(), 1);
    EXPECT_EQ(player.Close(), 0);
}

TEST_F(WaveOutPlayerTest, ADeviceThatRefusesAFormatIsNotOpened)
{
    root.appendMachineIni("[WaveOut]\nCount=2\nRefuse2=44100\n");
    WaveOutPlayer player;
    EXPECT_EQ(player.GetDeviceCount(), 3);
    const WAVEFORMATEX format = hal::MakePcmFormat(2, 48000, 16);
    // The format asked for is 48000, yet the refusal of 44100 alone keeps the device shut.
    EXPECT_EQ(player.Open(2, &format, 2), 0) << "the second device refuses one of the three rates";
    // Ids run from 0, the mapper, to 2, so 3 is one past the last device.
    EXPECT_EQ(player.Open(3, &format, 2), 0);
    ASSERT_EQ(player.Open(1, &format, 2), 1);
    EXPECT_EQ(player.Close(), 1);
}

}  // namespace
