/*
 * Sends touches, keys and custom events through the EventDispatcher and checks who hears them and
 * in what order. The fixture sets up a running scene, and its touch listeners, tied to a node or
 * to a fixed priority, log tag and phase to one shared list. A touch is followed by its id from
 * BEGAN to ENDED or CANCELLED, and the later phases go only to listeners that claimed it by
 * returning true from onTouchBegan. A test that needs a second BEGAN to be heard therefore uses a
 * fresh id or ends the first touch.
 */
#include <gtest/gtest.h>

#include "BaseFixture.h"
#include "engine/base/EventDispatcher.h"
#include "engine/ui/Widget.h"

using namespace engine;
using enginetest::EngineTest;
using Code = EventTouch::EventCode;
using Names = std::vector<std::string>;

namespace {

class DispatcherTest : public EngineTest {
protected:
    // The frame at the end is needed: runWithScene() only queues the scene, and listeners on nodes
    // stay silent until their scene is running.
    void SetUp() override {
        EngineTest::SetUp();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        frame();
    }
    EventDispatcher* ed = Director::getInstance()->getEventDispatcher();
    Scene* scene = nullptr;
    Names heard;

    // The parent keeps the node alive, so the raw pointer can be used for as long as the node
    // stays attached.
    Node* child(Node* parent, const std::string& name, int z = 0) {
        Node* n = Node::create();
        n->setName(name);
        parent->addChild(n, z);
        return n;
    }
    // A touch listener that logs "<tag>:<phase>" and claims the touch when told to.
    EventListenerTouchOneByOne* touchListener(const std::string& tag, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // The tag is captured by copy because the parameter is a reference that may be gone by the
        // time a touch arrives; the log is reached through the fixture.
        l->onTouchBegan = [this, tag, claim](Touch*, Event*) {
            heard.push_back(tag + ":began");
            return claim;
        };
        l->onTouchMoved = [this, tag](Touch*, Event*) { heard.push_back(tag + ":moved"); };
        l->onTouchEnded = [this, tag](Touch*, Event*) { heard.push_back(tag + ":ended"); };
        l->onTouchCancelled = [this, tag](Touch*, Event*) { heard.push_back(tag + ":cancelled"); };
        return l;
    }
    void onNode(Node* n, const std::string& tag, bool claim = false, bool swallow = false) {
        ed->addEventListenerWithSceneGraphPriority(touchListener(tag, claim, swallow), n);
    }
    void fixed(int priority, const std::string& tag, bool claim = false, bool swallow = false) {
        ed->addEventListenerWithFixedPriority(touchListener(tag, claim, swallow), priority);
    }
    // Takes the list by value so that it can be changed and returned: {"b", "a"} becomes
    // {"b:began", "a:began"}.
    static Names began(Names tags) {
        for (auto& t : tags) t += ":began";
        return tags;
    }
    // The position hardly matters, as listeners from touchListener() do no hit test; most tests
    // vary only the phase and the id.
    void touch(Code phase, int id = 1, float x = 10, float y = 10) {
        ed->dispatchTouches(phase, {{id, x, y}});
    }
};

}  // namespace

