// The video clock, stepped by hand and driven in real time.
#include "fixture.h"

#include <boardsim/clock.h>
#include <boardsim/saa7146.h>

#include <cstring>
#include <thread>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;
using namespace std::chrono_literals;

class Clock : public BoardTest {};

TEST_F(Clock, FieldsComeAtTheStandardsRate)
{
    struct Case
    {
        VideoStandard standard;
        std::chrono::nanoseconds time;
        uint64_t fields;
    } cases[] = {
        {VideoStandard::Ntsc, 1001ms, 60},  // 30000/1001 frames a second
        {VideoStandard::Ntsc, 1000ms, 59},
        {VideoStandard::Pal, 1000ms, 50},
        {VideoStandard::Pal, 999ms, 49},
    };
    for (const Case& c : cases) {
        BoardSettings settings;
        settings.standard = c.standard;
        Make(settings);
        board->AdvanceTime(c.time);
        EXPECT_EQ(board->Fields(), c.fields);
        EXPECT_EQ(board->Now(), c.time);
    }
    // In small steps as in one.
    Make({});
    for (int i = 0; i < 1001; ++i)
        board->AdvanceTime(1ms);
    EXPECT_EQ(board->Fields(), 60u);
}

TEST_F(Clock, FieldStartsMoveThePsrFieldBitAndTheFrameEvent)
{
    uint32_t psr = board->ReadRegister(kPsr) & kStatusFida;
    for (int i = 1; i <= 6; ++i) {
        board->AdvanceTime(board->TimeToNextField());
        ASSERT_EQ(board->Fields(), uint64_t(i));
        uint32_t now = board->ReadRegister(kPsr) & kStatusFida;
        EXPECT_NE(now, psr) << "field " << i;
        psr = now;
        bool first = i % 2 == 1;
        EXPECT_EQ(bool(board->State().events & kEventFrame), first);
        EXPECT_EQ(bool(board->State().events & kEventFrameFlag), first);
    }
}

TEST_F(Clock, StandardChangeTakesEffectAtOnce)
{
    board->AdvanceTime(1001ms);
    board->SetStandard(VideoStandard::Pal);
    board->AdvanceTime(1s);
    EXPECT_EQ(board->Fields(), 60u + 50u);
}

TEST(RealTimeClock, DrivesTheBoardUntilDestroyed)
{
    Board board;
    std::atomic<uint64_t> interrupts{0};
    board.SetInterruptObserver([&] { ++interrupts; });
    board.WriteRegister(kIer, kStatusRpsI0);
    uint32_t area = board.CommonBufferPhysical();
    uint32_t program[] = {0x00100000, 0x20100000, 0x60000000, 0x80000000, area};
    std::memcpy(board.CommonBuffer(), program, sizeof program);
    board.WriteRegister(kRpsAddr0, area);
    board.WriteRegister(kMc1, 0x10001000);
    {
        RealTimeClock clock(board, 200);
        EXPECT_EQ(clock.Speed(), 200);
        for (int i = 0; i < 20000 && interrupts < 50; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_GE(interrupts, 50u);
    }
    uint64_t fields = board.Fields();
    EXPECT_EQ(interrupts, (fields + 1) / 2);  // one at each frame start
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(board.Fields(), fields);
}
