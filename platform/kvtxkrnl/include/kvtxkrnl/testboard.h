// Test hooks of the kernel driver. Not for product code.
#pragma once

#include <boardsim/board.h>

#include <cstdint>
#include <memory>

namespace kvtxkrnl {

// While it lives, every open of "\\.\KvtxKrnl" in this process reaches `board`, which the test
// owns and steps by hand, instead of the daemon: the same requests, mappings, register stores and
// interrupt waits, with the board's memory as the mapped window and common buffer (so the 4-byte
// MAP forms work only when that memory lies below 4 GiB). It takes the board's interrupt observer
// to count interrupts (in 0xC110 and for the waits). The board must outlive it. When it goes,
// opens reach the daemon again and what is still open through it fails.
class TestBoard
{
public:
    explicit TestBoard(boardsim::Board& board);
    ~TestBoard();
    TestBoard(const TestBoard&) = delete;
    TestBoard& operator=(const TestBoard&) = delete;

    // Board interrupts counted so far.
    uint32_t Interrupts() const;

    // On the layer's owned clock (win32test::OwnedClock) the board is a source of the clock: its
    // time is the clock's, and its next field is an event the clock moves to when every thread
    // waits. Layer milliseconds per board millisecond (1 unless a test breaks the timer: then
    // the layer's time runs that much faster than the board's).
    void SetClockStep(uint64_t layerPerBoard);
    // The board stands still while the layer's clock moves on (a board whose timer stopped):
    // no field comes and the clock's time passes it by. Off again, it goes on from where it stood.
    void SetStandingStill(bool still);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Ends the daemon of the current machine root at once, if one runs, and waits until it is gone:
// for the tear-down of tests that ran the daemon. True when none runs afterwards.
bool KillDaemon();

// How long this process waits for the daemon to greet it or to carry out a register store
// before it takes the daemon for hung (5000 ms unless a test shortens it).
void SetAnswerTimeout(int milliseconds);

}  // namespace kvtxkrnl
