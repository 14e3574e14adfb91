/*
 * Drives the scheduler by hand through update and checks which callbacks run, in which frame and
 * with what time. Callbacks belong to a pair of key and target, and pausing, replacing and
 * removing work on that pair or on the whole target. The last tests cover the queues through which
 * other threads hand functions to the thread that calls update. Time steps such as 0.25 are exact
 * in binary, which is why floats can be compared for equality.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BaseFixture.h"
#include "engine/base/Scheduler.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

class SchedulerTest : public EngineTest {
protected:
    Scheduler* s = Director::getInstance()->getScheduler();
    // Only the addresses matter, as identities for the scheduler; the values are not read.
    int a = 0, b = 0;  // two distinct targets
    void run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) s->update(dt);
    }
};

}  // namespace

TEST_F(SchedulerTest, IntervalsFireWithTheTimeSinceTheLastFiring) {
    std::vector<float> every, half;
    s->schedule([&](float dt) { every.push_back(dt); }, &a, 0, false, "every");
    s->schedule([&](float dt) { half.push_back(dt); }, &a, 0.5f, false, "half");
    run(5, 0.25f);
    EXPECT_EQ(every, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0.25f}));
    // Five steps of 0.25 reach 0.5 twice and leave 0.25 waiting, which the long frame below starts
    // from.
    EXPECT_EQ(half, (std::vector<float>{0.5f, 0.5f}));
    // A long frame fires once, keeping the remainder: 1.25 -> fires, 0.25 left, +0.25 -> fires.
    half.clear();
    run(1, 1.f);
    run(1, 0.25f);
    EXPECT_EQ(half.size(), 2u);
}

TEST_F(SchedulerTest, RepeatAndDelay) {
    std::vector<float> fired;
    s->schedule([&](float dt) { fired.push_back(dt); }, &a, 0.5f, 2, 1.f, false, "r");
    // Three seconds in all: it fires at 1.0, 1.5 and 2.0 and is then removed by itself, so the
    // remaining four frames add nothing.
    run(12, 0.25f);
    EXPECT_EQ(fired, (std::vector<float>{1.f, 0.5f, 0.5f}));  // after the delay, then twice more
    EXPECT_FALSE(s->isScheduled("r", &a));
}

TEST_F(SchedulerTest, KeysTargetsAndReplacement) {
    int calls = 0;
    s->schedule([&](float) { calls += 1; }, &a, 0, false, "k");
    s->schedule([&](float) { calls += 10; }, &b, 0, false, "k");
    s->schedule([&](float) { calls += 100; }, &a, 0, false, "k");  // replaces a's "k"
    run(1, 0.1f);
    // 10 from b and 100 from the replacement; 111 would mean that a's first callback had survived.
    EXPECT_EQ(calls, 110);
    EXPECT_TRUE(s->isScheduled("k", &a));
    s->unschedule("k", &a);
    EXPECT_FALSE(s->isScheduled("k", &a));
    EXPECT_TRUE(s->isScheduled("k", &b));
    s->unscheduleAllForTarget(&b);
    EXPECT_FALSE(s->isScheduled("k", &b));
}

TEST_F(SchedulerTest, PausedCallbacksWaitAndKeepNoTime) {
    int calls = 0;
    s->schedule([&](float) { ++calls; }, &a, 0.5f, true, "p");
    run(4, 0.25f);
    EXPECT_EQ(calls, 0);
    s->resumeTarget(&a);
    run(1, 0.25f);
    // Had the second spent paused been counted, this first frame after resuming would already
    // fire.
    EXPECT_EQ(calls, 0);
    run(1, 0.25f);
    EXPECT_EQ(calls, 1);
    s->pauseTarget(&a);
    s->schedule([&](float) { calls += 100; }, &a, 0, false, "new");  // a paused target's new callback waits
    run(2, 0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(s->isTargetPaused(&a));
}

TEST_F(SchedulerTest, UnscheduleAllKeepsSystemCallbacks) {
    int user = 0, system = 0;
    s->schedule([&](float) { ++user; }, &a, 0, false, "user");
    s->scheduleSystem([&](float) { ++system; }, &b, "system");
    s->unscheduleAll();
    run(1, 0.1f);
    EXPECT_EQ(user, 0);
    EXPECT_EQ(system, 1);
    // unscheduleAll leaves this callback in place, and it refers to a local of this test, so it is
    // removed by hand.
    s->unschedule("system", &b);
}

TEST_F(SchedulerTest, SchedulingFromInsideACallback) {
    std::vector<std::string> calls;
    s->schedule(
        [&](float) {
            calls.push_back("first");
            s->unschedule("first", &a);   // itself
            s->unschedule("second", &a);  // one not yet run this frame
            // The callback has just unscheduled itself but still uses its captures here, so the
            // scheduler must keep the function alive until it returns. What is added during an
            // update first runs in the next one.
            s->schedule([&](float) { calls.push_back("added"); }, &a, 0, false, "added");
        },
        &a, 0, false, "first");
    s->schedule([&](float) { calls.push_back("second"); }, &a, 0, false, "second");
    run(1, 0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    run(1, 0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST_F(SchedulerTest, MainThreadQueueRunsQueuedBeforeTheDrainNow) {
    std::vector<std::string> order;
    s->performFunctionInMainThread([&] {
        order.push_back("one");
        s->performFunctionInMainThread([&] { order.push_back("queued during the drain"); });
    });
    s->performFunctionInMainThread([&] { order.push_back("two"); });
    s->update(0.1f);
    // The drain takes only what was queued when it began, so a function that queues itself again
    // cannot hold up the frame forever.
    EXPECT_EQ(order, (std::vector<std::string>{"one", "two"}));
    s->update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"one", "two", "queued during the drain"}));
}

TEST_F(SchedulerTest, UIThreadQueueAlsoRunsOnTheMainThread) {
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    s->performFunctionInUIThread([&] { ranOn = std::this_thread::get_id(); });
    s->update(0.1f);
    EXPECT_EQ(ranOn, mainId);
}

TEST_F(SchedulerTest, WorkerThreadsHandOverThroughTheQueue) {
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> done{false};
    int ran = 0;  // touched on the main thread only
    bool allOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            s->performFunctionInMainThread([&] {
                ++ran;
                allOnMain = allOnMain && std::this_thread::get_id() == mainId;
            });
        }
        // Set after the last function is queued, so once the loop below sees it, nothing more will
        // arrive.
        done = true;
    });
    while (!done) s->update(0.f);
    worker.join();
    // The worker may queue its last functions and set done after the loop's final drain, so one
    // more update is needed to reach 100.
    s->update(0.f);
    EXPECT_EQ(ran, 100);
    EXPECT_TRUE(allOnMain);
}
