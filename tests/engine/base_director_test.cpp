/*
 * Drives the Director one frame at a time and compares a journal of scene events with the expected
 * order. Scene operations are only queued when called and take effect inside the next frame(), so
 * a test asks for a change, runs a frame and then reads the journal. Clearing the journal after
 * the set-up steps keeps their entries out of the comparison.
 */
#include <gtest/gtest.h>

#include "BaseFixture.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Director.h"
#include "engine/base/GLView.h"
#include "engine/base/Scheduler.h"

using namespace engine;
using enginetest::EngineTest;
using enginetest::ProbeScene;
using Journal = std::vector<std::string>;

namespace {

// Scenes made by the helper write to the fixture's one journal, so entries of several scenes stand
// in the order in which they happened.
class DirectorTest : public EngineTest {
protected:
    Director* d = Director::getInstance();
    ProbeScene* scene(const std::string& name) { return ProbeScene::create(name, &journal); }
};

}  // namespace

TEST_F(DirectorTest, SceneSwitchWaitsForTheFrame) {
    ProbeScene* a = scene("A");
    d->runWithScene(a);
    EXPECT_EQ(d->getRunningScene(), nullptr);
    frame();
    EXPECT_EQ(d->getRunningScene(), a);
    EXPECT_EQ(journal, (Journal{"A:enter"}));
    EXPECT_TRUE(a->isRunning());
}

TEST_F(DirectorTest, StackOperations) {
    d->runWithScene(scene("A"));
    frame();
    journal.clear();

    d->pushScene(scene("B"));
    frame();
    EXPECT_EQ(journal, (Journal{"A:exit", "B:enter"}));  // covered, not cleaned up
    EXPECT_EQ(d->getSceneCount(), 2u);

    journal.clear();
    d->popScene();
    frame();
    // B's destructor runs before A enters: the pool let go of B in an earlier frame, so the stack
    // held the last reference.
    EXPECT_EQ(journal, (Journal{"B:exit", "B:cleanup", "B:dtor", "A:enter"}));
    EXPECT_EQ(d->getRunningScene()->getName(), "A");

    journal.clear();
    d->replaceScene(scene("C"));
    frame();
    EXPECT_EQ(journal, (Journal{"A:exit", "A:cleanup", "A:dtor", "C:enter"}));
    EXPECT_EQ(d->getSceneCount(), 1u);

    journal.clear();
    d->popScene();  // the last scene: the director ends
    // The ended state is visible at once, while C's exit and cleanup wait for the next frame.
    EXPECT_TRUE(d->isEnded());
    frame();
    EXPECT_EQ(journal, (Journal{"C:exit", "C:cleanup", "C:dtor"}));
    EXPECT_EQ(d->getRunningScene(), nullptr);
    journal.clear();
    frame();  // an ended director runs no more frames
    EXPECT_TRUE(journal.empty());
}

TEST_F(DirectorTest, TwoReplacesInOneFrameEnterOnlyTheLast) {
    d->runWithScene(scene("A"));
    frame();
    journal.clear();
    d->replaceScene(scene("B"));
    // C takes the place of the queued B, so B gets neither enter nor exit and A is torn down just
    // once.
    d->replaceScene(scene("C"));
    frame();
    // B never ran; it dies with the pool at the end of the frame.
    EXPECT_EQ(journal, (Journal{"A:exit", "A:cleanup", "A:dtor", "C:enter", "B:dtor"}));
}

TEST_F(DirectorTest, FrameOrder) {
    d->runWithScene(scene("A"));
    frame();
    journal.clear();
    Scheduler* s = d->getScheduler();
    d->getRunningScene()->runAction(CallFunc::create([&] { journal.push_back("action"); }));
    // The key and the target together identify the callback, and the same pair unschedules it
    // below.
    s->schedule([&](float) { journal.push_back("callback"); }, this, 0, false, "cb");
    s->performFunctionInMainThread([&] {
        journal.push_back("main-queue");
        // Requested from inside the frame, the switch still happens in this same frame, because
        // the queues run before it.
        d->replaceScene(scene("B"));
    });
    s->performFunctionInUIThread([&] { journal.push_back("ui-queue"); });
    // Its destructor writes to the journal, which shows at what point of the frame the pool is
    // drained.
    struct Marker : Ref {
        Journal* j;
        explicit Marker(Journal* jj) : j(jj) {}
        ~Marker() override { j->push_back("pool"); }
    };
    autoreleased(new Marker(&journal));
    frame();
    s->unschedule("cb", this);
    // Callbacks and actions (a system callback scheduled first), queues, then the switch, then the pool.
    EXPECT_EQ(journal, (Journal{"action", "callback", "main-queue", "ui-queue", "A:exit", "A:cleanup",
                                "A:dtor", "B:enter", "pool"}));
    EXPECT_EQ(d->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, StoppedLoopRunsNothing) {
    int calls = 0;
    d->getScheduler()->schedule([&](float) { ++calls; }, this, 0, false, "cb");
    d->stopAnimation();
    EXPECT_FALSE(d->isAnimating());
    frame();
    EXPECT_EQ(calls, 0);
    d->startAnimation();
    frame();
    // One call, not two: the frame that passed while the loop was stopped is not made up for, nor
    // added to the delta.
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(d->getDeltaTime(), 1.f / 60);
}

TEST_F(DirectorTest, SettingsAndSizesComeFromTheView) {
    d->setAnimationInterval(0.016666666666666666);
    EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60);
    d->setDisplayStats(true);
    EXPECT_TRUE(d->isDisplayStats());
    EXPECT_EQ(d->getWinSize(), Size::ZERO);
    GLView* view = GLView::create("My Game");
    view->setFrameSize(1280, 720);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::FIXED_HEIGHT);
    d->setOpenGLView(view);
    frame();  // the pool's reference is gone; the director keeps the view
    EXPECT_EQ(d->getOpenGLView(), view);
    // The height stays at 640 and the width follows the shape of the frame: 1280 * 640 / 720 is
    // about 1137.8.
    EXPECT_FLOAT_EQ(d->getWinSize().width, 1280.f * 640 / 720);
    EXPECT_FLOAT_EQ(d->getVisibleSize().height, 640.f);
    d->reset();
    EXPECT_EQ(d->getOpenGLView(), nullptr);
    EXPECT_FALSE(d->isDisplayStats());
}

TEST_F(DirectorTest, EndCleansUpTheWholeStack) {
    d->runWithScene(scene("A"));
    frame();
    d->pushScene(scene("B"));
    frame();
    journal.clear();
    d->end();
    frame();
    // Only B exits here, since A already did when B covered it. The stack is unwound from the top,
    // so A's cleanup comes last.
    EXPECT_EQ(journal, (Journal{"B:exit", "B:cleanup", "B:dtor", "A:cleanup", "A:dtor"}));
    EXPECT_TRUE(d->isEnded());
}
