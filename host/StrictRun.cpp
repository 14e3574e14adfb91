/*
 * Counts failures by watching log lines for known texts while the object lives, then turns the
 * counts into an exit status.
 */
#include "StrictRun.h"

#include "engine/base/Log.h"

StrictRun::StrictRun() {
    _sink = engine::addLogSink([this](const std::string& line) {
        if (line.find("[LUA ERROR]") != std::string::npos) ++_scriptErrors;
        if (line.rfind("widget load error", 0) == 0) ++_failedPanelLoads;
    });
}

StrictRun::~StrictRun() {
    // The sink captures `this`, so it must go before the counters do.
    engine::removeLogSink(_sink);
}

int StrictRun::finish() {
    const long errors = _scriptErrors, loads = _failedPanelLoads;
    engine::log("citadel: strict: %ld script errors, %ld failed panel loads", errors, loads);
    return errors > 0 || loads > 0 || _firstScriptMissing ? 1 : 0;
}
