#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Where the connections tell a host that records a run (--record) or replays one (--replay) what
// enters and leaves through them. With no door installed (every other run) they do only their own
// work. Main thread only.
class TraceDoor {
public:
    enum class State : uint8_t { Asked = 0, Connected = 1, Failed = 2, Closed = 3 };

    virtual ~TraceDoor() = default;
    // A replay: connections open no socket; they take what the trace says through nextIncoming().
    virtual bool replaying() const = 0;

    // The game asked `connection` to connect (detail: "HOST:PORT"), or what came of it (detail: why a
    // connect failed).
    virtual void connectionState(int connection, State state, const std::string& detail) = 0;
    virtual void received(int connection, const uint8_t* data, size_t size) = 0;
    virtual void sent(int connection, const uint8_t* data, size_t size) = 0;
    // Input that reached the game from elsewhere than an events file (the window), as an events-file
    // line without its frame ("touch began 0:12.5,300").
    virtual void input(const std::string& line) {}
    // The calendar time in seconds the game is given (Lua's os.time and os.date, the system's
    // calendar), from this machine's clock `real`: one reading a frame, recorded, or the recording's.
    virtual int64_t wallClock(int64_t real) { return real; }

    // A replay: what reaches `connection` next, when it is due by the current frame.
    struct Incoming {
        bool isState = false;  // a state change, else a message body
        State state = State::Asked;
        std::string detail;
        std::vector<uint8_t> body;
    };
    virtual bool nextIncoming(int connection, Incoming& out) { return false; }
};

// The installed door, or null.
TraceDoor* traceDoor();
void setTraceDoor(TraceDoor* door);

}  // namespace engine
