// The RPS sequencer's commands, with small programs.
#include "fixture.h"

#include <boardsim/saa7146.h>

#include <cstring>

using namespace boardsim;
using namespace boardsim::saa7146;
using namespace boardtest;

class Rps : public BoardTest
{
protected:
    // Writes a program at the start of the RPS area (task 0) or at 0x6000 (task 1) and starts it.
    // The word kHere stands for the address of the word itself, kAt(n) for the address of word n.
    static constexpr uint32_t kStart[2] = {0, 0x6000};

    uint32_t Address(unsigned task, unsigned word) const { return board->CommonBufferPhysical() + kStart[task] + 4 * word; }

    void Run(std::vector<uint32_t> words, unsigned task = 0)
    {
        std::memcpy(At(*board, kStart[task]), words.data(), words.size() * 4);
        board->WriteRegister(task ? kRpsAddr1 : kRpsAddr0, Address(task, 0));
        board->WriteRegister(kMc1, task ? 0x20002000 : 0x10001000);
    }
    bool Running(unsigned task) { return board->State().tasks[task].running; }
};

TEST_F(Rps, ConditionsSelectSignalsAndEvents)
{
    // Sets the events, then jumps on the condition: over a stop to an interrupt.
    struct Case
    {
        uint32_t condition, signals, events;
        bool jumps;
    } cases[] = {
        {0x80000000, 0, 0, true},                   // always
        {0x80200000, SignalBit(0), 0, true},        // signal 0 set
        {0x80200000, 0, 0, false},
        {0x84200000, SignalBit(0), 0, false},       // signal 0 not set
        {0x82000000, SignalBit(4), 0, true},        // signal 4
        {0x80300000, 0, 0x100000, false},           // all of signal 0 and event 20
        {0x80300000, SignalBit(0), 0x100000, true},
        {0x88300000, 0, 0x100000, true},            // any of them
        {0x88300000, 0, 0, false},
        {0x8C300000, SignalBit(0), 0x100000, false},  // any of them clear
        {0x8C300000, SignalBit(0), 0, true},
        {0x84300000, 0, 0, true},                   // all of them clear
        {0x84300000, 0, 0x100000, false},
        {0x88000000, 0, 0, false},                  // any of nothing
    };
    for (const Case& c : cases) {
        Make({});
        board->WriteRegister(kIer, kStatusRpsI0);
        Signals(*board, c.signals, 0);
        uint32_t jump = Address(0, 4);
        Run({0x10000000 | c.events, c.condition, jump, 0x50000000, 0x60000000, 0x50000000});
        EXPECT_EQ(interrupts == 1, c.jumps) << std::hex << "condition 0x" << c.condition;
        EXPECT_FALSE(Running(0));
    }
}

TEST_F(Rps, PauseThatNeverEndsBlocksOnlyItsTask)
{
    board->WriteRegister(kIer, kStatusRpsI0 | kStatusRpsI1);
    // Task 1 waits for the line threshold event, which nothing raises.
    Run({0x20008000, 0x60000000, 0x50000000}, 1);
    // Task 0 interrupts once a frame.
    Run({0x00100000, 0x20100000, 0x60000000, 0x80000000, Address(0, 0)});
    Frames(10);
    EXPECT_EQ(interrupts, 10u);
    RpsTaskState t1 = board->State().tasks[1];
    EXPECT_TRUE(t1.running);
    EXPECT_TRUE(t1.waiting);
    EXPECT_EQ(t1.pc, Address(1, 0));
    EXPECT_EQ(t1.waitCondition, 0x20008000u);
}

TEST_F(Rps, TasksReleaseEachOtherAtOnce)
{
    // Task 0 waits for signal 3; task 1 sets it.
    Run({0x21000000, 0x01000000, 0x60000000, 0x50000000});
    EXPECT_TRUE(board->State().tasks[0].waiting);
    board->WriteRegister(kIer, kStatusRpsI0);
    Run({0x11000000, 0x50000000}, 1);
    EXPECT_EQ(interrupts, 1u);
    EXPECT_FALSE(Running(0));
    EXPECT_FALSE(board->ReadRegister(kMc2) & SignalBit(3));
}

