/*
 * Exercises the scene graph's nodes: child order and lookup, reference-counted ownership,
 * coordinate conversion, running state and the draw-order walk. The tests build small trees, step
 * the director with frame() where nodes must run, and compare the outcome with literal values.
 * Probe nodes write their lifecycle calls into the fixture's journal, so the order of calls and
 * the moment of destruction can be compared as lists of names. A node fresh from create() holds
 * one reference that belongs to the autorelease pool, and frame() drains that pool. Whatever a
 * test uses after a frame therefore needs a parent, a RefPtr or its own retain() to keep it alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "BaseFixture.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Scheduler.h"
#include "engine/nodes/Layer.h"
#include "engine/ui/Widget.h"

using namespace engine;
using enginetest::EngineTest;
using enginetest::Probe;
using Names = std::vector<std::string>;

namespace {

class NodeTest : public EngineTest {
protected:
    Names childNames(const Node* n) {
        Names out;
        for (Node* c : n->getChildren()) out.push_back(c->getName());
        return out;
    }
    // The caller gets no reference of its own: the node lives on the pool's until a parent retains
    // it.
    Node* named(const std::string& name) {
        Node* n = Node::create();
        n->setName(name);
        return n;
    }
    // The tolerance absorbs float rounding from scaling, rotating and inverting transforms; exact
    // comparison would be brittle here.
    void expectNear(Vec2 got, Vec2 want) {
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.y, want.y, 1e-3f);
    }
};

}  // namespace

TEST_F(NodeTest, ChildrenOrderByZThenArrival) {
    RefPtr<Node> root(Node::create());
    root->addChild(named("a"), 1);
    root->addChild(named("b"), 0);
    root->addChild(named("c"), 1);
    root->addChild(named("d"), -1);
    root->addChild(named("e"), 0);
    // Sorted by z, with ties in order of arrival: d at -1, then b and e at 0, then a and c at 1.
    EXPECT_EQ(childNames(root.get()), (Names{"d", "b", "e", "a", "c"}));
    root->getChildByName("b")->setLocalZOrder(1);  // re-ordering puts it last among its new equals
    EXPECT_EQ(childNames(root.get()), (Names{"d", "e", "a", "c", "b"}));
    root->getChildByName("a")->setLocalZOrder(1);  // same z: no change
    EXPECT_EQ(childNames(root.get()), (Names{"d", "e", "a", "c", "b"}));
}

TEST_F(NodeTest, LookupsAndPayload) {
    RefPtr<Node> root(Node::create());
    Node* tagged = Node::create();
    // The type of the third argument picks the overload: an int is stored as a tag, a string as a
    // name.
    root->addChild(tagged, 0, 42);
    Node* byName = Node::create();
    root->addChild(byName, 0, "panel");
    EXPECT_EQ(root->getChildByTag(42), tagged);
    EXPECT_EQ(root->getChildByName("panel"), byName);
    EXPECT_EQ(root->getChildByName("missing"), nullptr);
    EXPECT_EQ(root->getChildByName(""), nullptr);
    EXPECT_EQ(byName->getParent(), root.get());
    int data = 0;
    byName->setUserData(&data);
    EXPECT_EQ(byName->getUserData(), &data);
    Node* obj = Node::create();
    byName->setUserObject(obj);
    // One reference is the pool's, as no frame has run yet, and the other is the one byName took
    // for its user object.
    EXPECT_EQ(obj->getReferenceCount(), 2u);
    byName->setUserObject(nullptr);
    EXPECT_EQ(obj->getReferenceCount(), 1u);
}

TEST_F(NodeTest, ChildrenAreRetainedAndReleased) {
    RefPtr<Node> root(Node::create());
    Probe* p = Probe::create("p", &journal);
    root->addChild(p);
    frame();  // the pool's reference is gone; the parent's remains
    EXPECT_EQ(p->getReferenceCount(), 1u);
    // The parent held the last reference, so this call destroys the probe and p dangles
    // afterwards. Cleanup must be logged before the destructor.
    p->removeFromParent();
    EXPECT_EQ(journal, (Names{"p:cleanup", "p:dtor"}));

    Node* other = Node::create();
    root->addChild(other);
    RefPtr<Node> second(Node::create());
    second->addChild(other);  // already has a parent: refused
    EXPECT_EQ(other->getParent(), root.get());
    EXPECT_EQ(second->getChildrenCount(), 0u);

    // A node never goes below itself or one of its descendants: the parent chain stays a line.
    Node* grandchild = Node::create();
    other->addChild(grandchild);
    root->addChild(root.get());
    // Accepting this would close the loop root, other, grandchild, root.
    grandchild->addChild(root.get());
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(grandchild->getChildrenCount(), 0u);
}

TEST_F(NodeTest, EnterAndExitPropagate) {
    RefPtr<Scene> scene(Scene::create());
    Director::getInstance()->runWithScene(scene.get());
    frame();
    Probe* parent = Probe::create("parent", &journal);
    // The parent is not running yet, so adding the child logs nothing; its enter comes after the
    // parent's, when the parent joins the scene. "late" is added to a running parent and enters at
    // once.
    parent->addChild(Probe::create("child", &journal));
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(parent->getChildByName("child")->isRunning());
    parent->addChild(Probe::create("late", &journal));
    frame();  // only the parents hold the probes now
    EXPECT_EQ(journal, (Names{"parent:enter", "child:enter", "late:enter"}));

    journal.clear();
    // Removal drops the scene's reference, the last one left after the frame, and the parent is
    // still needed below.
    parent->retain();
    // Passing false leaves cleanup out, so the journal holds exits alone and the children stay
    // attached.
    parent->removeFromParentAndCleanup(false);
    EXPECT_EQ(journal, (Names{"parent:exit", "child:exit", "late:exit"}));
    EXPECT_FALSE(parent->getChildByName("child")->isRunning());
    journal.clear();
    parent->removeAllChildren();
    // Each child is cleaned up and destroyed before the next one is touched. No exit is logged,
    // since they already left with the parent.
    EXPECT_EQ(journal, (Names{"child:cleanup", "child:dtor", "late:cleanup", "late:dtor"}));
    parent->release();
}

TEST_F(NodeTest, ConversionsAndBoundingBox) {
    RefPtr<Node> root(Node::create());
    Node* panel = Node::create();
    panel->setContentSize(Size(200, 100));
    panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    panel->setPosition(300, 200);
    panel->setScale(2.f);
    root->addChild(panel);
    Node* button = Node::create();
    button->setContentSize(Size(20, 10));
    button->setPosition(10, 10);  // anchor (0, 0)
    panel->addChild(button);

    // Scaled by 2 the panel measures 400 by 200, and its centre sits at (300, 200), so the lower
    // left corner is (300 - 200, 200 - 100).
    EXPECT_EQ(panel->getBoundingBox(), Rect(100, 100, 400, 200));
    expectNear(panel->convertToWorldSpace(Vec2(0, 0)), Vec2(100, 100));
    // The inverse of the placement: ((300 - 100) / 2, (200 - 100) / 2). The AR variants measure
    // from the anchor instead of the corner, which is why the same point gives (0, 0) below.
    expectNear(panel->convertToNodeSpace(Vec2(300, 200)), Vec2(100, 50));
    expectNear(panel->convertToNodeSpaceAR(Vec2(300, 200)), Vec2(0, 0));
    expectNear(panel->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(300, 200));
    // The button's far corner is (10 + 20, 10 + 10) in the panel, then doubled and shifted by the
    // panel's corner: (160, 140).
    expectNear(button->convertToWorldSpace(Vec2(20, 10)), Vec2(100 + 2 * 30, 100 + 2 * 20));
    // Back through both levels: ((140 - 100) / 2 - 10, (120 - 100) / 2 - 10).
    expectNear(button->convertToNodeSpace(Vec2(140, 120)), Vec2(10, 0));

    // Unequal scales show that scaling happens along the node's own axes before the rotation: 10
    // along local x stays 10 and points down, 10 along local y becomes 30 and points right.
    panel->setScale(1.f, 3.f);
    panel->setRotation(90);  // clockwise about the anchor
    // The node's local +x now points down (-y) in the parent.
    expectNear(panel->convertToWorldSpaceAR(Vec2(10, 0)), Vec2(300, 190));
    expectNear(panel->convertToWorldSpaceAR(Vec2(0, 10)), Vec2(330, 200));
    const Vec2 back = panel->convertToNodeSpaceAR(panel->convertToWorldSpaceAR(Vec2(7, -3)));
    expectNear(back, Vec2(7, -3));
    // The box is axis-aligned in the parent, so the quarter turn swaps the scaled 200 by 300 into
    // 300 by 200.
    const Rect box = panel->getBoundingBox();
    EXPECT_NEAR(box.size.width, 300, 1e-3f);
    EXPECT_NEAR(box.size.height, 200, 1e-3f);
}

TEST_F(NodeTest, SceneAndLayerPlaceTheirOriginAtThePosition) {
    RefPtr<Layer> layer(Layer::create());
    layer->setContentSize(Size(960, 640));
    layer->setPosition(5, 5);
    // The content size plays no part in the placement: the local origin lands on the position
    // itself.
    expectNear(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(5, 5));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    RefPtr<Scene> scene(Scene::create());
    EXPECT_EQ(scene->getScene(), scene.get());
    scene->addChild(layer.get());
    EXPECT_EQ(layer->getScene(), scene.get());
}

TEST_F(NodeTest, CallbacksAndActionsWaitWhileTheNodeIsNotRunning) {
    RefPtr<Scene> scene(Scene::create());
    Director::getInstance()->runWithScene(scene.get());
    frame();
    RefPtr<Node> n(Node::create());
    int ticks = 0;
    // Registered while the node is outside any running scene, so both the callback and the action
    // are held paused rather than dropped.
    n->schedule([&](float) { ++ticks; }, "tick");
    n->runAction(MoveTo::create(1.f, Vec2(100, 0)));
    frame(0.5f);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(n->getPosition(), Vec2::ZERO);

    scene->addChild(n.get());
    frame(0.5f);  // the action's first step shows its start state
    frame(0.5f);
    // The callback ran in both frames, while the action advanced only in the second: 0.5 of 1
    // second puts x at 50.
    EXPECT_EQ(ticks, 2);
    EXPECT_FLOAT_EQ(n->getPositionX(), 50);

    // Without cleanup the schedule and the action survive the removal and merely pause.
    n->removeFromParentAndCleanup(false);
    frame(0.5f);
    EXPECT_EQ(ticks, 2);
    EXPECT_FLOAT_EQ(n->getPositionX(), 50);
    EXPECT_TRUE(n->isScheduled("tick"));

    scene->addChild(n.get());
    // The action resumes with its remaining half second instead of starting over, which takes x
    // from 50 to 100.
    frame(0.5f);
    EXPECT_FLOAT_EQ(n->getPositionX(), 100);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);  // done, removed

    n->removeFromParent();  // cleanup unschedules
    EXPECT_FALSE(n->isScheduled("tick"));
}

namespace {

// Logs the draw-order walk: a node's name at its own place, "/name" when its subtree is done.
class WalkLog final : public Node::DrawOrderVisitor {
public:
    explicit WalkLog(bool skipHidden) : _skipHidden(skipHidden) {}
    // Returning false prunes the node with its whole subtree: neither visit nor leave follows for
    // it.
    bool enter(Node* node) override { return !_skipHidden || node->isVisible(); }
    void visit(Node* node) override { names.push_back(node->getName()); }
    void leave(Node* node) override { names.push_back("/" + node->getName()); }
    Names names;

private:
    bool _skipHidden;
};

}  // namespace

TEST_F(NodeTest, VisitOrderSkipsHiddenSubtrees) {
    RefPtr<Node> root(Node::create());
    root->setName("root");
    Node* back = named("back");
    Node* hidden = named("hidden");
    Node* front = named("front");
    root->addChild(front, 1);
    root->addChild(back, -1);
    root->addChild(hidden, 0);
    hidden->addChild(named("under-hidden"));
    hidden->setVisible(false);
    WalkLog skipping(true);
    root->walkInDrawOrder(skipping);
    // Children with negative z are finished, leave included, before their parent is visited; the
    // others follow it, and the parent's own leave comes last.
    EXPECT_EQ(skipping.names, (Names{"back", "/back", "root", "front", "/front", "/root"}));
    WalkLog all(false);
    root->walkInDrawOrder(all);
    EXPECT_EQ(all.names, (Names{"back", "/back", "root", "hidden", "under-hidden", "/under-hidden", "/hidden",
                                "front", "/front", "/root"}));
}

// A widget's renderers take their places among its children by z-order, before the children of the
// same z, even after one of them changed its z.
TEST_F(NodeTest, DrawOrderWalkMergesProtectedChildrenByZ) {
    RefPtr<Widget> w(Widget::create());
    w->setName("w");
    w->addChild(named("c0"), 0);
    w->addChild(named("c-1"), -1);
    w->addChild(named("c1"), 1);
    Node* r = named("r-1");
    w->addProtectedChild(r, -1);
    w->addProtectedChild(named("r0"), 0);
    w->addProtectedChild(named("r2"), 2);
    auto walk = [&] {
        WalkLog log(true);
        w->walkInDrawOrder(log);
        Names own;
        // Drops the "/name" entries, leaving just the order in which nodes draw.
        for (const std::string& n : log.names)
            if (n[0] != '/') own.push_back(n);
        return own;
    };
    // At z -1 the renderer r-1 precedes the child c-1, then comes the widget itself, then r0
    // before c0 at z 0, c1 and finally r2.
    EXPECT_EQ(walk(), (Names{"r-1", "c-1", "w", "r0", "c0", "c1", "r2"}));
    // The name stays "r-1" although the z is now 1, so it moves to just before c1.
    r->setLocalZOrder(1);
    EXPECT_EQ(walk(), (Names{"c-1", "w", "r0", "c0", "r-1", "c1", "r2"}));
}

// The walk keeps its own stack: a chain far deeper than the native stack could take is walked whole.
TEST_F(NodeTest, DrawOrderWalkTakesDeepTrees) {
    std::vector<Node*> chain{Node::create()};
    chain[0]->retain();
    for (int i = 1; i < 50000; ++i) {
        chain.push_back(Node::create());
        // Alternating z makes the descent pass through both kinds of children, those drawn before
        // their parent and those drawn after it.
        chain[size_t(i) - 1]->addChild(chain.back(), i % 2 ? -1 : 1);
    }
    struct Count final : Node::DrawOrderVisitor {
        // The comma operator counts the call and then yields true, so no subtree is skipped.
        bool enter(Node*) override { return ++entered, true; }
        void visit(Node*) override { ++visited; }
        void leave(Node*) override { ++left; }
        size_t entered = 0, visited = 0, left = 0;
    } count;
    chain[0]->walkInDrawOrder(count);
    EXPECT_EQ(count.entered, chain.size());
    EXPECT_EQ(count.visited, chain.size());
    EXPECT_EQ(count.left, chain.size());
    chain[0]->release();  // freed from the top, without recursion as deep either
}

namespace {

enum class Walk { Enter, EnterDone, ExitStart, Exit, Cleanup };

// Runs `hook` once, at the start of its `when` call: the walk over its siblings is under way then.
class Remover : public Node {
public:
    static Remover* create(Walk when, std::function<void()> hook) {
        auto* r = new Remover;
        r->_when = when;
        r->_hook = std::move(hook);
        return autoreleased(r);
    }
    // This and the overrides below fire the hook before calling the base class, so the hook runs
    // while the parent is still part-way through its children.
    void onEnter() override {
        fire(Walk::Enter);
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        fire(Walk::EnterDone);
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        fire(Walk::ExitStart);
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        fire(Walk::Exit);
        Node::onExit();
    }
    void cleanup() override {
        fire(Walk::Cleanup);
        Node::cleanup();
    }

private:
    void fire(Walk w) {
        // The exchange empties the member before the hook is called, so neither a nested nor a
        // later notification can run it again, when its captured victim would be a dangling
        // pointer. The moved-out function lives until the call ends.
        if (w == _when && _hook) std::exchange(_hook, nullptr)();
    }
    Walk _when = Walk::Enter;
    std::function<void()> _hook;
};

}  // namespace

// A callback that removes a later sibling frees it on the spot (its parent held the last reference):
// the walk must neither touch it nor call it again.
TEST_F(NodeTest, ChildWalksSurviveACallbackThatFreesASibling) {
    const Walk walks[] = {Walk::Enter, Walk::EnterDone, Walk::ExitStart, Walk::Exit, Walk::Cleanup};
    for (bool protectedChildren : {false, true}) {
        for (Walk walk : walks) {
            // Names the failing round: "1 walk 3" is the protected children on Walk::Exit.
            SCOPED_TRACE(std::to_string(protectedChildren) + " walk " +
                         std::to_string(static_cast<int>(walk)));
            // Widgets walk their protected children on enter, exit and cleanup only.
            if (protectedChildren && (walk == Walk::EnterDone || walk == Walk::ExitStart)) continue;
            Director::getInstance()->reset();
            RefPtr<Scene> scene(Scene::create());
            Director::getInstance()->runWithScene(scene.get());
            frame();
            journal.clear();
            Widget* parent = Widget::create();
            Probe* victim = Probe::create("victim", &journal);
            // Captures raw pointers, so the hook adds no reference that would keep the victim
            // alive.
            auto remove = [parent, victim, protectedChildren] {
                if (protectedChildren)
                    parent->removeProtectedChild(victim);
                else
                    victim->removeFromParent();
            };
            if (protectedChildren) {
                // The remover goes in first: at equal z the walk follows arrival, so the victim is
                // still ahead when the hook fires.
                parent->addProtectedChild(Remover::create(walk, remove));
                parent->addProtectedChild(victim);
            } else {
                parent->addChild(Remover::create(walk, remove));
                parent->addChild(victim);
            }
            // Keeps the parent alive through the pool drain below and through its removal from the
            // scene.
            parent->retain();
            frame();  // the pool lets go: only the parent holds the children now
            scene->addChild(parent);
            // The two enter walks have already fired inside addChild; the others need the parent
            // to leave, and only the Cleanup round asks for cleanup.
            if (walk != Walk::Enter && walk != Walk::EnterDone) {
                journal.clear();
                parent->removeFromParentAndCleanup(walk == Walk::Cleanup);
            }
            parent->release();
            const auto dtor = std::find(journal.begin(), journal.end(), "victim:dtor");
            ASSERT_NE(dtor, journal.end()) << ::testing::PrintToString(journal);
            // After the destructor's entry no other may start with "victim:", since that would be
            // a call on a freed node. rfind with position 0 matches at the start of the string
            // only.
            EXPECT_EQ(std::find_if(dtor + 1, journal.end(),
                                   [](const std::string& s) { return s.rfind("victim:", 0) == 0; }),
                      journal.end())
                << ::testing::PrintToString(journal);
        }
    }
}
