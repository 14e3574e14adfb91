#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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

    // An HTTP transfer's answer: libcurl's result, the status, Content-Length (-1: none), Location,
    // the body, and the progress libcurl reported (total, now) in order. Any thread.
    struct HttpAnswer {
        std::string url;
        int result = 0;
        long status = 0;
        int64_t contentLength = -1;
        std::string location;
        std::string beside;  // a replay: the body's digest when it lies beside the trace
        std::vector<uint8_t> body;
        struct Progress {
            int64_t total = 0, now = 0, frame = 0;  // frame: the frame the main thread was at
        };
        std::vector<Progress> progress;
    };
    virtual void httpAnswered(const HttpAnswer& answer) {}
    // The frame the main thread is at (any thread); a replay's worker waits for one.
    virtual int64_t currentFrame() const { return 0; }
    virtual void waitForFrame(int64_t frame) {}
    // A replay: the recording's next answer for `url`; false when it has none.
    virtual bool nextHttpAnswer(const std::string& url, HttpAnswer& out) { return false; }

    // What a worker hands to the main thread (a transfer's progress, success or error; `kind` names
    // the worker): a recording notes the frame each ran at; a replay runs the n-th of a kind no
    // sooner than the recording did (posted() numbers them, at post time on any thread).
    virtual uint64_t handOverPosted(int kind) { return 0; }
    virtual void handOverRan(int kind, uint64_t number) {}
    virtual bool handOverDue(int kind, uint64_t number) { return true; }

    // A Java call that answers (`call`: "CLASS.METHOD SIGNATURE", no argument values) and whether it
    // answered an object: recorded; a replay's answer is the recording's next one when it is that call.
    virtual void javaAnswered(const std::string& call, bool object) {}
    virtual bool nextJavaAnswer(const std::string& call, bool& object) { return false; }

    // A replay: what reaches `connection` next, when it is due by the current frame.
    struct Incoming {
        bool isState = false;  // a state change, else a message body
        State state = State::Asked;
        std::string detail;
        std::vector<uint8_t> body;
    };
    virtual bool nextIncoming(int connection, Incoming& out) { return false; }
};

// Queues `fn` for the main thread as a worker's hand-over of `kind`: with no door exactly as
// performFunctionInMainThread; recorded, or held back in a replay until the recording's frame.
void handOver(int kind, std::function<void()> fn);

// The installed door, or null.
TraceDoor* traceDoor();
void setTraceDoor(TraceDoor* door);

}  // namespace engine
