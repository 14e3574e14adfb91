#pragma once

#include <atomic>

// --strict: counts what a game's CI must not let through (script errors, panels whose layout did not
// load, silent failures, a missing first script) and turns any of it into exit status 1 at the end of
// the run. Silent failures are reported and counted by the engine (engine/base/Strict.h), turned on
// here.
class StrictRun {
public:
    StrictRun();
    ~StrictRun();
    StrictRun(const StrictRun&) = delete;
    StrictRun& operator=(const StrictRun&) = delete;

    void firstScriptMissing() { _firstScriptMissing = true; }
    // A live reload that failed (a script's failure is already its script error).
    void reloadFailed() { ++_scriptErrors; }

    // Logs "citadel: strict: N script errors, M failed panel loads, K silent failures" and returns the
    // exit status.
    int finish();

private:
    int _sink = 0;
    std::atomic<long> _scriptErrors{0};
    std::atomic<long> _failedPanelLoads{0};
    bool _firstScriptMissing = false;
};
