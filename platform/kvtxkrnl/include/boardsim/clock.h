// Drives a board's video clock from the real clock, faster or slower by a speed factor.
#pragma once

#include <boardsim/board.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace boardsim {

// While it lives, a thread keeps the board's time at (real time since the start) x speed. When
// the board falls a little behind, its time catches up field by field, so programs see every
// frame, only later than due. When it falls further behind (the process was stopped, the machine
// stalled), it makes up no more than kMaxCatchUp at once: a real board does not run faster after
// a stall, the fields of the gap never happen, and they are counted as missed. Do not step the
// board by hand while one runs.
class RealTimeClock
{
public:
    // The most board time made up in one go: fewer frames than a capture ring holds, and more
    // than a busy machine keeps a thread waiting.
    static constexpr std::chrono::nanoseconds kMaxCatchUp = std::chrono::milliseconds(500);

    explicit RealTimeClock(Board& board, double speed = 1.0);
    ~RealTimeClock();
    RealTimeClock(const RealTimeClock&) = delete;
    RealTimeClock& operator=(const RealTimeClock&) = delete;

    void SetSpeed(double speed);
    double Speed() const;
    // How far the board's time is behind where the speed wants it.
    std::chrono::nanoseconds Lag() const;
    // The fields that a stall left out (see above), since the clock started.
    uint64_t MissedFields() const;

private:
    void Run(std::stop_token stop);
    std::chrono::nanoseconds Target(std::chrono::steady_clock::time_point now) const;

    Board& board_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    double speed_;
    std::chrono::steady_clock::time_point wallStart_;
    std::chrono::nanoseconds boardStart_;
    uint64_t missedFields_ = 0;
    std::jthread thread_;
};

}  // namespace boardsim
