#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Replies.h"
#include "amf3/Value.h"

namespace devserver {

struct Options {
    int worldPort = -1;
    int gamePort = -1;
    double heartbeatSeconds = 30.0;  // 0: no heartbeats
    double idleSeconds = 120.0;      // a connection that sends nothing this long is closed; 0: never
    std::string repliesPath;
};

// A world server and a game server on 127.0.0.1, one thread, one poll loop. Each connection may
// start with the gateway header; then frames: 4-byte big-endian length (flag byte + body), the flag
// (1: gzip), one AMF3 value. A bad frame closes its connection and nothing else.
class Server {
public:
    // The largest frame length read, and the largest body a gzip frame may inflate to.
    static constexpr uint32_t kMaxFrameLength = 4u << 20;
    // Connections held at once, fewer when the open-file limit is lower.
    static constexpr size_t kMaxConnections = 10000;

    Server(Options options, Replies replies);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Raises the open-file limit as far as allowed (and logs what it allows), then binds both
    // listeners; a port of 0 takes a free one.
    bool listen(std::string& error);
    int worldPort() const { return _worldPort; }
    int gamePort() const { return _gamePort; }
    // Serves until stopFd becomes readable.
    void run(int stopFd);

private:
    enum class Role { World, Game };
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int fd = -1;
        Role role = Role::World;
        int id = 0;
        bool framing = false;  // past the optional gateway header
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
        Clock::time_point nextHeartbeat;
        Clock::time_point lastInput;
        bool closed = false;
    };

    int openListener(const char* role, int port, int& bound, std::string& error);
    void accept(int listener, Role role);
    void refuseWithoutDescriptor(int listener, Role role);
    void readFrom(Connection& c);
    void writeTo(Connection& c);
    bool skipGatewayHeader(Connection& c);
    bool readFrames(Connection& c);
    bool handleFrame(Connection& c, uint8_t flag, const uint8_t* body, size_t len);
    void answer(Connection& c, int cmd, const amf3::Value& request);
    std::vector<amf3::Value> builtInReplies(int cmd, const amf3::Value& request);
    void send(Connection& c, const amf3::Value& message);
    void heartbeats(Clock::time_point now);
    void dropIdle(Clock::time_point now);
    int pollTimeoutMs(Clock::time_point now) const;
    void close(Connection& c, const char* why);
    static const char* roleName(Role r) { return r == Role::World ? "world" : "game"; }

    Options _options;
    Replies _replies;
    size_t _maxConnections = kMaxConnections;
    int _spareFd = -1;  // given up to refuse a connection when no descriptor is left
    int _worldListener = -1;
    int _gameListener = -1;
    int _worldPort = 0;
    int _gamePort = 0;
    int _nextId = 1;
    int _nextUser = 1001;
    std::map<int, std::unique_ptr<Connection>> _connections;  // by id
};

}  // namespace devserver
