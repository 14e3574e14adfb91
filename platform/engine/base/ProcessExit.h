#pragma once

#include <functional>
#include <string>

namespace engine {

// The clean end of the process, in one place. Whatever must happen before the process goes (stopping
// the connections, ending transfer workers, flushing the key-value store) is an exit step. Every clean
// end runs the steps once each, in the order they were added, then flushes stdout and stderr:
//   - the host's own end (a frame or time limit, a quit line, SIGINT or SIGTERM): main returns what
//     runExitSteps() returns;
//   - the game leaving itself: exitProcess(status), which runs the steps and ends the process on the
//     spot. Nothing of the game runs after it: no later handler of the event being dispatched, no rest
//     of the calling script, no remaining event of the frame.
// Main thread only. The host adds its steps before launch; a subsystem may add its own.
void addExitStep(std::string name, std::function<void()> step);
// A step that finds the run failed (the strict summary) asks for a non-zero status here; it replaces
// the status the process would end with. 0 changes nothing.
void setExitStatus(int status);
// Returns the status a step asked for, else 0.
int runExitSteps();
[[noreturn]] void exitProcess(int status);

}  // namespace engine
