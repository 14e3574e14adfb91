#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Event.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;
class Touch;

// Base of every listener. The dispatcher retains a registered listener until it is removed.
class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, KEYBOARD, CUSTOM };

    Type getType() const { return _type; }
    // Listeners sharing an id are looked up together (custom listeners: the event name).
    const std::string& getListenerID() const { return _listenerID; }
    virtual bool checkAvailable() const = 0;

    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // Paused with its node (exit) and resumed on enter.
    bool isPaused() const { return _paused; }
    bool isRegistered() const { return _registered; }
    Node* getAssociatedNode() const { return _node; }
    int getFixedPriority() const { return _fixedPriority; }

protected:
    EventListener(Type type, std::string id) : _type(type), _listenerID(std::move(id)) {}

private:
    friend class EventDispatcher;
    Type _type;
    std::string _listenerID;
    bool _enabled = true;
    bool _paused = false;
    bool _registered = false;
    bool _listed = false;   // held in its group's list (it stays there, unregistered, until cleaned up)
    Node* _node = nullptr;  // scene-graph priority when set
    int _fixedPriority = 0;
    uint64_t _order = 0;  // registration order, for stable ties
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__touch_one_by_one";
    static EventListenerTouchOneByOne* create();

    // A swallowing listener that claims a touch (onTouchBegan true) hides it from every later listener.
    void setSwallowTouches(bool swallow) { _swallow = swallow; }
    bool isSwallowTouches() const { return _swallow; }
    bool checkAvailable() const override { return static_cast<bool>(onTouchBegan); }

    // Returns true to claim the touch; moved/ended/cancelled then come to this listener only.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE, LISTENER_ID) {}

private:
    friend class EventDispatcher;
    bool _swallow = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static constexpr const char* LISTENER_ID = "__keyboard";
    static EventListenerKeyboard* create();
    bool checkAvailable() const override { return onKeyPressed || onKeyReleased; }

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard() : EventListener(Type::KEYBOARD, LISTENER_ID) {}
};

class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       std::function<void(EventCustom*)> callback);
    bool checkAvailable() const override { return static_cast<bool>(_onCustomEvent); }
    void invoke(EventCustom* event) const {
        if (_onCustomEvent) _onCustomEvent(event);
    }

protected:
    EventListenerCustom(const std::string& name, std::function<void(EventCustom*)> cb)
        : EventListener(Type::CUSTOM, name), _onCustomEvent(std::move(cb)) {}

private:
    std::function<void(EventCustom*)> _onCustomEvent;
};

}  // namespace engine
