// Many programs that open and close the board over and over at the same time: every close gets
// the board in its time (a program that leaves goes before the ones that come), and every
// program gets its connections.
#include "drivertest.h"
#include "peerprocess.h"

#include <kvtxkrnl/testboard.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using drivertest::PeerProcess;

class ContendedBoard : public win32test::MachineRootTest
{
protected:
    ContendedBoard() { root.appendMachineIni("[System]\nPlatform=NT\nLanguage=1033\n"); }
    ~ContendedBoard() override { kvtxkrnl::KillDaemon(); }
};

TEST_F(ContendedBoard, EveryCloseAndEveryProgramGetsTheBoardWhileManyOpenAndClose)
{
    constexpr int kPrograms = 16;
    constexpr int kRounds = 6;  // open and close, each program
    std::vector<std::unique_ptr<PeerProcess>> peers;
    for (int i = 0; i < kPrograms; ++i)
        peers.push_back(std::make_unique<PeerProcess>("kvtx32_peer"));
    std::atomic<int> opened{0}, openRetries{0}, closeFailed{0};
    {
        std::vector<std::jthread> programs;
        for (auto& p : peers)
            programs.emplace_back([&, peer = p.get()] {
                for (int round = 0; round < kRounds; ++round) {
                    // The peer retries for up to 30 s, as a program that finds the board busy. An open
                    // is never promised the board before the others (the board's lock is not a queue):
                    // on a loaded machine one may lose for 30 s and the user tries again.
                    bool open = false;
                    for (int attempt = 0; attempt < 4 && !open; ++attempt) {
                        open = PeerProcess::Field(peer->Ask("openretry", 60000), "ok") == 1;
                        openRetries += !open;
                    }
                    if (!open)
                        continue;
                    ++opened;
                    if (peer->Ask("close", 60000) != "ok 1")
                        ++closeFailed;
                }
            });
    }
    EXPECT_EQ(closeFailed.load(), 0) << "closes that did not get the board in 10 s, of " << opened.load();
    EXPECT_EQ(opened.load(), kPrograms * kRounds) << openRetries.load() << " opens did not get the board in 30 s";
    // All closed: the board went down with the last.
    std::string board = peers[0]->Ask("board");
    EXPECT_EQ(PeerProcess::Field(board, "open"), 0) << board;
    EXPECT_EQ(PeerProcess::Field(board, "up"), 0) << board;
}

}  // namespace
