#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/EventListener.h"
#include "engine/base/Ref.h"
#include "engine/base/Touch.h"

namespace engine {

class Node;

// Delivers events to listeners in this order: fixed priorities below 0 (ascending), then scene-graph
// listeners from the front-most node (the last one drawn) to the back, then fixed priorities above 0
// (ascending). Ties keep registration order. Scene-graph listeners hear only while their node is
// running and visible (with all its ancestors) in the running scene. Listeners may be added or removed
// from inside a callback: a removed one is not called again, an added one hears from the next event.
class EventDispatcher : public Ref {
public:
    struct TouchInput {
        int id;
        float x;
        float y;
    };

    EventDispatcher();
    ~EventDispatcher() override;

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0 (that is the scene graph's place).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                std::function<void(EventCustom*)> callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& eventName);
    void removeEventListenersForType(EventListener::Type type);
    void removeAllEventListeners();
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    bool hasEventListener(const std::string& listenerID) const;

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    // The host's entry for touches: one call per event line (all its touches form one event). Ids that
    // did not begin (or already ended) are ignored for moved/ended/cancelled; a began for an id already
    // down is ignored too.
    void dispatchTouches(EventTouch::EventCode phase, const std::vector<TouchInput>& touches);
    void dispatchKey(EventKeyboard::KeyCode code, bool pressed);
    // Touches currently down (tests, host).
    size_t getActiveTouchCount() const { return _activeTouches.size(); }
    // Forgets every touch that is down, without telling anyone (Director::reset).
    void resetTouches();

private:
    void registerListener(EventListener* listener, Node* node, int fixedPriority);
    std::vector<EventListener*> sortedListeners(const std::string& listenerID);
    void dispatchTouchEvent(EventTouch* event);
    bool deliverable(EventListener* l) const;
    void forEachNodeListener(Node* target, bool recursive, const std::function<void(EventListener*)>& fn);
    void cleanRemoved();

    std::vector<EventListener*> _listeners;  // retained; removed ones are dropped after dispatch
    uint64_t _nextOrder = 1;
    uint64_t _orderLimit = UINT64_MAX;  // listeners registered from here on wait for the next event
    int _inDispatch = 0;
    bool _enabled = true;
    std::map<int, Touch*> _activeTouches;                   // retained, by touch id
    std::map<Touch*, std::vector<EventListener*>> _claims;  // retained listeners that claimed a touch
};

}  // namespace engine
