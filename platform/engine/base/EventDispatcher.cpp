/*
 * Delivers touch, keyboard and named custom events to registered listeners. Each kind, and each
 * custom name, has a group with a list of its listeners and a sorted order that deliveryOrder()
 * rebuilds when it is stale. dispatchIn() wraps each delivery: it fixes which listeners are old
 * enough to hear the event and counts the nesting. Removal only marks a listener, and the lists
 * are cleaned once no dispatch runs, so a callback may remove listeners, itself included, while
 * the lists are walked. A touch's later phases bypass the sorted order and go to the listeners
 * that claimed it when it began.
 */
#include "engine/base/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/nodes/Scene.h"

namespace engine {

namespace {

// Where a node of the running scene stands in drawing: a higher rank is nearer the front. Hidden
// subtrees are ranked too (in the order they would be drawn); visibility is checked at delivery.
struct DrawRank {
    float globalZ;
    size_t index;
    bool operator>(const DrawRank& o) const {
        // Global z decides first and the walk's index after it: z 1 at index 2 is in front of z 0
        // at index 5.
        return globalZ != o.globalZ ? globalZ > o.globalZ : index > o.index;
    }
};

// Ranks every node of a subtree in the order it is drawn, protected children included.
class Ranking final : public Node::DrawOrderVisitor {
public:
    explicit Ranking(std::unordered_map<const Node*, DrawRank>& ranks) : _ranks(ranks) {}
    bool enter(Node*) override { return true; }
    void visit(Node* node) override {
        // The map's size serves as the counter: the first node visited gets 0, the next 1, so each
        // node has its own index.
        const size_t index = _ranks.size();
        _ranks.emplace(node, DrawRank{node->getGlobalZOrder(), index});
    }

private:
    std::unordered_map<const Node*, DrawRank>& _ranks;
};

// The node and all its ancestors are visible, up to the running scene.
bool shownInRunningScene(const Node* node) {
    // `top` ends as the root of the node's tree; a tree that is detached, or belongs to a covered
    // scene, fails the last comparison even when all of it is visible.
    const Node* top = node;
    for (const Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
        top = n;
    }
    return top == Director::getInstance()->getRunningScene();
}

}  // namespace

uint64_t EventDispatcher::s_sceneGraphVersion = 1;

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    resetTouches();
    auto releaseAll = [](Group& g) {
        for (EventListener* l : g.listeners) {
            l->_registered = false;
            l->_listed = false;
            l->release();
        }
        g.listeners.clear();
    };
    releaseAll(_touch);
    releaseAll(_keyboard);
    for (const auto& g : _custom.all()) releaseAll(g->value);
}

EventDispatcher::Group* EventDispatcher::findGroup(const EventListener* listener) {
    switch (listener->getType()) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            return &_touch;
        case EventListener::Type::KEYBOARD:
            return &_keyboard;
        case EventListener::Type::CUSTOM:
            return _custom.find(listener->getListenerID());
    }
    return nullptr;
}

EventDispatcher::Group& EventDispatcher::groupFor(const EventListener* listener) {
    if (listener->getType() == EventListener::Type::CUSTOM)
        return _custom.findOrAdd(listener->getListenerID());
    return *findGroup(listener);
}

