#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/EventListener.h"
#include "engine/base/FlatStringMap.h"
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

    // The drawing order of the scene graph changed (a child added or removed, a z-order changed, another
    // running scene): scene-graph listeners are put in order again before their next event.
    static void sceneGraphChanged() { ++s_sceneGraphVersion; }

private:
    // The listeners of one kind of event (for custom events, of one name), kept in delivery order. The
    // order is rebuilt only when the set changed or, for a group with scene-graph listeners, when the
    // scene graph's order did. Listeners removed during a dispatch stay listed (unregistered) until the
    // outermost dispatch ends.
    struct Group {
        std::vector<EventListener*> listeners;  // retained, in registration order
        std::vector<EventListener*> ordered;    // delivery order, valid while !stale()
        size_t graphListeners = 0;              // scene-graph listeners when `ordered` was built
        uint64_t graphVersion = 0;              // the scene graph's order `ordered` follows
        bool changed = true;                    // the set changed since `ordered` was built
        bool removed = false;                   // it lists unregistered listeners
        int iterating = 0;                      // dispatches walking `ordered` right now
        bool stale() const { return changed || (graphListeners != 0 && graphVersion != s_sceneGraphVersion); }
    };

    void registerListener(EventListener* listener, Node* node, int fixedPriority);
    Group& groupFor(const EventListener* listener);
    Group* findGroup(const EventListener* listener);
    // Unregisters at once; the group lets go of it now, or after the outermost dispatch.
    void unregister(EventListener* listener);
    void cleanUp(Group& group);
    void cleanUpRemoved();
    // The group's delivery order, rebuilt first when stale; `scratch` holds it when the group is already
    // being walked by an outer dispatch.
    const std::vector<EventListener*>& deliveryOrder(Group& group, std::vector<EventListener*>& scratch);
    void buildOrder(Group& group, std::vector<EventListener*>& out);
    void deliver(Group& group, Event* event);
    // One dispatch with its nesting bookkeeping; a null group means the touch listeners. Callers that
    // know the event's type come here directly, so no downcast to another type is ever in their view.
    void dispatchIn(Group* group, Event* event);
    void dispatchTouchEvent(EventTouch* event);
    bool deliverable(EventListener* l) const;
    template <typename Fn>
    void forEachNodeListener(Node* target, bool recursive, const Fn& fn);

    static uint64_t s_sceneGraphVersion;

    Group _touch;
    Group _keyboard;
    // Custom-event groups by name: a custom event's dispatch is mostly this look-up. Groups stay once made.
    FlatStringMap<Group> _custom;
    std::unordered_map<const Node*, std::vector<EventListener*>> _byNode;  // registered scene-graph ones
    std::vector<Group*> _withRemoved;  // groups to clean up when the outermost dispatch ends
    uint64_t _nextOrder = 1;
    uint64_t _orderLimit = UINT64_MAX;  // listeners registered from here on wait for the next event
    int _inDispatch = 0;
    bool _enabled = true;
    std::map<int, Touch*> _activeTouches;                   // retained, by touch id
    std::map<Touch*, std::vector<EventListener*>> _claims;  // retained listeners that claimed a touch
};

}  // namespace engine
