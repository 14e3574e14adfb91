/*
 * Keeps a retained tree of nodes and walks it for lifecycle calls, per-frame layout and drawing.
 * Adding or removing a child changes the child list, drives the enter or exit calls where the tree
 * is running, and tells the event dispatcher that the scene graph changed. Sorting is put off
 * through _reorderDirty until getChildren is asked for. visit and visitDraw both hand a visitor to
 * walkInDrawOrder, so layout and drawing follow the same order. Destruction, lifecycle calls and
 * drawing each use a thread-local stack in place of recursion.
 */
#include "engine/nodes/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/assets/GLProgram.h"
#include "engine/base/Director.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Scene.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// scheduleUpdate and unscheduleUpdate meet only through this key, so unschedule("__update") on a
// node stops its update calls too.
const char* const kUpdateKey = "__update";

// Children that destruction lets go of, released by the outermost destructor only: freeing a deep tree
// from its top would otherwise recurse as deep as the tree.
struct Orphans {
    // Each pointer still carries the reference its parent's _children held; whoever pops it must
    // release it.
    std::vector<Node*> nodes;
    // True while an outermost destructor drains the list; destructors that run meanwhile only add
    // to it.
    bool releasing = false;
};

Orphans& orphans() {
    thread_local Orphans o;
    return o;
}

// The tree-wide lifecycle calls run on an explicit stack, so depth costs no native stack. When the walk
// calls a node, that node's base call hands its children back to the walk instead of calling them; a
// call from anywhere else (a hook adding a running child) walks its subtree above the current walk.
struct LifecycleWalk {
    struct Entry {
        RefPtr<Node> child;
        Node* parent;  // null: the entry stands for the end of the child's subtree
    };
    std::vector<Entry> pending;
    // Set just before the walk calls a node and cleared by that node's walkChildren, which is how
    // a base call tells that it came from the walk.
    Node* called[Node::kLifecycleCalls] = {};  // the node a walk is calling now, per kind of call
};

LifecycleWalk& lifecycleWalk() {
    thread_local LifecycleWalk w;
    return w;
}

}  // namespace

Node::Node() = default;

Node* Node::create() {
    return initialized(new Node);
}

// With children B and C, and D under B, the list holds C, B. B is popped and freed, its destructor
// pushes D, and D goes before C.
Node::~Node() {
    // The scheduler, action manager and dispatcher refer to the node by pointer, so it is taken
    // out of all three before its memory goes. This needs a usable director whenever a node dies.
    Director* d = Director::getInstance();
    d->getActionManager()->removeAllActionsFromTarget(this);
    d->getScheduler()->unscheduleAllForTarget(this);
    d->getEventDispatcher()->removeEventListenersForTarget(this);
    Orphans& o = orphans();
    // Reversed, so that they go first to last and each subtree before the next sibling.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        (*it)->_parent = nullptr;
        o.nodes.push_back(*it);
    }
    // The references have moved to the orphan list, so clearing the vector must not release
    // anything.
    _children.clear();
    if (!o.releasing) {
        o.releasing = true;
        while (!o.nodes.empty()) {
            Node* child = o.nodes.back();
            // Popped before the release, because the child's destructor may push its own children
            // onto this vector.
            o.nodes.pop_back();
            child->release();
        }
        o.releasing = false;
    }
    // In a nested destructor this runs while the node's children still wait in the orphan list, so
    // a user object can go before them.
    if (_userObject) _userObject->release();
    if (_glProgram) _glProgram->release();
}

std::string Node::getDescription() const {
    return "<Node | Tag = " + std::to_string(_tag) + ">";
}

// Counts from 1, so 0 stays the value of a node that has not been inserted yet. The numbers only
// need to grow; gaps do no harm.
uint64_t Node::nextOrderOfArrival() {
    static uint64_t next = 0;
    return ++next;
}

