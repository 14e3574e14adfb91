#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line of an events file: what the phone or the publisher's platform delivers at a frame.
struct HostEvent {
    enum class Kind {
        Background,
        Foreground,
        Stop,
        Start,
        RendererRecreated,
        Quit,
        KeyBack,
        KeyBackspace,
        KeyEnter,
        Text,
        Touch,
        PlatformLoginOk,
        PlatformLoginFail,
        PlatformRefreshOk,
        PlatformWakeup,
        PlatformShare,
    };
    enum class TouchPhase { Began, Moved, Ended, Cancelled };
    struct TouchPoint {
        int id;
        float x;
        float y;
    };

    int64_t frame = 0;
    int line = 0;
    Kind kind = Kind::Quit;
    std::string name;  // the line's kind as written, e.g. "platform login-ok"
    TouchPhase phase = TouchPhase::Began;
    std::vector<TouchPoint> touches;
    std::vector<std::string> fields;  // the platform lines' fields after their kind; "-" read as ""
    std::string text;                 // a text line's text, unescaped (valid UTF-8)
    std::string raw;                  // the line as written
};

// Reads and checks a whole events file. On the first bad line returns false with a one-line reason
// naming the line.
bool loadEventScript(const std::string& path, std::vector<HostEvent>& out, std::string& error);
// The same for text already in memory; `source` names it in messages.
bool parseEventScript(const std::string& text, const std::string& source, std::vector<HostEvent>& out,
                      std::string& error);
