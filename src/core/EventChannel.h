#pragma once

#include <functional>
#include <map>
#include <memory>

#include "core/EventType.h"
#include "core/ExtraParams.h"

// A handler gets its own copy of the event's bag.
using EventHandler = std::function<void(ExtraParams)>;

// The framework's event channel: every part of the game registers handlers for event codes and
// dispatches through it. The scene manager is its face to scripts; code below the scenes uses it
// directly. Main thread only.
class EventChannel {
public:
    static EventChannel* getInstance();

    // Appends the handler; there is no way to remove one.
    void registerEvent(EventType code, EventHandler handler);
    // The handler runs only while `owner` lives: controllers tie their handlers to their own lifetime
    // so that the table, which outlives them, never calls into a freed controller.
    void registerEvent(EventType code, EventHandler handler, std::weak_ptr<const void> owner);
    void dispatchEvent(EventType code, ExtraParams params);
    void dispatchEvent(EventType code);

private:
    EventChannel() = default;

    struct Registration {
        EventHandler handler;
        std::weak_ptr<const void> owner;
        bool owned = false;
    };
    std::multimap<EventType, Registration> _events;
};
