// The real-time driver of the video clock.
#include <boardsim/clock.h>

#include <algorithm>

namespace boardsim {

using namespace std::chrono;

RealTimeClock::RealTimeClock(Board& board, double speed)
    : board_(board),
      speed_(speed > 0 ? speed : 1.0),
      wallStart_(steady_clock::now()),
      boardStart_(board.Now()),
      thread_([this](std::stop_token stop) { Run(stop); })
{
}

RealTimeClock::~RealTimeClock()
{
    thread_.request_stop();
    thread_.join();
}

nanoseconds RealTimeClock::Target(steady_clock::time_point now) const
{
    return boardStart_ + duration_cast<nanoseconds>(duration<double, std::nano>((now - wallStart_).count() * speed_));
}

void RealTimeClock::SetSpeed(double speed)
{
    std::lock_guard lock(mutex_);
    // Start again from where the board is, so a change neither jumps nor makes up lost time.
    wallStart_ = steady_clock::now();
    boardStart_ = board_.Now();
    speed_ = speed > 0 ? speed : 1.0;
    wake_.notify_all();
}

double RealTimeClock::Speed() const
{
    std::lock_guard lock(mutex_);
    return speed_;
}

nanoseconds RealTimeClock::Lag() const
{
    std::lock_guard lock(mutex_);
    return std::max(nanoseconds(0), Target(steady_clock::now()) - board_.Now());
}

uint64_t RealTimeClock::MissedFields() const
{
    std::lock_guard lock(mutex_);
    return missedFields_;
}

void RealTimeClock::Run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        nanoseconds target = Target(steady_clock::now());
        double speed = speed_;
        nanoseconds current = board_.Now();
        if (target - current > kMaxCatchUp) {
            // The gap beyond the catch-up is left out for good: the clock goes on from there.
            const nanoseconds skipped = target - current - kMaxCatchUp;
            const double period = board_.State().standard == VideoStandard::Pal ? 20e6 : 1001e6 / 60;
            missedFields_ += uint64_t(double(skipped.count()) / period);
            boardStart_ -= skipped;
            target -= skipped;
        }
        lock.unlock();
        if (target > current)
            board_.AdvanceTime(target - current);
        nanoseconds next = board_.TimeToNextField();
        lock.lock();
        // Sleep until the next field is due, but look again at least every 10 ms.
        auto sleep = duration_cast<nanoseconds>(duration<double, std::nano>(next.count() / speed));
        sleep = std::clamp(sleep, nanoseconds(0), nanoseconds(milliseconds(10)));
        if (sleep.count() > 0)
            wake_.wait_for(lock, stop, sleep, [] { return false; });
    }
}

}  // namespace boardsim
