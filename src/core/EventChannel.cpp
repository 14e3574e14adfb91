#include "core/EventChannel.h"

#include <cstdio>

#include "engine/base/Log.h"

EventChannel* EventChannel::getInstance() {
    static EventChannel* s_instance = new EventChannel();
    return s_instance;
}

void EventChannel::registerEvent(EventType code, EventHandler handler) {
    _events.emplace(code, Registration{std::move(handler), {}, false});
}

void EventChannel::registerEvent(EventType code, EventHandler handler, std::weak_ptr<const void> owner) {
    _events.emplace(code, Registration{std::move(handler), std::move(owner), true});
}

void EventChannel::dispatchEvent(EventType code) {
    dispatchEvent(code, ExtraParams());
}

void EventChannel::dispatchEvent(EventType code, ExtraParams params) {
    auto it = _events.lower_bound(code);
    if (it == _events.end() || it->first != code) {
        char text[64];
        std::snprintf(text, sizeof text, "event with code=%d not handle", static_cast<int>(code));
        engine::log("%s : %s", "dispatchEvent", text);
        return;
    }
    // Entries are never removed and a multimap keeps iterators valid across inserts, so handlers may
    // dispatch and register freely; one registered for this code now runs later in this dispatch.
    for (; it != _events.end() && it->first == code; ++it) {
        const Registration& reg = it->second;
        if (reg.owned && reg.owner.expired()) continue;
        reg.handler(params);
    }
}
