/*
 * Drives actions on a node in a running scene with frames of chosen length and checks what they
 * did to the node and when. An action's first frame steps it at time 0, so the tests spend one
 * frame on starting before they count time. From then on the frame lengths add up to the elapsed
 * time. Steps such as 0.25 and 0.5 are exact in binary, so the sums land exactly on the ends of
 * the actions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "BaseFixture.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

class ActionsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        // This frame runs before the node exists, so the first frame of a test is also the first
        // one its actions see.
        frame();
        node = Node::create();
        scene->addChild(node);
    }
    Scene* scene = nullptr;
    Node* node = nullptr;
};

}  // namespace

TEST_F(ActionsTest, IntervalActionsStepByElapsedFraction) {
    RefPtr<MoveTo> move(MoveTo::create(2.f, Vec2(100, 50)));  // kept to look at it once it is done
    auto* scale = ScaleTo::create(1.f, 3.f);
    auto* fade = FadeTo::create(1.f, 55);
    node->runAction(move.get());
    node->runAction(scale);
    node->runAction(fade);
    frame(0.5f);  // first step: time 0
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    frame(0.5f);
    EXPECT_FLOAT_EQ(move->getElapsed(), 0.5f);
    // At 0.5 s the 2 s move is a quarter done, 100 * 0.25 = 25. The 1 s actions are halfway: scale
    // 1 + (3 - 1) * 0.5 = 2, opacity 255 - 200 * 0.5 = 155.
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);
    EXPECT_FLOAT_EQ(node->getScale(), 2);
    EXPECT_EQ(node->getOpacity(), 155);
    frame(0.5f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);  // scale and fade are done and gone
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    frame(5.f);  // overshoot clamps to the end
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
    EXPECT_TRUE(move->isDone());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, EaseSineOut) {
    node->runAction(EaseSineOut::create(MoveBy::create(1.f, Vec2(100, 0))));
    frame();
    // The sine curve runs ahead of a linear move: at a quarter of the time x is 100 * sin(pi / 8),
    // about 38.3 instead of 25.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        frame(0.25f);
        EXPECT_NEAR(node->getPositionX(), 100 * std::sin(t * std::numbers::pi_v<float> / 2), 1e-3f) << t;
    }
    frame(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
}

TEST_F(ActionsTest, SequenceRunsInTurnAndCallsAtItsPlace) {
    std::vector<std::string> calls;
    node->runAction(Sequence::create({
        CallFunc::create([&] { calls.push_back("start"); }),
        MoveTo::create(1.f, Vec2(10, 0)),
        CallFunc::create([&] { calls.push_back("moved:" + std::to_string(int(node->getPositionX()))); }),
        DelayTime::create(1.f),
        CallFuncN::create([&](Node* n) { calls.push_back(n == node ? "target" : "other"); }),
    }));
    // An instant action at the head of the sequence fires in the starting frame, although no time
    // has passed yet.
    frame(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
    frame(0.5f);
    frame(0.25f);
    EXPECT_EQ(calls.size(), 1u);
    frame(0.25f);  // time 1.0: the move ends and the call at its end fires
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "moved:10"}));
    // The one-second delay spans time 1.0 to 2.0, so the last call needs both of these frames.
    frame(0.5f);
    frame(0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "moved:10", "target"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, LongFrameFinishesEveryPassedStepInOrder) {
    std::vector<int> calls;
    node->runAction(
        Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { calls.push_back(1); }),
                          DelayTime::create(0.1f), CallFunc::create([&] { calls.push_back(2); })}));
    frame();
    // The two delays take 0.2 s together, so this single frame passes both of them and must still
    // make both calls, in sequence order.
    frame(10.f);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(ActionsTest, CallbackMayRemoveItsOwnNode) {
    bool called = false;
    // The node leaves the scene while the sequence that holds this very lambda is being stepped,
    // so the step has to survive losing its target. The move behind the call must not bring the
    // node back into play.
    node->runAction(Sequence::create({CallFunc::create([&] {
                                          called = true;
                                          node->removeFromParent();
                                      }),
                                      MoveBy::create(1.f, Vec2(1, 1))}));
    frame();
    EXPECT_TRUE(called);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    frame();
    frame();  // the node is gone: nothing steps it any more
}

TEST_F(ActionsTest, TagsStopAndRepeatForever) {
    int ticks = 0;
    Action* repeat = node->runAction(RepeatForever::create(
        Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] { ++ticks; })})));
    repeat->setTag(7);
    EXPECT_EQ(node->getActionByTag(7), repeat);
    frame();
    // Each half second completes one round, so the ticks fall at 0.5, 1.0, 1.5 and 2.0 s.
    for (int i = 0; i < 4; ++i) frame(0.5f);
    EXPECT_EQ(ticks, 4);
    node->stopActionByTag(7);
    frame(0.5f);
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    node->runAction(MoveBy::create(1.f, Vec2(1, 0)));
    node->runAction(MoveBy::create(1.f, Vec2(0, 1)));
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, ActionsAddedDuringAStepStartNextFrame) {
    Node* other = Node::create();
    scene->addChild(other);
    // The inner move lasts 0 s and would finish in its first step, so an x still at 0 after this
    // frame shows that it was not stepped.
    node->runAction(CallFunc::create([&] { other->runAction(MoveBy::create(0.f, Vec2(5, 0))); }));
    frame();
    EXPECT_EQ(other->getPositionX(), 0);
    frame();
    EXPECT_EQ(other->getPositionX(), 5);
}

TEST_F(ActionsTest, ClonesAreIndependent) {
    auto* original = MoveBy::create(1.f, Vec2(10, 0));
    original->setTag(3);
    Node* twin = Node::create();
    scene->addChild(twin);
    node->runAction(original);
    // The clone is taken while the original is already attached to a node. Progress or a start
    // position shared between the two would put one of the nodes in the wrong place.
    Action* copy = twin->runAction(original->clone());
    EXPECT_EQ(copy->getTag(), 3);
    frame();
    frame(1.f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
    EXPECT_FLOAT_EQ(twin->getPositionX(), 10);
}
