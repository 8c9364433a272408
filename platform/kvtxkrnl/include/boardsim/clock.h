// Drives a board's video clock from the real clock, faster or slower by a speed factor.
#pragma once

#include <boardsim/board.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace boardsim {

// While it lives, a thread keeps the board's time at (real time since the start) x speed. When
// the board cannot keep up, its time falls behind: no field is ever skipped, so programs see
// every frame, only later than due. Do not step the board by hand while one runs.
class RealTimeClock
{
public:
    explicit RealTimeClock(Board& board, double speed = 1.0);
    ~RealTimeClock();
    RealTimeClock(const RealTimeClock&) = delete;
    RealTimeClock& operator=(const RealTimeClock&) = delete;

    void SetSpeed(double speed);
    double Speed() const;
    // How far the board's time is behind where the speed wants it.
    std::chrono::nanoseconds Lag() const;

private:
    void Run(std::stop_token stop);
    std::chrono::nanoseconds Target(std::chrono::steady_clock::time_point now) const;

    Board& board_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    double speed_;
    std::chrono::steady_clock::time_point wallStart_;
    std::chrono::nanoseconds boardStart_;
    std::jthread thread_;
};

}  // namespace boardsim
