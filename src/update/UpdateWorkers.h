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
    // An update is running on a worker or a download is queued or in progress.
    static bool anyTransferRunning();
    // Async-signal-safe (the host's SIGINT/SIGTERM handler calls it): every transfer in progress, the
    // version check on the main thread included, ends at its next progress call, and later ones at
    // their first, so the process can end at once.
    static void abortTransfers();
    // True once abortTransfers() was called or the exit has begun.
    static bool transfersMustStop();
    // Marks the exit as begun and joins every worker.
    static void stopAll();
    // Joins the workers and forgets the exit and an abort (tests that go on in the same process).
    static void reset();
};

// The exit step of downloads and updates: running transfers are aborted, the HTTP helper's worker and
// the update workers are joined. Call it on the main thread before the engine goes away.
void stopUpdatesForExit();
