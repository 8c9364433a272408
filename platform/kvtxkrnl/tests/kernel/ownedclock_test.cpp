// The board on the layer's owned clock: its fields are events of the clock, which moves to them
// when every thread waits, so the board's time and the layer's are one.
#include "kerneltest.h"

#include <kvtxkrnl/testboard.h>

#include <boardsim/board.h>
#include <boardsim/devices.h>

#include <mmsystem.h>
#include <win32test/clock.h>
#include <win32x/clock.h>

#include <gtest/gtest.h>
#include <testroot.h>

#include <mutex>
#include <vector>

namespace {

// The register window sits at 0xFE000000 and the 1 MiB common buffer at 0x2000000. The PAL
// standard sets the timing the tests count on: a 20 ms field and a 40 ms frame.
boardsim::BoardSettings PalBoard()
{
    boardsim::BoardSettings settings;
    settings.standard = boardsim::VideoStandard::Pal;
    settings.registerPhysical = 0xFE000000;
    settings.commonBufferPhysical = 0x2000000;
    settings.commonBufferSize = 0x100000;
    return settings;
}

// Notes the layer's clock at every field start.
class FieldTimes : public boardsim::BoardLogic
{
public:
    void FieldStarted(const boardsim::FieldStart&, boardsim::ChipAccess&) override
    {
        std::lock_guard<std::mutex> g(lock);
        times.push_back(win32::detail::ClockNowNs());
    }
    std::mutex lock;
    std::vector<uint64_t> times;
};

// Has no lock: the sleeper thread appends to it, and the test reads it only after that thread has
// ended.
struct Ticks {
    std::vector<DWORD> at;
};

DWORD WINAPI SleepThirtyForty(LPVOID p)
{
    for (int i = 0; i < 40; ++i) {
        Sleep(30);
        static_cast<Ticks*>(p)->at.push_back(timeGetTime());
    }
    return 0;
}

class BoardOnOwnedClock : public win32test::MachineRootTest
{
protected:
    // Order matters: the hook is built from the board, so it is declared last and destroyed first,
    // and the clock outlives both.
    win32test::OwnedClock clock;
    std::unique_ptr<boardsim::Board> board = std::make_unique<boardsim::Board>(PalBoard());
    std::unique_ptr<kvtxkrnl::TestBoard> hook = std::make_unique<kvtxkrnl::TestBoard>(*board);
};

TEST_F(BoardOnOwnedClock, PalFramesComeEveryFortyMillisecondsAndFieldsEveryTwentyOverAThousandFrames)
{
    auto fields = std::make_shared<FieldTimes>();
    // Installed before the program starts, so that the first field of the first counted frame is
    // recorded too.
    board->SetBoardLogic(fields);
    kerneltest::Device device;
    ASSERT_TRUE(device.Open());
    kerneltest::Areas areas = kerneltest::MapAreas(device);
    ASSERT_TRUE(areas.Mapped());
    kerneltest::StartFrameInterrupts(device, areas);

    // A sleeper beside the board: its deadlines and the fields take turns on the one clock.
    Ticks ticks;
    // Read before the thread exists, yet the exact comparison below holds, because the clock
    // stands still while this thread runs.
    const DWORD sleeperStart = timeGetTime();
    HANDLE sleeper = CreateThread(nullptr, 0, SleepThirtyForty, &ticks, 0, nullptr);

    std::vector<uint64_t> frames;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(device.Wait(), DWORD(ERROR_SUCCESS));
        frames.push_back(win32::detail::ClockNowNs());
    }
    // The sleeper needs 40 * 30 ms = 1.2 s and the 1000 frames take about 40 s; this wait makes
    // its ticks ready to read.
    ASSERT_EQ(WaitForSingleObject(sleeper, INFINITE), DWORD(WAIT_OBJECT_0));
    CloseHandle(sleeper);

    for (size_t i = 1; i < frames.size(); ++i)
        ASSERT_EQ(frames[i] - frames[i - 1], 40000000u) << "frame " << i;
    std::lock_guard<std::mutex> g(fields->lock);
    // 1000 frames span 999 * 2 fields plus the last frame's first field, 1999 in all. With fewer,
    // the index below, which counts back from the newest field, would wrap under zero for frame 0.
    ASSERT_GE(fields->times.size(), 1999u);
    for (size_t i = 1; i < fields->times.size(); ++i)
        ASSERT_EQ(fields->times[i] - fields->times[i - 1], 20000000u) << "field " << i;
    // Each frame's interrupt comes at its first field.
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], fields->times[fields->times.size() - 1 - 2 * (frames.size() - 1 - i)]) << "frame " << i;
    ASSERT_EQ(ticks.at.size(), 40u);
    for (size_t i = 0; i < ticks.at.size(); ++i)
        EXPECT_EQ(ticks.at[i] - sleeperStart, DWORD(30 * (i + 1))) << "sleep " << i;
}

TEST_F(BoardOnOwnedClock, TheBoardsTimeIsTheClocksAndABrokenTimerRunsTheClockFaster)
{
    const auto boardStart = board->Now();
    const uint64_t start = win32::detail::ClockNowNs();
    Sleep(1000);
    const uint64_t second = win32::detail::ClockNowNs();
    EXPECT_GE(second - start, 999000000u);
    EXPECT_EQ(board->Now() - boardStart, std::chrono::nanoseconds(second - start));

    // The board now gets a tenth of the clock's time: the next 1 s adds 100 ms to it, while the
    // time before the change keeps its full length.
    hook->SetClockStep(10);
    Sleep(1000);
    const uint64_t elapsed = win32::detail::ClockNowNs() - second;
    EXPECT_EQ(elapsed, 1000000000u);
    EXPECT_EQ(board->Now() - boardStart, std::chrono::nanoseconds(second - start + elapsed / 10));
}

}  // namespace