// `_registered` says the listener is to get events, `_listed` that its group holds it with one
// reference; the two differ between a removal during a dispatch and the clean-up after it. If the
// node is not running, the listener starts paused, until resumeEventListenersForTarget().
void EventDispatcher::registerListener(EventListener* listener, Node* node, int fixedPriority) {
    if (listener->_registered) {
        log("EventDispatcher: listener is already registered");
        return;
    }
    listener->_node = node;
    listener->_fixedPriority = fixedPriority;
    listener->_paused = node && !node->isRunning();
    listener->_registered = true;
    // A fresh number on every registration: it breaks ties in buildOrder() and lets deliverable()
    // tell a listener that was added during the event.
    listener->_order = _nextOrder++;
    if (node) _byNode[node].push_back(listener);
    Group& group = groupFor(listener);
    // Set even for a listener that is still listed, as it may come back with another node or
    // priority.
    group.changed = true;
    // One removed during this dispatch is still listed (and retained): it simply comes back.
    if (listener->_listed) return;
    listener->retain();
    listener->_listed = true;
    group.listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (listener && node) registerListener(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener) return;
    // Negative priorities are heard before the scene graph and positive ones after it, so 0 has no
    // place in the order.
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    registerListener(listener, nullptr, fixedPriority);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             std::function<void(EventCustom*)> callback) {
    EventListenerCustom* l = EventListenerCustom::create(eventName, std::move(callback));
    addEventListenerWithFixedPriority(l, 1);
    return l;
}

// Leaves the group's lists alone, so callers may loop over them while calling it. The caller runs
// cleanUpRemoved() afterwards unless a dispatch is under way.
void EventDispatcher::unregister(EventListener* listener) {
    Group* group = findGroup(listener);
    if (!group) return;
    listener->_registered = false;
    if (listener->_node) {
        auto it = _byNode.find(listener->_node);
        if (it != _byNode.end()) {
            std::erase(it->second, listener);
            if (it->second.empty()) _byNode.erase(it);
        }
    }
    // A listener that is added again later gets nothing more of the touches it held, and no claim
    // is left pointing to a listener that has been freed.
    for (auto& [touch, claimants] : _claims) std::erase(claimants, listener);
    if (!group->removed) {
        group->removed = true;
        _withRemoved.push_back(group);
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->_registered) return;
    unregister(listener);
    // While dispatching, the listener stays listed (and alive) until the outermost dispatch ends.
    if (_inDispatch == 0) cleanUpRemoved();
}

// Drops the unregistered listeners of a group. The order stays valid: removing keeps it sorted.
void EventDispatcher::cleanUp(Group& group) {
    // Reset before the releases below, so a removal they set off can queue this group again.
    group.removed = false;
    std::vector<EventListener*> dead;
    std::erase_if(group.listeners, [&](EventListener* l) {
        if (l->_registered) return false;
        l->_listed = false;
        dead.push_back(l);
        return true;
    });
    std::erase_if(group.ordered, [](EventListener* l) { return !l->_registered; });
    // Last: a listener's end may free a node, which removes that node's listeners from here again.
    for (EventListener* l : dead) l->release();
}

void EventDispatcher::cleanUpRemoved() {
    while (!_withRemoved.empty()) {
        Group* group = _withRemoved.back();
        // Popped before the clean-up, which may push more groups or come back into this function.
        _withRemoved.pop_back();
        cleanUp(*group);
    }
}

template <typename Fn>
void EventDispatcher::forEachNodeListener(Node* target, bool recursive, const Fn& fn) {
    if (!target) return;
    if (auto it = _byNode.find(target); it != _byNode.end()) {
        const std::vector<EventListener*> listeners = it->second;  // fn may unregister them
        for (EventListener* l : listeners) {
            if (l->_registered && l->_node == target) fn(l);
        }
    }
    if (recursive) {
        for (Node* child : target->getChildren()) forEachNodeListener(child, true, fn);
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    forEachNodeListener(target, recursive, [this](EventListener* l) { unregister(l); });
    if (_inDispatch == 0) cleanUpRemoved();
}

// Sets a flag that deliverable() reads at each delivery, so the sorted order need not be rebuilt.
// It reaches only the listeners registered by now; a later one takes its state from whether its
// node is running.
void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    forEachNodeListener(target, recursive, [](EventListener* l) { l->_paused = true; });
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    forEachNodeListener(target, recursive, [](EventListener* l) { l->_paused = false; });
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    Group* group = _custom.find(eventName);
    if (!group) return;
    for (EventListener* l : group->listeners) {
        if (l->_registered) unregister(l);
    }
    if (_inDispatch == 0) cleanUpRemoved();
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    auto unregisterAll = [this](Group& g) {
        for (EventListener* l : g.listeners) {
            if (l->_registered) unregister(l);
        }
    };
    switch (type) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            unregisterAll(_touch);
            break;
        case EventListener::Type::KEYBOARD:
            unregisterAll(_keyboard);
            break;
        case EventListener::Type::CUSTOM:
            for (const auto& g : _custom.all()) unregisterAll(g->value);
            break;
    }
    if (_inDispatch == 0) cleanUpRemoved();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto type : {EventListener::Type::TOUCH_ONE_BY_ONE, EventListener::Type::KEYBOARD,
                      EventListener::Type::CUSTOM}) {
        removeEventListenersForType(type);
    }
    // unregister() already took the listeners out of every claim; this drops the entries left
    // empty. The active touches stay, so their later phases still update and end them.
    _claims.clear();
}