// Negative fixed priorities come first in rising order, then the scene graph from front to back,
// then the positive ones. Among siblings of equal z the one added later is in front, so B is heard
// before A's whole branch. A0 has z -1 and is drawn under its own parent, so it is heard after A.
// Two listeners on one node keep the order in which they were added.
TEST_F(DispatcherTest, PriorityOrder) {
    Node* a = child(scene, "A");
    Node* b = child(scene, "B");
    Node* c = child(scene, "C", -1);
    Node* a0 = child(a, "A0", -1);
    Node* a1 = child(a, "A1");
    fixed(3, "fixed+3");
    fixed(-1, "fixed-1");
    for (Node* n : {a, b, c, a0, a1}) onNode(n, n->getName());
    onNode(a, "A-second");
    fixed(1, "fixed+1");
    fixed(-5, "fixed-5");
    touch(Code::BEGAN);
    // Drawn: C, (scene), A0, A, A1, B; heard front to back.
    EXPECT_EQ(heard,
              began({"fixed-5", "fixed-1", "B", "A1", "A", "A-second", "A0", "C", "fixed+1", "fixed+3"}));

    heard.clear();
    touch(Code::ENDED);
    c->setGlobalZOrder(1);  // above everything of global z 0
    b->setLocalZOrder(-2);  // now drawn before C
    touch(Code::BEGAN, 2);
    // C comes to the front of the scene graph group by its global z, and B drops behind A's branch
    // by its local z. The fixed listeners keep their places around the group.
    EXPECT_EQ(heard,
              began({"fixed-5", "fixed-1", "C", "A1", "A", "A-second", "A0", "B", "fixed+1", "fixed+3"}));
}

TEST_F(DispatcherTest, SwallowingClaimEndsDelivery) {
    Node* back = child(scene, "back");
    Node* front = child(scene, "front");
    onNode(back, "back", true);
    onNode(front, "front", true, true);
    touch(Code::BEGAN);
    touch(Code::MOVED);
    touch(Code::ENDED);
    // The node added last is in front and is asked first. Its claim swallows the touch, so the
    // other listener does not even get the began call, though it would have claimed too.
    EXPECT_EQ(heard, (Names{"front:began", "front:moved", "front:ended"}));
}

TEST_F(DispatcherTest, NonSwallowingClaimsShareTheTouch) {
    onNode(child(scene, "back"), "back", true);
    onNode(child(scene, "middle"), "middle", false);
    onNode(child(scene, "front"), "front", true);
    touch(Code::BEGAN);
    // All three heard the began call because no claim swallowed it, but the middle listener
    // returned false and so is left out from here on.
    touch(Code::CANCELLED);
    EXPECT_EQ(heard,
              (Names{"front:began", "middle:began", "back:began", "front:cancelled", "back:cancelled"}));
}

TEST_F(DispatcherTest, OnlyRunningVisibleNodesOfTheRunningSceneHear) {
    Node* parent = child(scene, "parent");
    Node* inner = child(parent, "inner");
    Node* loose = Node::create();  // never added to the scene
    Node* detached = child(scene, "detached");
    onNode(inner, "inner");
    onNode(loose, "loose");
    onNode(detached, "detached");
    // This extra reference keeps the node alive between leaving its parent and being added again,
    // when the scene takes its own.
    detached->retain();
    detached->removeFromParentAndCleanup(false);  // exit without cleanup: its listener is paused
    // Hiding the parent silences the inner node as well, though that node's own visible flag is
    // not changed.
    parent->setVisible(false);
    touch(Code::BEGAN);
    EXPECT_TRUE(heard.empty());
    touch(Code::ENDED);

    parent->setVisible(true);
    scene->addChild(detached);  // enter resumes it
    detached->release();
    touch(Code::BEGAN, 2);
    // The detached node comes back as the last child with equal z, so it is in front and hears
    // first.
    EXPECT_EQ(heard, (Names{"detached:began", "inner:began"}));

    heard.clear();
    detached->removeFromParent();  // cleanup removes the listener for good
    touch(Code::BEGAN, 3);
    EXPECT_EQ(heard, (Names{"inner:began"}));
}

TEST_F(DispatcherTest, AnyListenerMayStopTheEvent) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch*, Event* e) {
        heard.push_back("stopper");
        e->stopPropagation();
        // Nothing is claimed here, so it is the stop alone that keeps the node and the later fixed
        // listener from hearing the touch.
        return false;
    };
    ed->addEventListenerWithFixedPriority(stopper, -1);
    onNode(child(scene, "node"), "node");
    fixed(1, "after");
    touch(Code::BEGAN);
    EXPECT_EQ(heard, (Names{"stopper"}));
}

