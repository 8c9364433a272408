// The lifetime of a board connection against others at the same moment: opens that race each
// other and the last close, the last close in the middle of board work, the interrupt thread
// when another process took it over, and the splash of a library that unloads.
#include "drivertest.h"
#include "board.h"

#include <kvtx32.h>
#include <boardsim/saa7146.h>

#include <atomic>
#include <functional>
#include <vector>

namespace {

using drivertest::LibraryTest;
using drivertest::SharedView;
using drivertest::WriteSetting;
using namespace boardsim::saa7146;

// Tries VPOpen until it succeeds, as a program does that finds the board busy; false when none
// succeeded in a time far beyond any bring-up.
bool OpenPersistently()
{
    const DWORD start = timeGetTime();
    while (timeGetTime() - start < 60000) {
        if (VPOpen(0))
            return true;
        Sleep(0);
    }
    return false;
}

// The programs' threads are the test's threads of the layer (win32test::ClockThread), so that the
// owned clock waits for them.
class Lifetime : public LibraryTest
{
protected:
    Lifetime() { ownedClock = true; }
    void SetUp() override
    {
        WriteSetting("IrqTest", "0");
        Attach();
    }

    // One bring-up holds the board with `connections` connections open, its idle program running.
    void ExpectBoardUp(uint32_t connections, int round)
    {
        SharedView shared;
        EXPECT_EQ(Word(0xC020), connections) << "round " << round;
        EXPECT_EQ(shared->bringUpCount, 1u) << "round " << round;
        EXPECT_EQ(shared->boardUp, 1u) << "round " << round;
        EXPECT_TRUE(board->State().tasks[0].running) << "round " << round;
        EXPECT_EQ(board->ReadRegister(kIer), 0x08000000u) << "round " << round;
    }
    void ExpectBoardDown(int round)
    {
        SharedView shared;
        EXPECT_EQ(Word(0xC020), 0u) << "round " << round;
        EXPECT_EQ(shared->bringUpCount, 0u) << "round " << round;
        EXPECT_EQ(shared->boardUp, 0u) << "round " << round;
        EXPECT_FALSE(board->State().tasks[0].running) << "round " << round;
    }
};

// Programs that start together all retry until they are connected: one of them brings the board
// up, the others only count, and none of the failed tries marks down the board another brought up
// (which would have the next try bring it up a second time over the open connections).
TEST_F(Lifetime, OpensAtOnceBringTheBoardUpOnce)
{
    constexpr int kOpeners = 4;
    for (int round = 0; round < 5; ++round) {
        HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<int> opened{0};
        {
            std::vector<win32test::ClockThread> openers;
            for (int i = 0; i < kOpeners; ++i)
                openers.emplace_back([&] {
                    WaitForSingleObject(start, INFINITE);
                    if (OpenPersistently())
                        ++opened;
                });
            SetEvent(start);
        }
        CloseHandle(start);
        ASSERT_EQ(opened.load(), kOpeners) << "round " << round;
        ExpectBoardUp(kOpeners, round);
        for (int i = 0; i < kOpeners; ++i)
            ASSERT_TRUE(VPClose());
        ExpectBoardDown(round);
        if (HasFailure())
            return;
    }
}

// An open that comes while the last connection closes either finds the board still up before the
// close or brings it up after it: it never holds a connection to the board the close takes down.
TEST_F(Lifetime, AnOpenDuringTheLastCloseGetsARunningBoard)
{
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(VPOpen(0));
        bool opened = false;
        {
            // The opener starts when the close has counted its connection off.
            win32test::ClockThread opener([&] {
                while (Word(0xC020) != 0)
                    Sleep(0);
                opened = OpenPersistently();
            });
            ASSERT_TRUE(VPClose());
        }
        ASSERT_TRUE(opened) << "round " << round;
        ExpectBoardUp(1, round);
        ASSERT_TRUE(VPClose());
        ExpectBoardDown(round);
        if (HasFailure())
            return;
    }
}

struct Activity {
    const char* name;
    std::function<bool()> begin;
    uint32_t state;
};

void PrintTo(const Activity& a, std::ostream* os)
{
    *os << a.name;
}

class LastCloseDuring : public Lifetime, public ::testing::WithParamInterface<Activity>
{
};

// The last close leaves whatever the board does: the programs stop, the driver state is idle, the
// transfer mode is idle and no deck command waits; what compression changed in the scaler is put
// back; and the next open finds an idle board that it brings up as the first.
TEST_P(LastCloseDuring, StopsTheWorkAndLeavesTheDriverIdle)
{
    const Activity& a = GetParam();
    ASSERT_TRUE(VPOpen(0));
    const uint32_t scaler[3] = {board->ReadRegister(0x50), board->ReadRegister(0x54), board->ReadRegister(0x58)};
    ASSERT_TRUE(a.begin());
    ASSERT_EQ(KvtGetDriverState(), a.state);
    SetWord(0xC010, 3);

    ASSERT_TRUE(VPClose());
    EXPECT_EQ(Word(0xC040), uint32_t(KVT_STATE_IDLE));
    EXPECT_EQ(Word(0xC008), 0xFFFFFFFFu);
    EXPECT_EQ(Word(0xC010), 0u);
    EXPECT_EQ(Word(0xC024), 0u);
    boardsim::BoardState state = board->State();
    EXPECT_FALSE(state.tasks[0].running);
    EXPECT_FALSE(state.tasks[1].running);
    EXPECT_EQ(board->ReadRegister(kIer), 0u);
    EXPECT_EQ(board->ReadRegister(0xFC) & 0x70, 0u) << "video DMA left on";
    EXPECT_EQ(board->ReadRegister(0x50), scaler[0]);
    EXPECT_EQ(board->ReadRegister(0x54), scaler[1]);
    EXPECT_EQ(board->ReadRegister(0x58), scaler[2]);
    ExpectBoardDown(0);

    ASSERT_TRUE(VPOpen(0));
    EXPECT_EQ(KvtGetDriverState(), uint32_t(KVT_STATE_IDLE));
    ExpectBoardUp(1, 0);
    ASSERT_TRUE(VPClose());
}