TEST_F(Rps, RunawayProgramIsStopped)
{
    BoardSettings settings;
    settings.runawayLimit = 1000;
    // A jump to itself, and a pause that always holds: neither ever waits.
    for (std::vector<uint32_t> program : {std::vector<uint32_t>{0x80000000, 0}, {0x20000000, 0x80000000, 0}}) {
        Make(settings);
        program.back() = Address(0, 0);
        Run(program);
        EXPECT_FALSE(Running(0));
        EXPECT_FALSE(board->ReadRegister(kMc1) & kMc1Rps0);
        EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusRpsE0);
        EXPECT_TRUE(Logged(LogLevel::Error, "runaway"));
        // The board goes on: a new program runs.
        Run({0x60000000, 0x50000000});
        EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusRpsI0);
    }

    // Two tasks that hand a signal to each other for ever, each pausing only until the other
    // has answered: no time passes, so together they are a runaway too.
    Make(settings);
    Run({0x21000000, 0x01000000, 0x12000000, 0x80000000, Address(0, 0)});
    Run({0x22000000, 0x02000000, 0x11000000, 0x80000000, Address(1, 0)}, 1);
    Signals(*board, SignalBit(3), 0);
    EXPECT_NE(Running(0), Running(1));
    EXPECT_TRUE(Logged(LogLevel::Error, "runaway"));
}

TEST_F(Rps, FaultsStopTheTask)
{
    uint32_t outside = board->CommonBufferPhysical() + uint32_t(board->CommonBufferSize());
    struct Case
    {
        std::vector<uint32_t> program;
        const char* message;
    } cases[] = {
        {{0x70000000}, "unknown command"},
        {{0x80000000, 0x1000}, "outside the common buffer"},
        {{0x80000000, outside}, "outside the common buffer"},
        {{0xA0000100, outside}, "store to"},
    };
    for (const Case& c : cases) {
        Make({});
        Run(c.program);
        EXPECT_FALSE(Running(0)) << c.message;
        EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusRpsE0) << c.message;
        EXPECT_TRUE(Logged(LogLevel::Error, c.message)) << c.message;
    }
}

TEST_F(Rps, LoadsAndStoresGoThroughTheRegisters)
{
    uint32_t area = board->CommonBufferPhysical();
    Run({
        0x9000013F, 0x00400040,              // MC1: masked, video DMA 1 on
        0x90000140, 0x10001000,              // MC2 (0x100): signal 1 on
        0x90000200, 0x11111111, 0x22222222,  // two registers from 0x00
        0xC0000000, 0x0000FF00, 0x0000AB00,  // masked load of register 0x00
        0xA0000200, area + 0x100,            // two registers to memory
        0x50000000,
    });
    EXPECT_EQ(board->ReadRegister(kMc1), kMc1VideoDma1);  // task 0 stopped itself
    EXPECT_TRUE(board->ReadRegister(kMc2) & SignalBit(1));
    EXPECT_EQ(board->ReadRegister(0x00), 0x1111AB11u);
    EXPECT_EQ(Word(*board, 0x100), 0x1111AB11u);
    EXPECT_EQ(Word(*board, 0x104), 0x22222222u);
}

TEST_F(Rps, InterruptIsABoardInterruptOnlyWhenEnabled)
{
    Run({0x60000000, 0x50000000});
    EXPECT_TRUE(board->ReadRegister(kIsr) & kStatusRpsI0);
    EXPECT_EQ(interrupts, 0u);

    board->WriteRegister(kIer, kStatusRpsI0);
    Run({0x60000000, 0x60000000, 0x50000000});
    EXPECT_EQ(interrupts, 2u);
    EXPECT_EQ(board->State().rpsInterrupts, 3u);

    // Task 1's interrupt has its own bit, not enabled here.
    board->WriteRegister(kIsr, 0xFFFFFFFF);
    Run({0x60000000, 0x50000000}, 1);
    EXPECT_EQ(board->ReadRegister(kIsr), kStatusRpsI1);
    EXPECT_EQ(interrupts, 2u);
}

TEST_F(Rps, TaskStartsOnTheRisingEdgeOfItsBit)
{
    Run({0x00100000, 0x20100000, 0x80000000, Address(0, 0)});
    Frames(1);
    uint64_t commands = board->State().tasks[0].commands;
    board->WriteRegister(kRpsAddr0, Address(0, 100));
    board->WriteRegister(kMc1, 0x10001000);  // already on: no restart
    EXPECT_EQ(board->State().tasks[0].commands, commands);
    EXPECT_EQ(board->State().tasks[0].pc, Address(0, 1));
    board->WriteRegister(kMc1, 0x10000000);
    EXPECT_FALSE(Running(0));
    EXPECT_TRUE(Logged(LogLevel::Info, "RPS task 0 started"));
    EXPECT_TRUE(Logged(LogLevel::Info, "RPS task 0 stopped"));
}
