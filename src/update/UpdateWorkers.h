#pragma once

#include <functional>

// The threads that download and unpack updates. They are joinable (not detached) so the exit path
// can wait for them; once it has begun, transfers abort at their next progress call and nothing a
// worker hands to the main thread runs any more.
class UpdateWorkers {
public:
    // Starts `body` on a new thread; threads that have ended are joined first.
    static void start(std::function<void()> body);
    static bool isStopping();
    // Marks the exit as begun and joins every worker.
    static void stopAll();
    // Joins the workers and forgets the exit (tests that go on in the same process).
    static void reset();
};

// The exit step of downloads and updates: running transfers are aborted, the HTTP helper's worker and
// the update workers are joined. Call it on the main thread before the engine goes away.
void stopUpdatesForExit();
