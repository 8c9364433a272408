// The real-time clock after a stall of its thread (the daemon was stopped, the machine hung):
// the board does not race through the gap, it goes on from there and counts the gap as missed.
#include <boardsim/clock.h>
#include <boardsim/saa7146.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace std::chrono_literals;

TEST(RealTimeClock, AfterAStallTheBoardGoesOnAndCountsTheGapAsMissed)
{
    Board board;
    // An interrupt at every frame start: the observer runs on the clock's thread, so holding it
    // stalls the clock as a stopped process would.
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, held = false;
    board.SetInterruptObserver([&] {
        std::unique_lock l(lock);
        if (!holding)
            return;
        held = true;
        changed.notify_all();
        changed.wait(l, [&] { return !holding; });
    });
    board.WriteRegister(kIer, kStatusRpsI0);
    const uint32_t area = board.CommonBufferPhysical();
    const uint32_t program[] = {0x00100000, 0x20100000, 0x60000000, 0x80000000, area};
    std::memcpy(board.CommonBuffer(), program, sizeof program);
    board.WriteRegister(kRpsAddr0, area);
    board.WriteRegister(kMc1, 0x10001000);

    constexpr double kSpeed = 2;
    RealTimeClock clock(board, kSpeed);
    {
        std::unique_lock l(lock);
        holding = true;
        changed.wait(l, [&] { return held; });
    }
    const uint64_t fieldsAtStall = board.Fields();
    const auto stallStart = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1500ms);  // the stall itself
    const double stalledFields =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stallStart).count() * kSpeed * 1e9 / (1001e6 / 60);
    {
        std::lock_guard l(lock);
        holding = false;
    }
    changed.notify_all();
    while (clock.MissedFields() == 0 && board.Fields() < fieldsAtStall + uint64_t(stalledFields))
        std::this_thread::sleep_for(1ms);
    const uint64_t made = board.Fields() - fieldsAtStall;
    const double catchUpFields = double(RealTimeClock::kMaxCatchUp.count()) / (1001e6 / 60);

    EXPECT_LT(double(made), stalledFields / 2) << "the board made up the stall";
    EXPECT_GE(double(clock.MissedFields()), stalledFields - catchUpFields - 2) << "stalled for " << stalledFields << " fields";
    EXPECT_LE(double(clock.MissedFields()), stalledFields + 2);
    // And it runs on at its speed.
    const uint64_t resumed = board.Fields();
    while (board.Fields() < resumed + 20)
        std::this_thread::sleep_for(1ms);
}
