// The host's events file on hostile text: every file is accepted with events that obey the file's rules
// or refused with a one-line reason naming a line, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "EventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<HostEvent> events;
    std::string error;
    if (!parseEventScript(text, "fuzz.events", events, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    int64_t frame = 1;
    for (const HostEvent& e : events) {
        // Frames start at 1 and never go back.
        if (e.frame < frame) std::abort();
        frame = e.frame;
        if (e.kind == HostEvent::Kind::Touch && e.touches.empty()) std::abort();
        // A text line types something, and only a text line carries text.
        if ((e.kind == HostEvent::Kind::Text) == e.text.empty()) std::abort();
    }
    return 0;
}
