// Several programs over the daemon's board: one configuration for all of them, loaded by the
// first and saved by the last, and one interrupt thread in the system that follows the callback
// window from process to process.
#include "drivertest.h"
#include "peerprocess.h"

#include <kvtxkrnl/testboard.h>

#include <chrono>
#include <optional>
#include <string>

#include <signal.h>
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

namespace {

class BoardFaults : public Processes
{
protected:
    BoardFaults() { WriteSetting("IrqTest", "0"); }

    // Asks the peer for its captured frames until more than n have come (real time).
    static bool CapturesMoreThan(PeerProcess& peer, long long n)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            if (PeerProcess::Field(peer.Ask("frames"), "frames") > n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The peer routes DV1, begins and starts a capture.
    static ::testing::AssertionResult Capture(PeerProcess& peer, int timeoutMs = 60000)
    {
        const std::string answer = peer.Ask("capture", timeoutMs);
        if (PeerProcess::Field(answer, "ok") == 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << answer;
    }
    static std::string Tool(const std::string& args) { return win32test::RunTestProgram("kvtxboard " + args).output; }
};

// The daemon gone under a capturing program: what the program does to the board fails from then
// on, and its next open finds a fresh daemon and brings its board up.
TEST_F(BoardFaults, ADaemonThatWentFailsTheOperationsAndTheNextOpenBringsUpAFreshOne)
{
    PeerProcess a("kvtx32_peer");
    ASSERT_EQ(a.Ask("open 0"), "ok 1");
    ASSERT_TRUE(Capture(a));
    ASSERT_TRUE(CapturesMoreThan(a, 2));
    ASSERT_TRUE(kvtxkrnl::KillDaemon());
    EXPECT_EQ(a.Ask("stopcapture"), "ok 0");
    EXPECT_EQ(a.Ask("endcapture"), "ok 0");
    EXPECT_EQ(a.Ask("close"), "ok 0");
    ASSERT_EQ(a.Ask("open 0"), "ok 1");
    EXPECT_EQ(a.Ask("fpga"), "configured 1");
    EXPECT_EQ(PeerProcess::Field(a.Ask("board"), "open"), 1);
    ASSERT_TRUE(Capture(a));
    EXPECT_TRUE(CapturesMoreThan(a, 2));
    EXPECT_EQ(a.Ask("stopcapture"), "ok 1");
    EXPECT_EQ(a.Ask("endcapture"), "ok 1");
    EXPECT_EQ(a.Ask("close"), "ok 1");
}

// The daemon gone under a compressing program: no frame is reported encoded from then on (the
// ring would hand back the last frame the board made), nor the compression ended.
TEST_F(BoardFaults, ACompressionOnABoardThatWentFailsEveryFrame)
{
    PeerProcess a("kvtx32_peer");
    ASSERT_EQ(a.Ask("open 0"), "ok 1");
    ASSERT_EQ(a.Ask("compressbegin"), "ok 1");
    ASSERT_EQ(a.Ask("compressframe"), "ok 1");
    ASSERT_TRUE(kvtxkrnl::KillDaemon());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.Ask("compressframe"), "ok 0") << i;
    EXPECT_EQ(a.Ask("compressend"), "ok 0");
    EXPECT_EQ(a.Ask("close"), "ok 0");
}

// A new daemon while another program still holds the library from the old one's time: the next
// open notices the board that was never brought up and brings it up.
TEST_F(BoardFaults, ABoardThatLostItsConfigurationIsBroughtUpAgain)
{
    PeerProcess a("kvtx32_peer");
    ASSERT_EQ(a.Ask("open 0"), "ok 1");
    ASSERT_TRUE(kvtxkrnl::KillDaemon());
    PeerProcess b("kvtx32_peer");
    ASSERT_EQ(b.Ask("open 0"), "ok 1");
    EXPECT_EQ(b.Ask("fpga"), "configured 1");
    const std::string board = b.Ask("board");
    EXPECT_EQ(PeerProcess::Field(board, "bringup"), 1) << board;
    EXPECT_NE(PeerProcess::Field(board, "task0"), 0) << board;
    ASSERT_TRUE(Capture(b));
    EXPECT_TRUE(CapturesMoreThan(b, 2));
    // The program of the old daemon's time gets there too, without bringing it up over B.
    EXPECT_EQ(a.Ask("close"), "ok 0");
    ASSERT_EQ(a.Ask("open 0"), "ok 1");
    EXPECT_EQ(PeerProcess::Field(a.Ask("board"), "bringup"), 1);
    EXPECT_TRUE(CapturesMoreThan(b, PeerProcess::Field(b.Ask("frames"), "frames") + 2)) << "B still captures";
}

// A daemon that stops answering: a store gives up after its time and fails, the tool says the
// daemon does not answer, and the next open replaces the daemon.
TEST_F(BoardFaults, AStalledDaemonIsGivenUpAndReplaced)
{
    PeerProcess a("kvtx32_peer");
    ASSERT_EQ(a.Ask("timeout 300"), "ok");
    ASSERT_EQ(a.Ask("open 0"), "ok 1");
    const std::optional<long long> daemon = [] () -> std::optional<long long> {
        const std::string status = win32test::RunTestProgram("kvtxboard status").output;
        const size_t at = status.find("kvtxkrnld: ");
        return at == std::string::npos ? std::nullopt : std::optional(std::stoll(status.substr(at + 11)));
    }();
    ASSERT_TRUE(daemon);
    ASSERT_EQ(::kill(pid_t(*daemon), SIGSTOP), 0);
    EXPECT_FALSE(Capture(a, 20000));
    EXPECT_NE(Tool("status").find("kvtxkrnld is not answering"), std::string::npos);
    ASSERT_EQ(a.Ask("open 0", 20000), "ok 1");
    ::kill(pid_t(*daemon), SIGCONT);  // gone already: it was replaced
    EXPECT_EQ(a.Ask("fpga"), "configured 1");
    ASSERT_TRUE(Capture(a));
    EXPECT_TRUE(CapturesMoreThan(a, 2));
}

// A program killed while it captures: the next program finds the board back at the idle program
// and captures at once.
TEST_F(BoardFaults, TheStateOfAKilledProgramGoesBackToIdle)
{
    PeerProcess b("kvtx32_peer");
    ASSERT_EQ(b.Ask("open 0"), "ok 1");
    {
        PeerProcess a("kvtx32_peer");
        ASSERT_EQ(a.Ask("open 0"), "ok 1");
        ASSERT_TRUE(Capture(a));
        ASSERT_TRUE(CapturesMoreThan(a, 2));
        a.Kill();
    }
    EXPECT_EQ(PeerProcess::Field(b.Ask("frames"), "state"), 2) << "still as the killed program left it";
    ASSERT_TRUE(Capture(b));
    EXPECT_TRUE(CapturesMoreThan(b, 2));
    EXPECT_EQ(b.Ask("stopcapture"), "ok 1");
    EXPECT_EQ(b.Ask("endcapture"), "ok 1");
}

// The same with no other program beside it: the record of who left idle went with the killed
// program, and the next program still finds the board back at idle.
TEST_F(BoardFaults, TheStateOfAKilledLastProgramGoesBackToIdle)
{
    {
        PeerProcess a("kvtx32_peer");
        ASSERT_EQ(a.Ask("open 0"), "ok 1");
        ASSERT_TRUE(Capture(a));
        ASSERT_TRUE(CapturesMoreThan(a, 2));
        a.Kill();
    }
    PeerProcess b("kvtx32_peer");
    ASSERT_EQ(b.Ask("open 0"), "ok 1");
    EXPECT_EQ(PeerProcess::Field(b.Ask("frames"), "state"), 0) << "the killed program's capture was left running";
    ASSERT_TRUE(Capture(b));
    EXPECT_TRUE(CapturesMoreThan(b, 2));
    EXPECT_EQ(b.Ask("stopcapture"), "ok 1");
    EXPECT_EQ(b.Ask("endcapture"), "ok 1");
}

// Opens and closes in one program while another captures with its interrupt thread running: no
// open fails on the mutex the thread holds a moment every interrupt.
TEST_F(BoardFaults, OpensNeverFailBesideACapturingProgram)
{
    PeerProcess a("kvtx32_peer");
    ASSERT_EQ(a.Ask("open 0"), "ok 1");
    ASSERT_EQ(a.Ask("register"), "ok 1");
    ASSERT_TRUE(Capture(a));
    PeerProcess b("kvtx32_peer");
    EXPECT_EQ(b.Ask("cycles 1000", 120000), "failed 0");
    EXPECT_TRUE(CapturesMoreThan(a, 2));
}

}  // namespace