// Passes the child's own _name by reference, which the last overload recognises by its address and
// so leaves the name alone.
void Node::addChild(Node* child) {
    if (child) addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    if (!child->_parent) child->setTag(tag);  // a refused child keeps its tag
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    if (child->_parent) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    // A loop in the parent chain would make every walk up (transforms, hit tests) endless.
    for (const Node* p = this; p; p = p->_parent) {
        if (p == child) {
            log("Node::addChild: the child is the node itself or one of its ancestors");
            return;
        }
    }
    // Compares addresses, not text: the shorter overloads pass child->_name itself, and then the
    // virtual setName is not called.
    if (&name != &child->_name) child->setName(name);
    insertChild(child, localZOrder);
    // Runs after the insertion, so the child's enter hooks already see their parent. Under a node
    // that is not running the child waits for this node's own onEnter.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// Takes the reference that detachChild, removeAllChildrenWithCleanup or the destructor later gives
// up. The child goes to the end of the vector whatever its z; the dirty flag makes the next
// getChildren put it in place.
void Node::insertChild(Node* child, int z) {
    child->retain();
    child->_localZOrder = z;
    child->_orderOfArrival = nextOrderOfArrival();
    _children.push_back(child);
    _reorderDirty = true;
    child->setParent(this);
    EventDispatcher::sceneGraphChanged();
}

// A node that is not a direct child is ignored, with no callbacks run.
void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) detachChild(child, static_cast<size_t>(it - _children.begin()), cleanup);
}

// The exit and cleanup hooks run while the child is still attached, so they can reach the parent
// and siblings; the list is changed only afterwards.
void Node::detachChild(Node* child, size_t, bool cleanup) {
    if (child->_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit callbacks may have changed the children: look the child up again.
    auto it = std::find(_children.begin(), _children.end(), child);
    // A callback has already removed the child and given up the list's reference, so a second
    // release here would be one too many.
    if (it == _children.end()) return;
    _children.erase(it);
    // The parent link is cleared before the release, which may free the child.
    child->setParent(nullptr);
    EventDispatcher::sceneGraphChanged();
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    // Emptying the list first means a hook that calls removeChild on a sibling finds nothing, so
    // each reference is released once. Children that a hook adds go into the fresh list and stay.
    children.swap(_children);
    if (!children.empty()) EventDispatcher::sceneGraphChanged();
    for (Node* child : children) {
        if (child->_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
        child->release();
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    child->_localZOrder = localZOrder;
    // A fresh number even for an unchanged z moves the child behind its equals: with A, B, C all
    // at 0, reorderChild(A, 0) gives B, C, A.
    child->_orderOfArrival = nextOrderOfArrival();
    _reorderDirty = true;
    EventDispatcher::sceneGraphChanged();
}

void Node::setGlobalZOrder(float z) {
    if (z == _globalZOrder) return;
    _globalZOrder = z;
    EventDispatcher::sceneGraphChanged();
}

void Node::setLocalZOrder(int z) {
    // An unchanged z returns before reorderChild, so the node keeps its place among equals.
    if (z == _localZOrder) return;
    if (_parent)
        _parent->reorderChild(this, z);
    else
        _localZOrder = z;
}

void Node::sortAllChildren() const {
    if (!_reorderDirty) return;
    // std::sort does not keep equal elements in order, so the arrival number breaks ties and makes
    // the result repeatable.
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        return a->_localZOrder != b->_localZOrder ? a->_localZOrder < b->_localZOrder
                                                  : a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderDirty = false;
}

// Returns the live vector, not a copy: adding or removing a child while iterating over it
// invalidates the iteration. Callers that run callbacks need their own held copy.
const std::vector<Node*>& Node::getChildren() const {
    sortAllChildren();
    return _children;
}

// Looks at direct children only; when several share the tag, the first in z-order wins.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : getChildren()) {
        if (child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : getChildren()) {
        if (child->_name == name) return child;
    }
    return nullptr;
}

// Climbs to the root of the tree; the cast gives null when that root is not a Scene, as in a
// detached subtree.
Scene* Node::getScene() const {
    const Node* n = this;
    while (n->_parent) n = n->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setPosition(const Vec2& position) {
    _position = position;
}
void Node::setAnchorPoint(const Vec2& anchor) {
    _anchorPoint = anchor;
}
void Node::setContentSize(const Size& size) {
    _contentSize = size;
}
void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    _ignoreAnchorPointForPosition = ignore;
}
void Node::setScale(float scale) {
    setScale(scale, scale);
}
void Node::setScale(float scaleX, float scaleY) {
    _scaleX = scaleX;
    _scaleY = scaleY;
}
void Node::setScaleX(float scaleX) {
    setScale(scaleX, _scaleY);
}
void Node::setScaleY(float scaleY) {
    setScale(_scaleX, scaleY);
}
void Node::setRotation(float degrees) {
    _rotation = degrees;
}

Vec2 Node::getAnchorPointInPoints() const {
    return Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height);
}

AffineTransform Node::getNodeToParentTransform() const {
    const float radians = _rotation * std::numbers::pi_v<float> / 180.f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    AffineTransform t;
    // Scale, then turn clockwise, about the anchor point.
    t.a = cs * _scaleX;
    // With y up, 90 degrees sends (1, 0) to (0, -1), which is a clockwise turn.
    t.b = -sn * _scaleX;
    t.c = sn * _scaleY;
    t.d = cs * _scaleY;
    const Vec2 anchor = getAnchorPointInPoints();
    // The translation puts the anchor point on origin. For a 100 x 50 node, unscaled and unturned,
    // with a middle anchor at position (10, 20), the anchor is (50, 25) and the translation (-40,
    // -5). When the anchor is ignored, origin becomes (60, 45) and the translation (10, 20).
    const Vec2 origin = _ignoreAnchorPointForPosition ? _position + anchor : _position;
    t.tx = origin.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = origin.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor goes on the outer side, so a point passes through the nearest parent first and
    // the root last.
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform().concat(t);
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}
// For a 100 x 50 node with a middle anchor, the world point at its centre gives (0, 0) here and
// (50, 25) from convertToNodeSpace.
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}
Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect(0, 0, _contentSize.width, _contentSize.height));
}

