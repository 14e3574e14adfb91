#include "FrameClock.h"

#include <thread>
#include <utility>

RealClock::RealClock(Interval interval) : _interval(std::move(interval)) {}

float RealClock::nextFrame() {
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_interval()));
    if (_started) {
        _nextTick += interval;
    } else {  // frame 1 runs at once; the interval keeps the cadence after it
        _start = _previous = _nextTick = Clock::now();
        _started = true;
    }
    std::this_thread::sleep_until(_nextTick);
    const auto now = Clock::now();
    // After a stall (a debugger, a slow frame) keep the cadence from now rather than catching up.
    if (now - _nextTick > 4 * interval) _nextTick = now;
    const float dt = std::chrono::duration<float>(now - _previous).count();
    _previous = now;
    return dt;
}

double RealClock::elapsed() const {
    if (!_started) return 0;
    return std::chrono::duration<double>(Clock::now() - _start).count();
}