bool EventDispatcher::hasEventListener(const std::string& listenerID) const {
    // Listeners removed during a dispatch are still listed, so a list that is not empty proves
    // nothing here.
    auto anyRegistered = [](const Group& g) {
        return std::any_of(g.listeners.begin(), g.listeners.end(),
                           [](const EventListener* l) { return l->_registered; });
    };
    if (listenerID == EventListenerTouchOneByOne::LISTENER_ID && anyRegistered(_touch)) return true;
    if (listenerID == EventListenerKeyboard::LISTENER_ID && anyRegistered(_keyboard)) return true;
    const Group* group = _custom.find(listenerID);
    return group && anyRegistered(*group);
}

// The result is fixed priorities below 0, the scene graph from front to back, then fixed
// priorities above 0: with fixed -2, 1 and 5 it is -2, the graph, 1, 5. Disabled and paused
// listeners are included, as deliverable() passes over them at each call.
void EventDispatcher::buildOrder(Group& group, std::vector<EventListener*>& out) {
    std::vector<EventListener*> fixed, graph;
    for (EventListener* l : group.listeners) {
        if (l->_registered) (l->_node ? graph : fixed).push_back(l);
    }
    group.graphListeners = graph.size();
    // Registration order breaks ties.
    auto earlier = [](const EventListener* a, const EventListener* b) { return a->_order < b->_order; };
    std::stable_sort(fixed.begin(), fixed.end(), [&](const EventListener* a, const EventListener* b) {
        return a->_fixedPriority != b->_fixedPriority ? a->_fixedPriority < b->_fixedPriority : earlier(a, b);
    });
    if (!graph.empty()) {
        std::unordered_map<const Node*, DrawRank> ranks;
        if (Scene* scene = Director::getInstance()->getRunningScene()) {
            Ranking ranking(ranks);
            scene->walkInDrawOrder(ranking);
        }
        // Nodes outside the running scene hear nothing until the graph changes again.
        std::erase_if(graph, [&](EventListener* l) { return !ranks.count(l->_node); });
        std::sort(graph.begin(), graph.end(), [&](EventListener* a, EventListener* b) {
            const DrawRank& ra = ranks.at(a->_node);
            const DrawRank& rb = ranks.at(b->_node);
            // Equal ranks mean the same node, since each has its own index; its listeners then go
            // by registration.
            if (ra.index != rb.index || ra.globalZ != rb.globalZ) return ra > rb;
            return earlier(a, b);
        });
    }
    out.clear();
    out.reserve(fixed.size() + graph.size());
    auto firstAbove = std::find_if(fixed.begin(), fixed.end(),
                                   [](const EventListener* l) { return l->_fixedPriority > 0; });
    out.insert(out.end(), fixed.begin(), firstAbove);
    out.insert(out.end(), graph.begin(), graph.end());
    out.insert(out.end(), firstAbove, fixed.end());
}

