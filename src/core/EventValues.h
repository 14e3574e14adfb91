#pragma once

#include <vector>

#include "core/EventType.h"

// What the bag of an event holds where the system itself defines it: the values native code puts
// into the bags it dispatches, and the keys it reads from the bags scripts dispatch to it. The
// script API reference lists them with the event codes.
struct EventValue {
    const char* key;
    const char* kind;  // "string", "int", "float", "double"
    const char* meaning;
};

struct EventValues {
    EventType code;
    std::vector<EventValue> values;
};

const std::vector<EventValues>& eventValues();