void Node::setUserObject(Ref* object) {
    if (object == _userObject) return;
    // The new object is retained before the old one is released, since the old one may hold the
    // last other reference to it.
    if (object) object->retain();
    if (_userObject) _userObject->release();
    _userObject = object;
}

void Node::setGLProgram(GLProgram* program) {
    if (program == _glProgram) return;
    if (program) program->retain();
    if (_glProgram) _glProgram->release();
    _glProgram = program;
}

std::vector<RefPtr<Node>> Node::retained(const std::vector<Node*>& nodes) {
    return std::vector<RefPtr<Node>>(nodes.begin(), nodes.end());
}

// Each walk goes over the children as they were when their parent was called, each one held: a callback
// may remove (and so free) a sibling. A child removed meanwhile is skipped when its turn comes.
void Node::walkChildren(LifecycleCall call, bool (*wanted)(const Node*), void (Node::*method)()) {
    LifecycleWalk& w = lifecycleWalk();
    // True when this is the base call of the node the walk is calling right now. Then the children
    // are only queued, and the loop further out calls them.
    const bool calledByWalk = w.called[call] == this;
    // Cleared so that another call of the same kind made on this node before its hook returns
    // starts a walk of its own.
    if (calledByWalk) w.called[call] = nullptr;
    const size_t base = w.pending.size();
    // Pushed beneath the children, so it is popped once their subtrees are done. With B and C
    // under A and D under B, the calls go A, B, D, C, and the end of B comes between D and C.
    if (calledByWalk) w.pending.push_back({RefPtr<Node>(this), nullptr});
    // Reversed: the walk takes them from the back.
    const std::vector<Node*>& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        w.pending.push_back({RefPtr<Node>(*it), this});
    if (calledByWalk) return;
    // Stops at the entries that were there on arrival; those belong to a walk further out.
    while (w.pending.size() > base) {
        LifecycleWalk::Entry e = std::move(w.pending.back());
        w.pending.pop_back();
        // The entry moved out of the vector keeps the child alive through the call, even if the
        // call removes it from its parent.
        Node* child = e.child.get();
        if (e.parent == nullptr) {
            child->onChildrenWalked(call);
            continue;
        }
        // Also skips a child that a sibling's hook took out and put back: the new addChild has
        // already entered it, so notRunning turns it down.
        if (child->_parent != e.parent || !wanted(child)) continue;
        // The old value is kept because this walk may itself run inside a hook of the same kind,
        // whose caller still relies on the slot.
        Node* const outer = std::exchange(w.called[call], child);
        (child->*method)();
        // Also clears the mark left by an override that did not call its base.
        w.called[call] = outer;
    }
    // Reports the end for the node that started the walk; nodes further down are told through
    // their end entries.
    onChildrenWalked(call);
}