INSTANTIATE_TEST_SUITE_P(
    Activities, LastCloseDuring,
    ::testing::Values(
        Activity{"Capturing", [] { return KvtSetInputChannel(16) && KvtBeginCapture() && KvtStartCapture(); },
                 KVT_STATE_CAPTURING},
        Activity{"Playing",
                 [] {
                     if (!KvtBeginPlayback())
                         return false;
                     KvtSetPlaybackFrame(8);
                     return KvtStartPlayback() != FALSE;
                 },
                 KVT_STATE_PLAYING},
        Activity{"Compressing", [] { return KvtCompressBegin() != FALSE; }, KVT_STATE_COMPRESSING},
        Activity{"Decompressing", [] { return KvtDecompressBegin() != FALSE; }, KVT_STATE_DECOMPRESSING}),
    [](const auto& info) { return info.param.name; });

struct Starter {
    const char* name;
    std::function<bool()> start;
};

void PrintTo(const Starter& s, std::ostream* os)
{
    *os << s.name;
}

class ThreadTakenOver : public Lifetime, public ::testing::WithParamInterface<Starter>
{
};

// Another process whose stop of this process's interrupt thread timed out (the thread sat in its
// wait) started its own. This process's thread ends at its next interrupt; selecting an input or
// beginning a capture here must start the thread here again, or no thread counts this process's
// analog frames.
TEST_P(ThreadTakenOver, TheNextStartHereRunsAThreadHere)
{
    ASSERT_TRUE(VPOpen(0));
    ASSERT_TRUE(KvtSetInputChannel(KVT_ROUTE_ANALOG1));
    SharedView shared;
    auto word = [&](uint32_t& field) { return std::atomic_ref<uint32_t>(field); };
    ASSERT_TRUE(PumpUntil([&] { return word(shared->interruptThread).load() != 0; }, 5000));
    ASSERT_NE(kvtx::Proc().interruptThread, nullptr);

    // No interrupts now: the thread here stays in its wait while the other process takes over.
    ticker->Pause();
    constexpr uint32_t kOther = 0x7FFF1234;
    word(shared->postingWindow).store(0);
    word(shared->interruptThreadId).store(kOther);
    word(shared->interruptThread).store(0x5678);
    word(shared->interruptRun).store(1);
    // The other process's thread: it runs until it is told to stop, and then leaves the record.
    std::atomic<bool> stop{false};
    win32test::ClockThread other([&] {
        while (!stop) {
            if (!word(shared->interruptRun).load() || word(shared->interruptThreadId).load() != kOther) {
                uint32_t self = kOther;
                if (word(shared->interruptThreadId).compare_exchange_strong(self, 0))
                    word(shared->interruptThread).store(0);
                return;
            }
            Sleep(0);
        }
    });
    struct StopAtEnd {  // also when an assertion leaves the test early
        std::atomic<bool>& stop;
        ~StopAtEnd() { stop = true; }
    } stopAtEnd{stop};

    bool started = false;
    {
        win32test::ClockThread starter([&] { started = GetParam().start(); });
        ticker->Resume();
    }
    ASSERT_TRUE(started);
    auto runsHere = [&] {
        HANDLE here = std::atomic_ref<HANDLE>(kvtx::Proc().interruptThread).load();
        uint32_t named = word(shared->interruptThreadId).load();
        return here && word(shared->interruptRun).load() && named != kOther && named != 0;
    };
    EXPECT_TRUE(PumpUntil(runsHere, 5000)) << "the system's interrupt thread is not this process's";

    ASSERT_TRUE(KvtBeginCapture());
    ASSERT_TRUE(KvtStartCapture());
    EXPECT_TRUE(PumpUntil([] { return KvtGetCapturedFrame() >= 3; }, 5000)) << "analog frames are not counted";
    ASSERT_TRUE(KvtStopCapture());
    ASSERT_TRUE(KvtEndCapture());
}

INSTANTIATE_TEST_SUITE_P(Starters, ThreadTakenOver,
                         ::testing::Values(Starter{"SelectingAnInput",
                                                   [] { return KvtSetInputChannel(KVT_ROUTE_ANALOG1) != FALSE; }},
                                           Starter{"BeginningACapture", [] { return KvtBeginCapture() != FALSE; }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
