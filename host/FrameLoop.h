#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "EventScript.h"

class FrameClock;

namespace engine {
class Application;
}

// Plays the phone's part after launch: one tick whenever the clock says the next frame is due, the
// events file's lines at the start of their frame, then the engine's frame with the clock's dt while
// its loop runs.
class FrameLoop {
public:
    struct Limits {
        std::optional<int64_t> frames;
        std::optional<double> seconds;
    };

    // Called every tick: `start` first, before the frame's event lines; `before` after them and before
    // the engine's frame, `after` once the frame is done; either of the last two ends the run by
    // returning false.
    struct Hooks {
        std::function<void(int64_t frame)> start;
        std::function<bool(int64_t frame)> before;
        std::function<bool(int64_t frame)> after;
        std::function<void(const HostEvent& event)> delivered;  // each event line, as it is delivered
    };

    // `clock` outlives the loop.
    FrameLoop(engine::Application& app, FrameClock& clock, std::vector<HostEvent> events, Limits limits,
              Hooks hooks = {});

    // Runs until a limit, a quit line, the engine's end or a stop request; returns the frames ticked.
    int64_t run();

    // Async-signal-safe: the loop ends at its next tick.
    static void requestStop();

private:
    // Delivers the lines of `frame`; false once a quit line was delivered.
    bool deliverEvents(int64_t frame);
    void deliver(const HostEvent& event);

    engine::Application& _app;
    FrameClock& _clock;
    std::vector<HostEvent> _events;
    size_t _next = 0;
    Limits _limits;
    Hooks _hooks;
};
