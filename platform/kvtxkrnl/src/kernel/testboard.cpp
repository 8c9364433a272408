// The test hooks: a board of the test process behind the device, and the end of a daemon.
#include <kvtxkrnl/testboard.h>

#include "link.h"
#include "protocol.h"

#include <win32/winerror.h>
#include <win32x/clock.h>
#include <win32x/machine.h>

#include <algorithm>
#include <shared_mutex>

namespace kvtxkrnl {

// Puts a board living in the test process behind the device in place of the daemon's. The
// constructor hooks the board's interrupts, the link factory and the clock to one shared state;
// register stores then reach the board through a link, and its interrupts come back through the
// counter. Links share ownership of that state, so one that outlives the test board finds a null
// board and reports failure. The destructor undoes the hooks.
struct TestBoard::State
{
    explicit State(boardsim::Board& b) : board(&b), counter(interrupts, b.CommonBuffer()) {}

    std::shared_mutex lock;  // stores share it; the end of the test board takes it alone
    boardsim::Board* board;
    std::atomic<uint32_t> interrupts{0};
    InterruptCounter counter;
    std::atomic<uint64_t> clockStep{1};
    std::atomic<bool> still{false};
    uint64_t remainderNs = 0;  // of the clock's time not yet given to the board (a broken timer)
    int source = 0;
};

namespace {

class TestLink : public Link
{
public:
    // Addresses and sizes are copied while the board exists, so the getters and Map need no lock
    // and never touch the board pointer later.
    explicit TestLink(std::shared_ptr<TestBoard::State> state)
        : state_(std::move(state)),
          window_(state_->board->RegisterWindow()),
          common_(state_->board->CommonBuffer()),
          windowPhysical_(state_->board->RegisterPhysical()),
          commonPhysical_(state_->board->CommonBufferPhysical()),
          commonSize_(uint32_t(state_->board->CommonBufferSize()))
    {
    }

    uint32_t WindowPhysical() const override { return windowPhysical_; }
    uint32_t CommonPhysical() const override { return commonPhysical_; }
    uint32_t CommonSize() const override { return commonSize_; }

    // The board's own memory is what the process sees; nothing to map or unmap.
    void* Map(Region region, bool low, DWORD& error) override
    {
        void* address = region == Region::Window ? window_ : common_;
        // The memory is already placed and cannot be moved, so a low request can only be checked:
        // an address of 0x100000000 or above fails.
        if (low && reinterpret_cast<uintptr_t>(address) > UINT32_MAX) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        return address;
    }
    void Unmap(Region, void*) override {}

    bool Store(uint32_t offset, uint32_t value) override
    {
        // Held through the register write, so the destructor cannot clear the pointer in the
        // middle of a store.
        std::shared_lock guard(state_->lock);
        if (!state_->board)
            return false;
        state_->board->WriteRegister(offset, value);
        return true;
    }

    const std::atomic<uint32_t>& Interrupts() const override { return state_->interrupts; }

    bool Alive() const override
    {
        std::shared_lock guard(state_->lock);
        return state_->board != nullptr;
    }

private:
    std::shared_ptr<TestBoard::State> state_;
    uint8_t* window_;
    uint8_t* common_;
    uint32_t windowPhysical_, commonPhysical_, commonSize_;
};

}  // namespace

TestBoard::TestBoard(boardsim::Board& board) : state_(std::make_shared<State>(board))
{
    board.SetInterruptObserver([state = state_] { state->counter.Count(); });
    UseLinks([state = state_](DWORD&) -> std::shared_ptr<Link> { return std::make_shared<TestLink>(state); });
    State* s = state_.get();
    state_->source = win32::detail::AddClockSource(
        [s]() -> uint64_t {
            if (s->still)
                return UINT64_MAX;
            const uint64_t step = s->clockStep.load();
            const uint64_t next = uint64_t(s->board->TimeToNextField().count());
            // Layer time left until the next field. With step 4, 10 board ns to go and remainder
            // 3, this gives 37; advancing by 37 makes 40, which is exactly 10 board ns. The min
            // stops the subtraction from wrapping when the step was lowered under a larger
            // remainder.
            return next * step - std::min(next * step, s->remainderNs);
        },
        [s](uint64_t ns) {
            // Time that passes while standing still is dropped, not made up later.
            if (s->still)
                return;
            const uint64_t step = s->clockStep.load();
            s->remainderNs += ns;
            const uint64_t boardNs = s->remainderNs / step;
            s->remainderNs -= boardNs * step;
            s->board->AdvanceTime(std::chrono::nanoseconds(boardNs));
        });
}

void TestBoard::SetClockStep(uint64_t layerPerBoard)
{
    // At least 1, because the clock callback divides by the step.
    state_->clockStep = std::max<uint64_t>(1, layerPerBoard);
}

void TestBoard::SetStandingStill(bool still)
{
    state_->still = still;
}

TestBoard::~TestBoard()
{
    // Must come before the pointer is cleared: the clock callbacks use the board without lock or
    // null check.
    win32::detail::RemoveClockSource(state_->source);
    UseDaemonBoard();
    boardsim::Board* board;
    {
        std::unique_lock guard(state_->lock);
        board = state_->board;
        state_->board = nullptr;
    }
    board->SetInterruptObserver(nullptr);
    // Waits still blocked on this board learn that it went.
    wire::FutexWakeAll(state_->interrupts);
}

uint32_t TestBoard::Interrupts() const
{
    return state_->interrupts.load();
}

bool KillDaemon()
{
    return wire::EndDaemon(win32::detail::MachineRoot());
}

}  // namespace kvtxkrnl
