// Several programs over the daemon's board: one configuration for all of them, loaded by the
// first and saved by the last, and one interrupt thread in the system that follows the callback
// window from process to process.
#include "drivertest.h"
#include "peerprocess.h"

#include <kvtxkrnl/testboard.h>

#include <chrono>
#include <thread>

namespace {

using drivertest::PeerProcess;
using drivertest::SettingText;
using drivertest::WriteSetting;

class Processes : public win32test::MachineRootTest
{
protected:
    Processes() { root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n"); }
    ~Processes() override { kvtxkrnl::KillDaemon(); }

    static long long Seen(PeerProcess& peer) { return PeerProcess::Field(peer.Ask("seen"), "seen"); }

    // Polls a peer's message count until it reaches n (real time: the daemon's board runs so).
    static bool SeesAtLeast(PeerProcess& peer, long long n, int seconds = 20)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < limit) {
            if (Seen(peer) >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

TEST_F(Processes, TheFirstLoadsTheConfigurationAndTheLastSavesIt)
{
    WriteSetting("TrackPitch", "64");
    WriteSetting("IN1.RMPort", "3");
    PeerProcess a("kvtx32_peer");
    std::string state = a.Ask("state");
    EXPECT_EQ(PeerProcess::Field(state, "attached"), 1) << state;
    EXPECT_EQ(PeerProcess::Field(state, "count"), 1) << state;
    EXPECT_NE(state.find("port0 COM3:"), std::string::npos) << state;
    EXPECT_EQ(PeerProcess::Field(state, "trackpitch"), 64) << state;
    EXPECT_EQ(PeerProcess::Field(state, "table"), 150) << state;
    ASSERT_EQ(a.Ask("poke"), "ok");

    // What a later process finds in the file does not count: it shares what the first loaded.
    WriteSetting("TrackPitch", "128");
    WriteSetting("IN1.RMPort", "5");
    PeerProcess b("kvtx32_peer");
    state = b.Ask("state");
    EXPECT_EQ(PeerProcess::Field(state, "count"), 2) << state;
    EXPECT_NE(state.find("port0 COM1:"), std::string::npos) << state;
    EXPECT_EQ(PeerProcess::Field(state, "trackpitch"), 64) << state;
    EXPECT_EQ(PeerProcess::Field(state, "table"), 12345) << state;

    EXPECT_EQ(b.Exit(), 0);
    EXPECT_EQ(SettingText("TrackPitch"), "128");
    EXPECT_EQ(PeerProcess::Field(a.Ask("state"), "count"), 1);
    EXPECT_EQ(a.Exit(), 0);
    EXPECT_EQ(SettingText("TrackPitch"), "0x0040");
    EXPECT_EQ(SettingText("IN1.RMPort"), "0x0003");
}

TEST_F(Processes, TheInterruptThreadFollowsTheCallbackWindow)
{
    PeerProcess a("kvtx32_peer");
    PeerProcess b("kvtx32_peer");
    ASSERT_EQ(a.Ask("open 0"), "ok 1");
    ASSERT_EQ(a.Ask("register"), "ok 1");
    ASSERT_TRUE(SeesAtLeast(a, 5));

    // Registering in B ends A's thread and starts one in B.
    ASSERT_EQ(b.Ask("register"), "ok 1");
    EXPECT_EQ(PeerProcess::Field(a.Ask("thread"), "here"), 0);
    EXPECT_EQ(PeerProcess::Field(b.Ask("thread"), "here"), 1);
    a.Ask("reset");
    ASSERT_TRUE(SeesAtLeast(b, 30));
    EXPECT_EQ(Seen(a), 0);
    std::string seen = b.Ask("seen");
    long long count = PeerProcess::Field(seen, "seen");
    long long span = PeerProcess::Field(seen, "last") - PeerProcess::Field(seen, "first") + 1;
    // One message per interrupt, the counter rising by one: at the frame rate.
    EXPECT_GE(PeerProcess::Field(seen, "steps") * 10, (count - 1) * 9) << seen;
    EXPECT_GE(count * 10, span * 9) << seen;
    EXPECT_LE(count, span) << seen;

    // Disabling stops the posting; the thread keeps waiting for interrupts.
    ASSERT_EQ(b.Ask("disable"), "ok 0");
    Wait(200);
    b.Ask("reset");
    long long before = PeerProcess::Field(b.Ask("counter"), "counter");
    Wait(500);
    EXPECT_GT(PeerProcess::Field(b.Ask("counter"), "counter"), before);
    EXPECT_EQ(Seen(b), 0);
    std::string thread = b.Ask("thread");
    EXPECT_EQ(PeerProcess::Field(thread, "here"), 1) << thread;
    EXPECT_EQ(PeerProcess::Field(thread, "run"), 1) << thread;
    EXPECT_EQ(PeerProcess::Field(thread, "posting"), 0) << thread;
    ASSERT_EQ(b.Ask("enable"), "ok 1");
    EXPECT_TRUE(SeesAtLeast(b, 5));

    EXPECT_EQ(b.Exit(), 0);
    EXPECT_EQ(a.Ask("close"), "ok 1");
    EXPECT_EQ(a.Exit(), 0);
}

// Two programs that open at the same moment, each retrying while the board is busy: one brings
// the board up, both are connected, and the counts say so; the last close takes the board down.
TEST_F(Processes, TwoOpensAtOnceShareOneBringUp)
{
    WriteSetting("IrqTest", "0");
    PeerProcess a("kvtx32_peer");
    PeerProcess b("kvtx32_peer");
    for (int round = 0; round < 3; ++round) {
        std::string answers[2];
        {
            std::jthread first([&] { answers[0] = a.Ask("openretry"); });
            answers[1] = b.Ask("openretry");
        }
        for (const std::string& answer : answers)
            ASSERT_EQ(PeerProcess::Field(answer, "ok"), 1) << answer << ", round " << round;
        std::string board = a.Ask("board");
        EXPECT_EQ(PeerProcess::Field(board, "open"), 2) << board << ", round " << round;
        EXPECT_EQ(PeerProcess::Field(board, "bringup"), 1) << board << ", round " << round;
        EXPECT_EQ(PeerProcess::Field(board, "up"), 1) << board << ", round " << round;
        EXPECT_NE(PeerProcess::Field(board, "task0"), 0) << board << ", round " << round;

        ASSERT_EQ(a.Ask("close"), "ok 1");
        board = b.Ask("board");
        EXPECT_EQ(PeerProcess::Field(board, "open"), 1) << board << ", round " << round;
        EXPECT_NE(PeerProcess::Field(board, "task0"), 0) << board << ", round " << round;
        ASSERT_EQ(b.Ask("close"), "ok 1");
        board = a.Ask("board");
        EXPECT_EQ(PeerProcess::Field(board, "open"), 0) << board << ", round " << round;
        EXPECT_EQ(PeerProcess::Field(board, "bringup"), 0) << board << ", round " << round;
        EXPECT_EQ(PeerProcess::Field(board, "up"), 0) << board << ", round " << round;
        EXPECT_EQ(PeerProcess::Field(board, "task0"), 0) << board << ", round " << round;
        if (HasFailure())
            break;
    }
    EXPECT_EQ(a.Exit(), 0);
    EXPECT_EQ(b.Exit(), 0);
}

}  // namespace
