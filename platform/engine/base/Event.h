#pragma once

#include <string>
#include <vector>

namespace engine {

class Node;
class Touch;

// The custom event the engine dispatches after the renderer was re-created (the graphics context was
// lost, typically while the app was in the background): programs and textures must be made again.
inline constexpr const char* EVENT_RENDERER_RECREATED = "event_renderer_recreated";

// Events are values made for one dispatch (on the stack, as a rule); nothing keeps one afterwards.
class Event {
public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };

    explicit Event(Type type) : _type(type) {}
    virtual ~Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    Type getType() const { return _type; }
    // No listener after the current one gets this event.
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }
    // The node of the scene-graph listener being called (null for fixed-priority listeners).
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* n) { _currentTarget = n; }

private:
    Type _type;
    bool _stopped = false;
    Node* _currentTarget = nullptr;
};

class EventTouch : public Event {
public:
    enum class EventCode { BEGAN, MOVED, ENDED, CANCELLED };

    EventTouch() : Event(Type::TOUCH) {}
    EventCode getEventCode() const { return _code; }
    void setEventCode(EventCode code) { _code = code; }
    // Every touch of this event.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _code = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

class EventKeyboard : public Event {
public:
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_PAUSE = 1,
        KEY_SCROLL_LOCK = 2,
        KEY_PRINT = 3,
        KEY_SYSREQ = 4,
        KEY_BREAK = 5,
        KEY_ESCAPE = 6,
        KEY_BACK = 6,  // Android's back key
        KEY_BACKSPACE = 7,
        KEY_TAB = 8,
        KEY_BACK_TAB = 9,
        KEY_RETURN = 10,
        KEY_MENU = 15,
        KEY_ENTER = 35,
        KEY_SPACE = 59,
    };

    EventKeyboard(KeyCode code, bool pressed) : Event(Type::KEYBOARD), _keyCode(code), _isPressed(pressed) {}
    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

class EventCustom : public Event {
public:
    explicit EventCustom(std::string name)
        : Event(Type::CUSTOM), _ownName(std::move(name)), _eventName(&_ownName) {}
    EventCustom(const EventCustom& o)
        : Event(o),
          _ownName(o._ownName),
          _eventName(o.borrowed() ? o._eventName : &_ownName),
          _userData(o._userData) {}
    EventCustom& operator=(const EventCustom& o) {
        Event::operator=(o);
        _ownName = o._ownName;
        _eventName = o.borrowed() ? o._eventName : &_ownName;
        _userData = o._userData;
        return *this;
    }
    const std::string& getEventName() const { return *_eventName; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

private:
    friend class EventDispatcher;
    struct Borrow {};
    // Names the caller's string, which outlives the event (dispatchCustomEvent): no copy per dispatch.
    EventCustom(const std::string& name, Borrow) : Event(Type::CUSTOM), _eventName(&name) {}
    bool borrowed() const { return _eventName != &_ownName; }

    std::string _ownName;
    const std::string* _eventName;
    void* _userData = nullptr;
};

}  // namespace engine
