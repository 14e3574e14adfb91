#include "engine/base/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/nodes/Scene.h"

namespace engine {

namespace {

// Where each visible node of the running scene stands in drawing: a higher rank is nearer the front.
struct DrawRank {
    float globalZ;
    size_t index;
    bool operator>(const DrawRank& o) const {
        return globalZ != o.globalZ ? globalZ > o.globalZ : index > o.index;
    }
};

std::unordered_map<const Node*, DrawRank> drawRanks() {
    std::unordered_map<const Node*, DrawRank> ranks;
    if (Scene* scene = Director::getInstance()->getRunningScene()) {
        size_t index = 0;
        scene->visitInDrawOrder([&](Node* n) { ranks[n] = DrawRank{n->getGlobalZOrder(), index++}; });
    }
    return ranks;
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    resetTouches();
    for (EventListener* l : _listeners) l->release();
}

void EventDispatcher::registerListener(EventListener* listener, Node* node, int fixedPriority) {
    if (listener->_registered) {
        log("EventDispatcher: listener is already registered");
        return;
    }
    listener->_node = node;
    listener->_fixedPriority = fixedPriority;
    listener->_paused = node && !node->isRunning();
    listener->_registered = true;
    listener->_order = _nextOrder++;
    // One removed during this dispatch is still listed (and retained): it simply comes back.
    if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) return;
    listener->retain();
    _listeners.push_back(listener);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (listener && node) registerListener(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener) return;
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

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->_registered) return;
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it == _listeners.end()) return;
    listener->_registered = false;
    for (auto& [touch, claimants] : _claims) std::erase(claimants, listener);
    // While dispatching, the listener stays in the list (and alive) until the outermost dispatch ends.
    if (_inDispatch == 0) {
        _listeners.erase(it);
        listener->release();
    }
}

