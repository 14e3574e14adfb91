#include "engine/base/ProcessExit.h"

#include <unistd.h>

#include <vector>

#include "engine/base/StandardOutput.h"

namespace engine {

namespace {

struct ExitStep {
    std::string name;
    std::function<void()> run;
    bool done = false;
};

std::vector<ExitStep>& steps() {
    static auto* list = new std::vector<ExitStep>;  // never destroyed: steps may run from anywhere
    return *list;
}

int s_requestedStatus = 0;

}  // namespace

void addExitStep(std::string name, std::function<void()> step) {
    steps().push_back({std::move(name), std::move(step)});
}

void setExitStatus(int status) {
    if (status != 0) s_requestedStatus = status;
}

int runExitSteps() {
    // By index: a step may add another, and a step that ends the process itself runs the rest first.
    for (size_t i = 0; i < steps().size(); ++i) {
        if (steps()[i].done) continue;
        steps()[i].done = true;
        std::function<void()> step = steps()[i].run;
        if (step) step();
    }
    flushStandard();
    return s_requestedStatus;
}

void exitProcess(int status) {
    if (const int requested = runExitSteps()) status = requested;
    // No destructors of statics and no atexit handlers: they would run game code (scripts' objects,
    // singletons) that must not run any more.
    ::_exit(status);
}

}  // namespace engine