TEST_F(DispatcherTest, ListenersChangedDuringDispatch) {
    EventListenerTouchOneByOne* victim = touchListener("victim", false, false);
    auto* remover = EventListenerTouchOneByOne::create();
    // Runs at priority 1, ahead of the victim at 2, so the victim is removed while it still waits
    // for its turn in the same event.
    remover->onTouchBegan = [&](Touch*, Event*) {
        heard.push_back("remover");
        ed->removeEventListener(remover);  // itself
        ed->removeEventListener(victim);   // one not yet called
        fixed(5, "added");                 // waits for the next event
        return false;
    };
    ed->addEventListenerWithFixedPriority(remover, 1);
    ed->addEventListenerWithFixedPriority(victim, 2);
    touch(Code::BEGAN);
    EXPECT_EQ(heard, (Names{"remover"}));
    touch(Code::BEGAN, 2);
    EXPECT_EQ(heard, (Names{"remover", "added:began"}));
    EXPECT_FALSE(victim->isRegistered());
}

TEST_F(DispatcherTest, ReAddedDuringDispatchHearsOnce) {
    EventListenerTouchOneByOne* l = touchListener("l", false, false);
    auto* juggler = EventListenerTouchOneByOne::create();
    juggler->onTouchBegan = [&](Touch*, Event*) {
        ed->removeEventListener(l);
        // Priority 3 lies behind the juggler's 1, so the new place is still ahead in this event.
        // Only the rule that additions wait keeps the listener silent now.
        ed->addEventListenerWithFixedPriority(l, 3);
        return false;
    };
    ed->addEventListenerWithFixedPriority(juggler, 1);
    ed->addEventListenerWithFixedPriority(l, 2);
    touch(Code::BEGAN);
    EXPECT_EQ(heard, (Names{}));  // re-added listeners wait for the next event
    // Left in place, the juggler would remove and re-add the other listener on this touch too, and
    // it would not be heard.
    ed->removeEventListener(juggler);
    touch(Code::BEGAN, 2);
    EXPECT_EQ(heard, (Names{"l:began"}));
}

TEST_F(DispatcherTest, RemovingTheClaimingNodeMidTouch) {
    Node* n = child(scene, "n");
    onNode(n, "n", true, true);
    touch(Code::BEGAN);
    // The removal also cleans up the node's listener, so nobody is left to hear the moved and
    // ended calls. The ENDED must still take the touch off the active list, which the count below
    // checks.
    n->removeFromParent();
    touch(Code::MOVED);
    touch(Code::ENDED);
    EXPECT_EQ(heard, (Names{"n:began"}));
    EXPECT_EQ(ed->getActiveTouchCount(), 0u);
}

TEST_F(DispatcherTest, TouchIdsThatNeverBeganOrAlreadyEndedAreIgnored) {
    // This listener claims the touch, so a repeated began or ended call would show up in the log.
    fixed(1, "l", true);
    touch(Code::MOVED, 7);
    touch(Code::ENDED, 7);
    EXPECT_TRUE(heard.empty());
    touch(Code::BEGAN, 7);
    touch(Code::BEGAN, 7);  // already down
    touch(Code::ENDED, 7);
    touch(Code::ENDED, 7);  // already ended
    touch(Code::CANCELLED, 7);
    EXPECT_EQ(heard, (Names{"l:began", "l:ended"}));
}