void EventDispatcher::forEachNodeListener(Node* target, bool recursive,
                                          const std::function<void(EventListener*)>& fn) {
    if (!target) return;
    const std::vector<EventListener*> listeners = _listeners;
    for (EventListener* l : listeners) {
        if (l->_registered && l->_node == target) fn(l);
    }
    if (recursive) {
        for (Node* child : target->getChildren()) forEachNodeListener(child, true, fn);
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    forEachNodeListener(target, recursive, [this](EventListener* l) { removeEventListener(l); });
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    forEachNodeListener(target, recursive, [](EventListener* l) { l->_paused = true; });
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    forEachNodeListener(target, recursive, [](EventListener* l) { l->_paused = false; });
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    const std::vector<EventListener*> listeners = _listeners;
    for (EventListener* l : listeners) {
        if (l->_registered && l->getType() == EventListener::Type::CUSTOM &&
            l->getListenerID() == eventName) {
            removeEventListener(l);
        }
    }
}

void EventDispatcher::removeEventListenersForType(EventListener::Type type) {
    const std::vector<EventListener*> listeners = _listeners;
    for (EventListener* l : listeners) {
        if (l->_registered && l->getType() == type) removeEventListener(l);
    }
}

void EventDispatcher::removeAllEventListeners() {
    const std::vector<EventListener*> listeners = _listeners;
    for (EventListener* l : listeners) removeEventListener(l);
    _claims.clear();
}

bool EventDispatcher::hasEventListener(const std::string& listenerID) const {
    return std::any_of(_listeners.begin(), _listeners.end(),
                       [&](EventListener* l) { return l->_registered && l->getListenerID() == listenerID; });
}

void EventDispatcher::cleanRemoved() {
    std::vector<EventListener*> dead;
    std::erase_if(_listeners, [&](EventListener* l) {
        if (l->_registered) return false;
        dead.push_back(l);
        return true;
    });
    for (EventListener* l : dead) l->release();
}

std::vector<EventListener*> EventDispatcher::sortedListeners(const std::string& listenerID) {
    std::vector<EventListener*> below, graph, above;
    for (EventListener* l : _listeners) {
        if (!l->_registered || l->getListenerID() != listenerID) continue;
        (l->_node ? graph : l->_fixedPriority < 0 ? below : above).push_back(l);
    }
    auto byPriority = [](EventListener* a, EventListener* b) {
        return a->_fixedPriority != b->_fixedPriority ? a->_fixedPriority < b->_fixedPriority
                                                      : a->_order < b->_order;
    };
    std::sort(below.begin(), below.end(), byPriority);
    std::sort(above.begin(), above.end(), byPriority);
    if (!graph.empty()) {
        const auto ranks = drawRanks();
        // Nodes outside the running scene, or hidden, hear nothing.
        std::erase_if(graph, [&](EventListener* l) { return !ranks.count(l->_node); });
        std::sort(graph.begin(), graph.end(), [&](EventListener* a, EventListener* b) {
            const DrawRank& ra = ranks.at(a->_node);
            const DrawRank& rb = ranks.at(b->_node);
            if (ra.index != rb.index || ra.globalZ != rb.globalZ) return ra > rb;
            return a->_order < b->_order;
        });
    }
    std::vector<EventListener*> all;
    all.reserve(below.size() + graph.size() + above.size());
    for (auto* group : {&below, &graph, &above}) all.insert(all.end(), group->begin(), group->end());
    return all;
}

bool EventDispatcher::deliverable(EventListener* l) const {
    // Registered (or re-registered) after the event started: it waits for the next one.
    if (!l->_registered || !l->_enabled || l->_paused || l->_order >= _orderLimit) return false;
    return !l->_node || l->_node->isRunning();
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_enabled || !event) return;
    ++_inDispatch;
    const uint64_t outerLimit = _orderLimit;
    _orderLimit = _nextOrder;
    switch (event->getType()) {
        case Event::Type::TOUCH:
            dispatchTouchEvent(static_cast<EventTouch*>(event));
            break;
        case Event::Type::KEYBOARD: {
            auto* key = static_cast<EventKeyboard*>(event);
            for (EventListener* l : sortedListeners(EventListenerKeyboard::LISTENER_ID)) {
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
            for (EventListener* l : sortedListeners(custom->getEventName())) {
                if (!deliverable(l) || l->getType() != EventListener::Type::CUSTOM) continue;
                event->setCurrentTarget(l->_node);
                static_cast<EventListenerCustom*>(l)->invoke(custom);
                if (event->isStopped()) break;
            }
            break;
        }
    }
    event->setCurrentTarget(nullptr);
    _orderLimit = outerLimit;
    if (--_inDispatch == 0) cleanRemoved();
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const auto code = event->getEventCode();
    if (code == EventTouch::EventCode::BEGAN) {
        const std::vector<EventListener*> listeners =
            sortedListeners(EventListenerTouchOneByOne::LISTENER_ID);
        for (Touch* touch : event->getTouches()) {
            for (EventListener* l : listeners) {
                if (!deliverable(l)) continue;
                auto* tl = static_cast<EventListenerTouchOneByOne*>(l);
                if (!tl->onTouchBegan) continue;
                event->setCurrentTarget(l->_node);
                const bool claimed = tl->onTouchBegan(touch, event);
                if (claimed && l->_registered) _claims[touch].push_back(l);
                if (event->isStopped()) return;
                if (claimed && tl->_swallow) break;
            }
        }
        return;
    }
    for (Touch* touch : event->getTouches()) {
        auto it = _claims.find(touch);
        if (it == _claims.end()) continue;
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
    dispatchEvent(&event);
    if (phase == EventTouch::EventCode::ENDED || phase == EventTouch::EventCode::CANCELLED) {
        for (Touch* t : touches) {
            _claims.erase(t);
            auto it = _activeTouches.find(t->getID());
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
    dispatchEvent(&event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

void EventDispatcher::resetTouches() {
    _claims.clear();
    for (auto& [id, t] : _activeTouches) t->release();
    _activeTouches.clear();
}

}  // namespace engine
