#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "EventScript.h"
#include "FrameClock.h"
#include "engine/base/TraceDoor.h"
#include "trace/Trace.h"

// Login, pay and refresh tokens and session ids as stable stand-ins ("~secret-N~", numbered in the
// order first seen), so a trace can be handed on. Replacing the same values the same way in a
// replay's messages lets them be compared with the recording's.
class SecretStandIns {
public:
    std::string standIn(const std::string& value);
    // Members whose name holds "token", "session" or "pfkey" get stand-ins; false when nothing changed.
    bool replaceIn(std::vector<uint8_t>& body);
    // An event line with the platform's tokens replaced.
    std::string eventLine(const HostEvent& event);

private:
    std::map<std::string, std::string> _standIns;
    int _next = 1;
};

// Facts of the recorded run a replay takes over: "KEY=VALUE" lines of the trace's info record.
struct TraceFacts {
    std::string publisher;
    float frameWidth = 0, frameHeight = 0;
    std::string appVersion;
};

// --record FILE: the run's outside world, written as it goes and flushed at the end of every frame.
// It wraps the run's clock to write each frame's dt.
class TraceRecorder final : public FrameClock, public engine::TraceDoor {
public:
    TraceRecorder(FrameClock& inner) : _inner(inner) {}
    bool open(const std::string& path, const TraceFacts& facts, std::string& error);

    float nextFrame() override;
    double elapsed() const override { return _inner.elapsed(); }
    // The recorded time since the first frame: what the game reads as the time since start-up.
    double gameTime() const { return _gameTime; }

    // What the Java side told the game about the device, once it has (after the launch).
    void recordDeviceFacts();
    void delivered(const HostEvent& event);
    void input(const std::string& line) override;
    int64_t wallClock(int64_t real) override;
    void httpAnswered(const HttpAnswer& answer) override;
    uint64_t handOverPosted(int kind) override { return static_cast<uint64_t>(_frame.load()); }
    int64_t currentFrame() const override { return _frame.load(); }
    void handOverRan(int kind, uint64_t postedAt) override;
    void javaAnswered(const std::string& call, bool object) override;
    // The frame is handed to the file when something entered in it, else at most 50 ms of wall time
    // later (frames that only passed cost a flush each otherwise).
    void endFrame();
    void close() { _writer.close(); }

    bool replaying() const override { return false; }
    void connectionState(int connection, State state, const std::string& detail) override;
    void received(int connection, const uint8_t* data, size_t size) override;
    void sent(int connection, const uint8_t* data, size_t size) override;

private:
    void message(trace::Kind kind, int connection, const uint8_t* data, size_t size);
    void write(const trace::Record& record);
    bool putBeside(const std::vector<uint8_t>& body, std::string& digest);
    static constexpr size_t kBodyInTraceLimit = size_t{1} << 20;

    FrameClock& _inner;
    std::string _path;
    int _bodies = 0;
    trace::Writer _writer;
    SecretStandIns _secrets;
    std::mutex _mutex;  // transfers answer on their workers
    std::atomic<int64_t> _frame{0};
    double _gameTime = 0;
    bool _entered = false;  // this frame has records beside its own
    int64_t _clockFrame = -1, _clock = 0;
    std::chrono::steady_clock::time_point _flushed = std::chrono::steady_clock::now();
};

// --replay FILE: the recorded run's frames with their dts, its events, and what its connections
// received; what the game sends is compared with what the recording sent, the first difference logged.
class TraceReplayer final : public GameClock, public engine::TraceDoor {
public:
    // `realTime`: each frame waits its dt of real time (without --fast).
    explicit TraceReplayer(bool realTime);
    bool load(const std::string& path, std::string& error);

    const std::vector<HostEvent>& events() const { return _events; }
    const TraceFacts& facts() const { return _facts; }
    // The recorded device facts in place of this machine's (after the launch).
    void applyDeviceFacts() const;
    int64_t lastFrame() const { return static_cast<int64_t>(_dts.size()); }
    double elapsed() const override { return _gameTime; }
    double gameTime() const { return _gameTime; }
    // Whether the game sent something else than the recording did.
    bool differed() const { return _differed; }
    // At the end of the run: what the recording sent and this run did not.
    void finish();

    bool replaying() const override { return true; }
    void connectionState(int connection, State state, const std::string& detail) override {}
    void received(int connection, const uint8_t* data, size_t size) override {}
    void sent(int connection, const uint8_t* data, size_t size) override;
    bool nextIncoming(int connection, Incoming& out) override;
    int64_t wallClock(int64_t real) override;
    bool nextHttpAnswer(const std::string& url, HttpAnswer& out) override;
    uint64_t handOverPosted(int kind) override;
    bool handOverDue(int kind, uint64_t number) override;
    int64_t currentFrame() const override { return _frame.load(); }
    void waitForFrame(int64_t frame) override;
    bool nextJavaAnswer(const std::string& call, bool& object) override;

protected:
    float advance() override;

private:
    struct Due {
        int64_t frame;
        Incoming incoming;
    };
    struct Sent {
        int64_t frame;
        std::vector<uint8_t> body;
    };
    void differ(const std::string& text);

    std::string _path;
    TraceFacts _facts;
    std::map<std::string, std::string> _deviceFacts;
    std::vector<float> _dts;
    std::vector<HostEvent> _events;
    std::map<int, std::deque<Due>> _incoming;
    std::map<int, std::deque<Sent>> _sent;
    std::vector<std::pair<int64_t, int64_t>> _clocks;  // frame, seconds
    std::mutex _httpMutex;
    std::map<std::string, std::deque<HttpAnswer>> _http;
    std::deque<std::pair<std::string, bool>> _java;  // call, answered an object
    static constexpr int kHandOverKinds = 4;
    std::vector<std::pair<int64_t, int64_t>> _handOvers[kHandOverKinds];  // posted at, ran at
    std::mutex _postedMutex;
    std::condition_variable _postedChanged;
    uint64_t _posted[kHandOverKinds] = {};
    bool _ended = false;
    size_t _clockAt = 0;
    SecretStandIns _secrets;
    std::atomic<int64_t> _frame{0};
    double _gameTime = 0;
    bool _differed = false;
};