TEST_F(DispatcherTest, OneEventCarriesAllItsTouches) {
    std::vector<size_t> sizes;
    std::vector<Vec2> starts, previous, locations;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event* e) {
        sizes.push_back(static_cast<EventTouch*>(e)->getTouches().size());
        return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) {
        starts.push_back(t->getStartLocation());
        previous.push_back(t->getPreviousLocation());
        locations.push_back(t->getLocation());
    };
    ed->addEventListenerWithFixedPriority(l, 1);
    ed->dispatchTouches(Code::BEGAN, {{1, 10, 20}, {2, 30, 40}});
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 2}));  // each touch, same event
    ed->dispatchTouches(Code::MOVED, {{1, 11, 21}});
    // Id 3 never began, so it is dropped while id 1 in the same event still moves. For id 1 the
    // start stays (10, 20), the previous location is now (11, 21) and the current one (12, 22).
    ed->dispatchTouches(Code::MOVED, {{1, 12, 22}, {3, 0, 0}});
    EXPECT_EQ(starts, (std::vector<Vec2>{{10, 20}, {10, 20}}));
    EXPECT_EQ(previous, (std::vector<Vec2>{{10, 20}, {11, 21}}));
    EXPECT_EQ(locations, (std::vector<Vec2>{{11, 21}, {12, 22}}));
    // Ids 1 and 2 are still down, as neither was ended; the stray id 3 is not counted.
    EXPECT_EQ(ed->getActiveTouchCount(), 2u);
}

TEST_F(DispatcherTest, KeyboardListeners) {
    std::vector<std::pair<int, bool>> keys;
    auto* l = EventListenerKeyboard::create();
    l->onKeyPressed = [&](EventKeyboard::KeyCode k, Event*) { keys.emplace_back(static_cast<int>(k), true); };
    l->onKeyReleased = [&](EventKeyboard::KeyCode k, Event*) {
        keys.emplace_back(static_cast<int>(k), false);
    };
    ed->addEventListenerWithFixedPriority(l, 1);
    ed->dispatchKey(EventKeyboard::KeyCode::KEY_BACK, true);
    ed->dispatchKey(EventKeyboard::KeyCode::KEY_BACK, false);
    // The test relies on KEY_BACK having the number 6, so renumbering the key codes breaks it.
    EXPECT_EQ(keys, (std::vector<std::pair<int, bool>>{{6, true}, {6, false}}));
}

TEST_F(DispatcherTest, CustomEventsByName) {
    int payload = 5;
    std::vector<void*> got;
    ed->addCustomEventListener("alpha", [&](EventCustom* e) { got.push_back(e->getUserData()); });
    ed->addCustomEventListener("beta", [&](EventCustom*) { got.push_back(nullptr); });
    ed->dispatchCustomEvent("alpha", &payload);
    // The listener gets the very pointer that was passed in, and no null from the listener of the
    // other name.
    EXPECT_EQ(got, (std::vector<void*>{&payload}));
    ed->removeCustomEventListeners("alpha");
    ed->dispatchCustomEvent("alpha", &payload);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(ed->hasEventListener("beta"));
}

TEST_F(DispatcherTest, FixedPriorityZeroIsRefused) {
    // Made before the call so that it catches the message: a refusal must be logged as well as
    // leave the listener unregistered.
    LogCapture cap;
    auto* l = touchListener("zero", true, false);
    ed->addEventListenerWithFixedPriority(l, 0);
    EXPECT_FALSE(l->isRegistered());
    EXPECT_TRUE(cap.contains("fixed priority 0"));
}

