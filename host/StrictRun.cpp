/*
 * Counts script errors and failed panel loads by matching the text of log lines in a sink that
 * stays registered for the object's lifetime, and turns the counts into the exit status.
 */
#include "StrictRun.h"

#include "engine/base/Log.h"
#include "engine/base/Strict.h"

StrictRun::StrictRun() {
    _sink = engine::addLogSink([this](const std::string& line) {
        if (line.find("[LUA ERROR]") != std::string::npos) ++_scriptErrors;
        if (line.rfind("widget load error", 0) == 0) ++_failedPanelLoads;
    });
    engine::strict::enable();
}

StrictRun::~StrictRun() {
    engine::removeLogSink(_sink);
}

int StrictRun::finish() {
    const long errors = _scriptErrors, loads = _failedPanelLoads, silent = engine::strict::count();
    engine::log("citadel: strict: %ld script errors, %ld failed panel loads, %ld silent failures", errors, loads,
                silent);
    // A missing first script fails the run too, though the logged counts do not show it.
    return errors > 0 || loads > 0 || silent > 0 || _firstScriptMissing ? 1 : 0;
}
