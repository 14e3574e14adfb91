#pragma once

#include <chrono>
#include <functional>

// Where each frame's dt comes from and when the frame may start. The frame loop asks once a frame;
// every timer, action and --seconds follows what it says.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Waits until the next frame is due and returns its dt in seconds.
    virtual float nextFrame() = 0;
    // The run's time so far, as --seconds counts it.
    virtual double elapsed() const = 0;
};

// Wall time, as on the phone: one frame per animation interval, dt the measured time since the
// previous frame (frame 1 runs at once).
class RealClock : public FrameClock {
public:
    using Interval = std::function<double()>;  // seconds between frames, asked each frame
    explicit RealClock(Interval interval);
    float nextFrame() override;
    double elapsed() const override;

private:
    using Clock = std::chrono::steady_clock;
    Interval _interval;
    Clock::time_point _start, _previous, _nextTick;
    bool _started = false;
};