namespace {
bool always(const Node*) {
    return true;
}
bool running(const Node* n) {
    return n->isRunning();
}
bool notRunning(const Node* n) {
    return !n->isRunning();
}
}  // namespace

void Node::onEnter() {
    // Set before the children are walked, so that a child added by a hook from here on enters at
    // once, and new callbacks and actions start unpaused.
    _running = true;
    resume();
    walkChildren(kEnterCall, notRunning, &Node::onEnter);
}

void Node::onEnterTransitionDidFinish() {
    walkChildren(kEnterDoneCall, always, &Node::onEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    walkChildren(kExitStartCall, always, &Node::onExitTransitionDidStart);
}

// Mirrors onEnter from the top down: the node is paused and marked as stopped before its children
// hear of it. Children that are not running are left out.
void Node::onExit() {
    pause();
    _running = false;
    walkChildren(kExitCall, running, &Node::onExit);
}

// Reaches children whether they run or not, so a subtree that has already left the scene, or was
// not entered, is still cleaned.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    getEventDispatcher()->removeEventListenersForTarget(this);
    walkChildren(kCleanupCall, always, &Node::cleanup);
}

void Node::pause() {
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
    getEventDispatcher()->pauseEventListenersForTarget(this);
}

void Node::resume() {
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
    getEventDispatcher()->resumeEventListenersForTarget(this);
}

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    // The last argument starts the action paused when the node is not running; resume, called by
    // onEnter, sets it going.
    getActionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    getActionManager()->removeAllActionsFromTarget(this);
}
void Node::stopAction(Action* action) {
    getActionManager()->removeAction(action);
}
void Node::stopActionByTag(int tag) {
    getActionManager()->removeActionByTag(tag, this);
}
void Node::stopAllActionsByTag(int tag) {
    getActionManager()->removeAllActionsByTag(tag, this);
}
Action* Node::getActionByTag(int tag) const {
    return getActionManager()->getActionByTag(tag, this);
}
size_t Node::getNumberOfRunningActions() const {
    return getActionManager()->getNumberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdate() {
    // The lambda holds a bare this, which is sound only because the destructor unschedules
    // everything for the node.
    getScheduler()->schedule([this](float dt) { update(dt); }, this, 0.f, !_running, kUpdateKey);
}

void Node::unscheduleUpdate() {
    unschedule(kUpdateKey);
}

void Node::schedule(SchedulerFunc callback, const std::string& key) {
    schedule(std::move(callback), 0.f, key);
}

void Node::schedule(SchedulerFunc callback, float interval, const std::string& key) {
    getScheduler()->schedule(std::move(callback), this, interval, !_running, key);
}

void Node::schedule(SchedulerFunc callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    getScheduler()->schedule(std::move(callback), this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(SchedulerFunc callback, float delay, const std::string& key) {
    // A repeat count of 0 means a single call, made after the delay.
    schedule(std::move(callback), 0.f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    getScheduler()->unschedule(key, this);
}
bool Node::isScheduled(const std::string& key) const {
    return getScheduler()->isScheduled(key, const_cast<Node*>(this));
}
void Node::unscheduleAllCallbacks() {
    getScheduler()->unscheduleAllForTarget(this);
}

void Node::visit() {
    class Visiting final : public DrawOrderVisitor {
    public:
        bool enter(Node* node) override {
            // Visibility is read after onVisit, so a node that shows itself there has its subtree
            // walked in the same frame. A hidden node gets its own onVisit, but its children do
            // not.
            node->onVisit();
            return node->_visible;
        }
        void visit(Node*) override {}
    } visiting;
    walkInDrawOrder(visiting);
}

DrawState Node::drawStateUnder(const DrawState& parent) const {
    DrawState s;
    s.transform = parent.transform.concat(getNodeToParentTransform());
    // Integer products scaled back by 255 and rounded down: 255 leaves a value as it is, while 128
    // under 128 gives 64. The program is left null here; visitDraw fills it in.
    s.color = Color3B{uint8_t(parent.color.r * _color.r / 255), uint8_t(parent.color.g * _color.g / 255),
                      uint8_t(parent.color.b * _color.b / 255)};
    s.opacity = uint8_t(parent.opacity * _opacity / 255);
    return s;
}

const std::vector<Node*>& Node::getProtectedChildren() const {
    static const std::vector<Node*> none;
    return none;
}

namespace {

// The walk's stack, kept per thread and reused so that a steady frame allocates nothing. A walk started
// from inside another (a draw hook drawing elsewhere) works above the outer one's part; entries are
// reached by index, since the vectors may grow meanwhile.
struct WalkStack {
    struct Frame {
        Node* node;
        // The end is not stored: when a frame is on top, its children reach to the end of
        // `pending`, as deeper frames have cut theirs off.
        size_t begin;  // its children, merged, in `pending`
        size_t next;
        // Whether the node's own place in the order has been passed.
        bool selfDone;
    };
    std::vector<Frame> frames;
    std::vector<Node*> pending;
    // Used by visitDraw alone, one state for each entered node that has not been left yet.
    std::vector<DrawState> states;
};

WalkStack& walkStack() {
    thread_local WalkStack stack;
    return stack;
}

}  // namespace

void Node::walkInDrawOrder(DrawOrderVisitor& visitor) {
    if (!visitor.enter(this)) return;
    WalkStack& w = walkStack();
    const size_t base = w.frames.size();
    const size_t pendingBase = w.pending.size();
    // Cuts both stacks back on every way out, including an exception from a hook, so an outer walk
    // finds its part unchanged.
    struct Unwind {
        WalkStack& w;
        size_t frames, pending;
        ~Unwind() {
            w.frames.resize(frames);
            w.pending.resize(pending);
        }
    } unwind{w, base, pendingBase};
    // Copies of the child lists: a hook may not change the tree, but a copy keeps a mistake from
    // crashing the walk.
    auto push = [&w](Node* node) {
        const size_t begin = w.pending.size();
        const std::vector<Node*>& own = node->getProtectedChildren();
        w.pending.insert(w.pending.end(), own.begin(), own.end());
        const std::vector<Node*>& children = node->getChildren();
        w.pending.insert(w.pending.end(), children.begin(), children.end());
        // The children are in order already; a stable insertion sort puts the protected ones (listed
        // first, so first among equals) in their places at little cost.
        if (!own.empty()) {
            // Protected z 0 and -1 followed by children -2 and 0 become -2, -1, protected 0, child
            // 0. The strict comparison keeps equals in their listed order.
            for (size_t i = begin + 1; i < w.pending.size(); ++i) {
                Node* n = w.pending[i];
                size_t j = i;
                for (; j > begin && w.pending[j - 1]->_localZOrder > n->_localZOrder; --j)
                    w.pending[j] = w.pending[j - 1];
                w.pending[j] = n;
            }
        }
        w.frames.push_back({node, begin, begin, false});
    };
    push(this);
    while (w.frames.size() > base) {
        // This reference goes stale when push or a nested walk grows the vector, so nothing reads
        // f after such a call.
        WalkStack::Frame& f = w.frames.back();
        if (f.next < w.pending.size()) {
            Node* next = w.pending[f.next];
            // The first child at 0 or above lets the node itself go first and is looked at again
            // on the next turn. Children at -1, 0 and 2 give -1, the node, 0, 2.
            if (!f.selfDone && next->_localZOrder >= 0) {
                f.selfDone = true;
                visitor.visit(f.node);
                continue;
            }
            // Advanced before push, which may move the frame elsewhere.
            ++f.next;
            if (visitor.enter(next)) push(next);
            continue;
        }
        Node* node = f.node;
        // Reached when no child is at 0 or above, a leaf included: the node comes after all its
        // children.
        if (!f.selfDone) {
            f.selfDone = true;
            visitor.visit(node);
            continue;
        }
        // Dropping this node's children makes the parent's list end at the end of `pending` again,
        // which the test on f.next depends on.
        w.pending.resize(f.begin);
        w.frames.pop_back();
        visitor.leave(node);
    }
}

void Node::visitDraw(Renderer& renderer, const DrawState& parent) {
    class Drawing final : public DrawOrderVisitor {
    public:
        // _base marks where this drawing's states begin, so a drawing started inside a hook takes
        // its own root state and not the outer drawing's last one.
        Drawing(Renderer& renderer, const DrawState& root, std::vector<DrawState>& states)
            : _renderer(renderer), _root(root), _states(states), _base(states.size()) {}
        ~Drawing() { _states.resize(_base); }

        bool enter(Node* node) override {
            if (!node->_visible) return false;
            const DrawState& parent = _states.size() > _base ? _states.back() : _root;
            DrawState state = node->drawStateUnder(parent);
            // Opacity only multiplies downwards, so the whole subtree would be at 0 too. A skipped
            // node gets neither beginDraw nor endDraw.
            if (state.opacity == 0) return false;
            state.program = node->_glProgram;
            // A node without a program takes its parent's only if it is one of the parent's
            // protected children; ordinary children fall back to null.
            if (!state.program && parent.program && node->_parent) {
                const std::vector<Node*>& own = node->_parent->getProtectedChildren();
                if (std::find(own.begin(), own.end(), node) != own.end()) state.program = parent.program;
            }
            // `parent` may point into this vector, so it must not be read after the push.
            _states.push_back(state);
            node->beginDraw(_renderer, state);
            return true;
        }
        // The hooks get copies: one that draws another tree grows the stack under them.
        void visit(Node* node) override {
            const DrawState state = _states.back();
            if (!state.program) {
                node->draw(_renderer, state);
                return;
            }
            // Without program support the node is still drawn, in the plain way, and the program
            // is told which renderer could not run it.
            if (!_renderer.runsPrograms()) {
                state.program->noteCannotRunOn(_renderer.name());
                node->draw(_renderer, state);
                return;
            }
            _renderer.setProgram(
                ProgramState{&state.program->gpu(), state.transform, float(Director::getInstance()->getTotalTime())});
            node->draw(_renderer, state);
            // Reset straight after the node's own draw, so the program does not reach the
            // children, which are drawn next.
            _renderer.setProgram(ProgramState{});
        }
        void leave(Node* node) override {
            const DrawState state = _states.back();
            // Popped before endDraw, so the parent's state is on top again for the next sibling.
            _states.pop_back();
            node->endDraw(_renderer, state);
        }

    private:
        Renderer& _renderer;
        const DrawState& _root;
        std::vector<DrawState>& _states;
        const size_t _base;
    } drawing(renderer, parent, walkStack().states);
    walkInDrawOrder(drawing);
}

// The three services are fetched from the director at each call and not kept in the node.
Scheduler* Node::getScheduler() const {
    return Director::getInstance()->getScheduler();
}
ActionManager* Node::getActionManager() const {
    return Director::getInstance()->getActionManager();
}
EventDispatcher* Node::getEventDispatcher() const {
    return Director::getInstance()->getEventDispatcher();
}

}  // namespace engine
