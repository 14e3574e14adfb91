#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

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

// Game time: frames back to back, each dt given by advance() (a fixed step here; a replay's clock
// gives the recorded ones). While `paced` says the game waits on
// the outside (a server, a transfer), a frame starts no sooner than its dt of real time after the
// previous one, so the outside sees the cadence it would on the phone.
class GameClock : public FrameClock {
public:
    using Pacing = std::function<bool()>;
    explicit GameClock(Pacing paced);
    float nextFrame() final;

protected:
    // The next frame's dt in seconds; it also moves elapsed() on.
    virtual float advance() = 0;

private:
    using Clock = std::chrono::steady_clock;
    Pacing _paced;
    std::optional<Clock::time_point> _lastStart;
};

// `--fast`: every dt is exactly 1/60 s.
class FixedClock final : public GameClock {
public:
    static constexpr int kFramesPerSecond = 60;
    using GameClock::GameClock;
    double elapsed() const override;

protected:
    float advance() override;

private:
    int64_t _frames = 0;
};