// The order is kept between events and follows every change of the scene graph made in between,
// though no listener was added or removed.
TEST_F(DispatcherTest, SceneGraphOrderFollowsTheGraphBetweenEvents) {
    Node* left = child(scene, "left");
    Node* right = child(scene, "right");
    Node* a = child(left, "a");
    Node* b = child(right, "b");
    onNode(a, "a");
    onNode(b, "b");
    int id = 0;
    // Each call uses a new id and ends its touch, so no earlier touch is in the way of the next.
    // The log is returned as a copy.
    auto heardNow = [&] {
        heard.clear();
        touch(Code::BEGAN, ++id);
        touch(Code::ENDED, id);
        return heard;
    };
    EXPECT_EQ(heardNow(), began({"b", "a"}));
    // Raising the parent brings its whole branch to the front, so a is heard first though nothing
    // was set on a itself.
    left->setLocalZOrder(5);
    EXPECT_EQ(heardNow(), began({"a", "b"}));
    // Moved to the other branch without cleanup: its listener stays and follows it.
    a->retain();
    a->removeFromParentAndCleanup(false);
    // With z -1 the node is drawn before b, which has z 0, so b is heard first again.
    right->addChild(a, -1);
    a->release();
    EXPECT_EQ(heardNow(), began({"b", "a"}));
    right->setVisible(false);
    EXPECT_EQ(heardNow(), Names{});
    right->setVisible(true);
    // Global z counts before the order in the tree: b now lies under a, although a has the lower
    // local z.
    b->setGlobalZOrder(-1);
    EXPECT_EQ(heardNow(), began({"a", "b"}));

    // Another running scene: only its nodes hear, in their order.
    Scene* next = Scene::create();
    Node* c = child(next, "c");
    Node* d = child(next, "d", -3);
    // The listeners are added in the reverse of the expected order, so the result can come only
    // from how the nodes are drawn.
    onNode(d, "d");
    onNode(c, "c");
    // The frame below carries out the switch and destroys the old scene with its nodes, so
    // pointers to them must not be used after it.
    Director::getInstance()->replaceScene(next);
    frame();
    EXPECT_EQ(heardNow(), began({"c", "d"}));
}

// Touches rank nodes as drawing orders them, a widget's renderers among its children included; one
// added later is ranked from the next event.
TEST_F(DispatcherTest, ProtectedChildrenHearInTheOrderTheyAreDrawn) {
    Widget* w = Widget::create();
    w->setName("w");
    scene->addChild(w);
    Node* back = Node::create();
    Node* front = Node::create();
    w->addProtectedChild(back, -1);
    w->addProtectedChild(front, 1);
    onNode(w, "w");
    onNode(back, "back");
    onNode(front, "front");
    onNode(child(w, "child", 1), "child");
    touch(Code::BEGAN, 1);
    touch(Code::ENDED, 1);
    // Drawn: back, w, front, child (the renderer first among equals).
    EXPECT_EQ(heard, began({"child", "front", "w", "back"}));

    heard.clear();
    Node* late = Node::create();
    // With z 0 the new node is drawn right after the widget itself and under the front one at 1,
    // so it is heard between those two.
    w->addProtectedChild(late, 0);
    onNode(late, "late");
    touch(Code::BEGAN, 2);
    EXPECT_EQ(heard, began({"child", "front", "late", "w", "back"}));
}

TEST_F(DispatcherTest, ManyCustomEventNamesEachReachTheirOwnListeners) {
    std::vector<std::string> got;
    std::vector<std::string> names;
    // Odd numbers give names such as "event.1"; even ones give a run of that many letters, so
    // lengths go from 0 to 98 and no two names are equal.
    for (int i = 0; i < 100; ++i) names.push_back(i % 2 ? "event." + std::to_string(i) : std::string(i, 'n'));
    for (const std::string& name : names)
        ed->addCustomEventListener(
            name, [&got, name](EventCustom* e) { got.push_back(name + "=" + e->getEventName()); });
    for (const std::string& name : names) {
        got.clear();
        ed->dispatchCustomEvent(name);
        // A single entry shows that just one listener ran, and its two halves that the name it was
        // added under is the name the event carries.
        EXPECT_EQ(got, Names{name + "=" + name});
    }
    got.clear();
    // Nobody listens to this name, though "event.1", which it begins with, is registered; a match
    // on the beginning alone would show up in the log.
    ed->dispatchCustomEvent("event.1000");
    ed->removeCustomEventListeners("event.7");
    ed->dispatchCustomEvent("event.7");
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(ed->hasEventListener("event.7"));
    EXPECT_TRUE(ed->hasEventListener("event.9"));
    // A name whose listeners were removed can be used again, and the single entry below shows that
    // the old listener did not come back.
    ed->addCustomEventListener("event.7", [&got](EventCustom*) { got.push_back("again"); });
    ed->dispatchCustomEvent("event.7");
    EXPECT_EQ(got, Names{"again"});
}
