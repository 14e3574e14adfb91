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

GameClock::GameClock(Pacing paced) : _paced(std::move(paced)) {}

float GameClock::nextFrame() {
    const float dt = advance();
    if (_lastStart && _paced && _paced())
        std::this_thread::sleep_until(
            *_lastStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt)));
    _lastStart = Clock::now();
    return dt;
}

float FixedClock::advance() {
    ++_frames;
    return 1.f / kFramesPerSecond;
}

// A count divided, not a sum of steps: --seconds 1 ends after frame 60, not 59 or 61.
double FixedClock::elapsed() const {
    return static_cast<double>(_frames) / kFramesPerSecond;
}
