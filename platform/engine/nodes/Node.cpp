#include "engine/nodes/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Director.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/base/Touch.h"
#include "engine/nodes/Scene.h"

namespace engine {

namespace {
const char* const kUpdateKey = "__update";
}

Node::Node() = default;

Node* Node::create() {
    return initialized(new Node);
}

Node::~Node() {
    Director* d = Director::getInstance();
    d->getActionManager()->removeAllActionsFromTarget(this);
    d->getScheduler()->unscheduleAllForTarget(this);
    d->getEventDispatcher()->removeEventListenersForTarget(this);
    for (Node* child : _children) {
        child->_parent = nullptr;
        child->release();
    }
    if (_userObject) _userObject->release();
}

std::string Node::getDescription() const {
    return "<Node | Tag = " + std::to_string(_tag) + ">";
}

uint64_t Node::nextOrderOfArrival() {
    static uint64_t next = 0;
    return ++next;
}

// --- children -------------------------------------------------------------------------------------------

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
    if (&name != &child->_name) child->setName(name);
    insertChild(child, localZOrder);
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::insertChild(Node* child, int z) {
    child->retain();
    child->_localZOrder = z;
    child->_orderOfArrival = nextOrderOfArrival();
    _children.push_back(child);
    _reorderDirty = true;
    child->setParent(this);
    EventDispatcher::sceneGraphChanged();
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) detachChild(child, static_cast<size_t>(it - _children.begin()), cleanup);
}

void Node::detachChild(Node* child, size_t, bool cleanup) {
    if (child->_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit callbacks may have changed the children: look the child up again.
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;
    _children.erase(it);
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
    if (z == _localZOrder) return;
    if (_parent)
        _parent->reorderChild(this, z);
    else
        _localZOrder = z;
}

void Node::sortAllChildren() const {
    if (!_reorderDirty) return;
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        return a->_localZOrder != b->_localZOrder ? a->_localZOrder < b->_localZOrder
                                                  : a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderDirty = false;
}

const std::vector<Node*>& Node::getChildren() const {
    sortAllChildren();
    return _children;
}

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

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->_parent) n = n->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- geometry ---------------------------------------------------------------------------------------------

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
    t.b = -sn * _scaleX;
    t.c = sn * _scaleY;
    t.d = cs * _scaleY;
    const Vec2 anchor = getAnchorPointInPoints();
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
    if (object) object->retain();
    if (_userObject) _userObject->release();
    _userObject = object;
}

// --- lifecycle --------------------------------------------------------------------------------------------

std::vector<RefPtr<Node>> Node::retained(const std::vector<Node*>& nodes) {
    return std::vector<RefPtr<Node>>(nodes.begin(), nodes.end());
}

// Each walk goes over the children as they were when it started, each one held: a callback may remove
// (and so free) a sibling. A child removed during the walk is skipped when its turn comes.
void Node::onEnter() {
    _running = true;
    resume();
    for (const RefPtr<Node>& child : retained(getChildren())) {
        if (child->_parent == this && !child->_running) child->onEnter();
    }
}

void Node::onEnterTransitionDidFinish() {
    for (const RefPtr<Node>& child : retained(getChildren())) {
        if (child->_parent == this) child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart() {
    for (const RefPtr<Node>& child : retained(getChildren())) {
        if (child->_parent == this) child->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    pause();
    _running = false;
    for (const RefPtr<Node>& child : retained(getChildren())) {
        if (child->_parent == this && child->_running) child->onExit();
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    getEventDispatcher()->removeEventListenersForTarget(this);
    for (const RefPtr<Node>& child : retained(getChildren())) {
        if (child->_parent == this) child->cleanup();
    }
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

// --- actions and callbacks --------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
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

// --- drawing order ----------------------------------------------------------------------------------------

void Node::visit() {
    if (!_visible) return;
    for (Node* child : getChildren()) child->visit();
}

DrawState Node::drawStateUnder(const DrawState& parent) const {
    DrawState s;
    s.transform = parent.transform.concat(getNodeToParentTransform());
    s.color = Color3B{uint8_t(parent.color.r * _color.r / 255), uint8_t(parent.color.g * _color.g / 255),
                      uint8_t(parent.color.b * _color.b / 255)};
    s.opacity = uint8_t(parent.opacity * _opacity / 255);
    return s;
}

void Node::visitDraw(Renderer& renderer, const DrawState& parent) {
    if (!_visible) return;
    const DrawState state = drawStateUnder(parent);
    if (state.opacity == 0) return;
    drawInOrder(renderer, state, getChildren(), nullptr);
}

void Node::drawInOrder(Renderer& renderer, const DrawState& state, const std::vector<Node*>& children,
                       const std::vector<Node*>* more) {
    // Copies: a draw hook may not change the tree, but a copy keeps a mistake from crashing the walk.
    const std::vector<Node*> a = children;
    std::vector<Node*> b = more ? *more : std::vector<Node*>();
    std::stable_sort(b.begin(), b.end(), [](const Node* x, const Node* y) { return x->_localZOrder < y->_localZOrder; });
    size_t i = 0, j = 0;
    bool selfDrawn = false;
    while (i < a.size() || j < b.size()) {
        // The extra list (a widget's own renderers) goes first among equals.
        const bool takeB = j < b.size() && (i >= a.size() || b[j]->_localZOrder <= a[i]->_localZOrder);
        Node* next = takeB ? b[j++] : a[i++];
        if (!selfDrawn && next->_localZOrder >= 0) {
            draw(renderer, state);
            selfDrawn = true;
        }
        next->visitDraw(renderer, state);
    }
    if (!selfDrawn) draw(renderer, state);
}

void Node::visitInDrawOrder(const std::function<void(Node*)>& fn) {
    if (!_visible) return;
    const std::vector<Node*> children = getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->_localZOrder < 0; ++i) children[i]->visitInDrawOrder(fn);
    fn(this);
    for (; i < children.size(); ++i) children[i]->visitInDrawOrder(fn);
}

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