// Returns either the group's cached order or `scratch`, so the caller must keep `scratch` alive as
// long as it uses the result.
const std::vector<EventListener*>& EventDispatcher::deliveryOrder(Group& group,
                                                                  std::vector<EventListener*>& scratch) {
    if (!group.stale()) return group.ordered;
    const uint64_t version = s_sceneGraphVersion;
    // Rewriting `ordered` would break the outer loop. The group's marks are left as they are on
    // this path, so a later dispatch rebuilds the cache.
    if (group.iterating > 0) {
        // An outer dispatch is walking the group's order: this one gets its own.
        buildOrder(group, scratch);
        return scratch;
    }
    buildOrder(group, group.ordered);
    group.changed = false;
    group.graphVersion = version;
    return group.ordered;
}

// Asked right before each callback, since an earlier one may have removed, paused or hidden the
// listener. If `_nextOrder` is 8 when the event starts, listener 7 can hear it, while one added by
// a callback gets 8 and waits.
bool EventDispatcher::deliverable(EventListener* l) const {
    // Registered (or re-registered) after the event started: it waits for the next one.
    if (!l->_registered || !l->_enabled || l->_paused || l->_order >= _orderLimit) return false;
    return !l->_node || (l->_node->isRunning() && shownInRunningScene(l->_node));
}

void EventDispatcher::deliver(Group& group, Event* event) {
    std::vector<EventListener*> scratch;
    const std::vector<EventListener*>& listeners = deliveryOrder(group, scratch);
    ++group.iterating;
    switch (event->getType()) {
        case Event::Type::TOUCH:
            break;
        case Event::Type::KEYBOARD: {
            auto* key = static_cast<EventKeyboard*>(event);
            for (EventListener* l : listeners) {
                if (!deliverable(l)) continue;
                auto* kl = static_cast<EventListenerKeyboard*>(l);
                event->setCurrentTarget(l->_node);
                const auto& fn = key->isPressed() ? kl->onKeyPressed : kl->onKeyReleased;
                if (fn) fn(key->getKeyCode(), event);
                if (event->isStopped()) break;
            }
            break;
        }
        case Event::Type::CUSTOM: {
            auto* custom = static_cast<EventCustom*>(event);
            for (EventListener* l : listeners) {
                if (!deliverable(l)) continue;
                event->setCurrentTarget(l->_node);
                static_cast<EventListenerCustom*>(l)->invoke(custom);
                if (event->isStopped()) break;
            }
            break;
        }
    }
    --group.iterating;
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_enabled || !event) return;
    switch (event->getType()) {
        case Event::Type::TOUCH:
            dispatchIn(nullptr, event);
            break;
        case Event::Type::KEYBOARD:
            dispatchIn(&_keyboard, event);
            break;
        case Event::Type::CUSTOM:
            if (Group* group = _custom.find(static_cast<EventCustom*>(event)->getEventName()))
                dispatchIn(group, event);
            break;
    }
}

