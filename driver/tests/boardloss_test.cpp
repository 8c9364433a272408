// A board that goes away while a program opens it: the program is told the board could not be
// reached, not that the board's interrupts are broken, and nothing is held against the board.
#include "drivertest.h"
#include "peerprocess.h"

#include <kvtxkrnl/testboard.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

namespace {

using drivertest::PeerProcess;

class LostBoard : public win32test::MachineRootTest
{
protected:
    LostBoard() { root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n"); }
    ~LostBoard() override { kvtxkrnl::KillDaemon(); }

    std::string messages() const
    {
        std::ifstream in(root.path() + "/messagebox.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The daemon is killed once the open has counted its connection, which it does before the
// one-second interrupt test. A kill that came after the test passed leaves an open that
// succeeded: then again on the next daemon.
TEST_F(LostBoard, ADaemonThatEndsDuringTheInterruptTestIsShownAsABoardThatCannotBeReached)
{
    PeerProcess a("kvtx32_peer");
    std::string answer;
    for (int attempt = 0; attempt < 6 && answer != "ok 0"; ++attempt) {
        auto watch = std::make_unique<PeerProcess>("kvtx32_peer");  // finds or starts the daemon
        {
            std::jthread opener([&] { answer = a.Ask("open 0", 120000); });
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (PeerProcess::Field(watch->Ask("board"), "open") < 1 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_TRUE(kvtxkrnl::KillDaemon()) << "attempt " << attempt;
        }
        if (answer == "ok 1")
            a.Ask("close");
        watch.reset();
    }
    ASSERT_EQ(answer, "ok 0");
    const std::string log = messages();
    EXPECT_NE(log.find("Cannot access to Tavik hardware"), std::string::npos) << log;
    EXPECT_EQ(log.find("IRQ cannot be used"), std::string::npos) << log;
    const int64_t status = drivertest::ReadStatus();
    EXPECT_TRUE(status == -1 || !(status & 0x30000)) << "recorded against the board: " << status;

    // The board is there for the next open, interrupt test and all.
    PeerProcess b("kvtx32_peer");
    EXPECT_EQ(b.Ask("open 0", 120000), "ok 1");
    EXPECT_EQ(b.Ask("close"), "ok 1");
}

}  // namespace
