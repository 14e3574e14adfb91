/*
 * Posts functions to the main thread through the scheduler, letting an installed door number each
 * one and, in replay, decide when it runs.
 */
#include "engine/base/TraceDoor.h"

#include <memory>

#include "engine/base/Director.h"
#include "engine/base/Scheduler.h"

namespace engine {

namespace {
// Not owned here; while null, hand-overs go straight to the scheduler's queue.
TraceDoor* g_door = nullptr;
}

TraceDoor* traceDoor() {
    return g_door;
}

void setTraceDoor(TraceDoor* door) {
    g_door = door;
}

namespace {

// Runs the hand-over once its frame has come, else asks again at the next frame.
void runWhenDue(int kind, uint64_t number, std::shared_ptr<std::function<void()>> fn) {
    // Looked up afresh on each try, so a function still waiting when the door is removed runs at
    // the next drain.
    TraceDoor* door = traceDoor();
    if (door && door->replaying() && !door->handOverDue(kind, number)) {
        Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [kind, number, fn] { runWhenDue(kind, number, fn); });
        return;
    }
    if (door) door->handOverRan(kind, number);
    (*fn)();
}

}  // namespace

void handOver(int kind, std::function<void()> fn) {
    TraceDoor* door = traceDoor();
    if (!door) {
        Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(fn));
        return;
    }
    const uint64_t number = door->handOverPosted(kind);
    // Shared so that each requeued attempt passes on one function object instead of copying it.
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    Director::getInstance()->getScheduler()->performFunctionInMainThread(
        [kind, number, shared] { runWhenDue(kind, number, shared); });
}

}  // namespace engine