// A null group means a touch event. A nested event sets its own limit, so it can reach listeners
// added since the outer one began; the outer limit is put back afterwards, so the outer event
// still passes them over.
void EventDispatcher::dispatchIn(Group* group, Event* event) {
    ++_inDispatch;
    const uint64_t outerLimit = _orderLimit;
    _orderLimit = _nextOrder;
    if (group)
        deliver(*group, event);
    else
        dispatchTouchEvent(static_cast<EventTouch*>(event));
    event->setCurrentTarget(nullptr);
    _orderLimit = outerLimit;
    if (--_inDispatch == 0 && !_withRemoved.empty()) cleanUpRemoved();
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const auto code = event->getEventCode();
    if (code == EventTouch::EventCode::BEGAN) {
        std::vector<EventListener*> scratch;
        const std::vector<EventListener*>& listeners = deliveryOrder(_touch, scratch);
        ++_touch.iterating;
        // Lowers the count on the early return for a stopped event as well; left raised, it would
        // send later dispatches of a stale group to a scratch order each time.
        struct Done {
            Group& g;
            ~Done() { --g.iterating; }
        } done{_touch};
        for (Touch* touch : event->getTouches()) {
            for (EventListener* l : listeners) {
                if (!deliverable(l)) continue;
                auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
                if (!tl->onTouchBegan) continue;
                event->setCurrentTarget(l->_node);
                const bool claimed = tl->onTouchBegan(touch, event);
                // A listener that removed itself in onTouchBegan gets no claim, even if it
                // returned true. The claim is stored before the stop test, so a listener that
                // claims the touch and stops the event still gets its later phases.
                if (claimed && l->_registered) _claims[touch].push_back(l);
                if (event->isStopped()) return;
                // Swallowing ends the search for this touch only; the next touch starts again from
                // the first listener.
                if (claimed && tl->_swallow) break;
            }
        }
        return;
    }
    for (Touch* touch : event->getTouches()) {
        auto it = _claims.find(touch);
        if (it == _claims.end()) continue;
        // Copied because a callback may remove a listener or reset the touches, which edits or
        // erases the stored vector.
        const std::vector<EventListener*> claimants = it->second;
        for (EventListener* l : claimants) {
            if (!deliverable(l)) continue;
            auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
            event->setCurrentTarget(l->_node);
            const auto& fn = code == EventTouch::EventCode::MOVED   ? tl->onTouchMoved
                             : code == EventTouch::EventCode::ENDED ? tl->onTouchEnded
                                                                    : tl->onTouchCancelled;
            if (fn) fn(touch, event);
            if (event->isStopped()) return;
        }
    }
}

// Turns the host's touch ids into Touch objects that stay active from BEGAN to ENDED or CANCELLED.
// A BEGAN for an id already active is ignored, as is any other phase for an id that is not, and an
// id repeated in one batch counts once, with its first position.
void EventDispatcher::dispatchTouches(EventTouch::EventCode phase, const std::vector<TouchInput>& inputs) {
    std::vector<Touch*> touches;
    for (const TouchInput& in : inputs) {
        auto it = _activeTouches.find(in.id);
        if (phase == EventTouch::EventCode::BEGAN) {
            if (it != _activeTouches.end()) continue;
            auto* t = new Touch;
            t->setTouchInfo(in.id, in.x, in.y);
            _activeTouches.emplace(in.id, t);
            touches.push_back(t);
        } else if (it != _activeTouches.end() &&
                   std::find(touches.begin(), touches.end(), it->second) == touches.end()) {
            it->second->setTouchInfo(in.id, in.x, in.y);
            touches.push_back(it->second);
        }
    }
    if (touches.empty()) return;
    for (Touch* t : touches) t->retain();  // a listener may reset the dispatcher mid-event
    EventTouch event;
    event.setEventCode(phase);
    event.setTouches(touches);
    // Positions and endings are handled even while disabled, so a finger lifted meanwhile does not
    // leave its id active and block the next BEGAN.
    if (_enabled) dispatchIn(nullptr, &event);
    if (phase == EventTouch::EventCode::ENDED || phase == EventTouch::EventCode::CANCELLED) {
        for (Touch* t : touches) {
            _claims.erase(t);
            auto it = _activeTouches.find(t->getID());
            // A listener may have reset the touches and begun a new one under the same id; that
            // one must stay.
            if (it != _activeTouches.end() && it->second == t) {
                _activeTouches.erase(it);
                t->release();
            }
        }
    }
    for (Touch* t : touches) t->release();
}

void EventDispatcher::dispatchKey(EventKeyboard::KeyCode code, bool pressed) {
    EventKeyboard event(code, pressed);
    if (_enabled) dispatchIn(&_keyboard, &event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName, EventCustom::Borrow{});
    event.setUserData(userData);
    dispatchEvent(&event);
}

void EventDispatcher::resetTouches() {
    // Claims are keyed by Touch pointer, so they go before the touches are released. The claimants
    // are not told: no CANCELLED is sent.
    _claims.clear();
    for (auto& [id, t] : _activeTouches) t->release();
    _activeTouches.clear();
}

}  // namespace engine
