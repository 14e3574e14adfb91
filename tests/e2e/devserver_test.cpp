// Drives the real `citadel-devserver` over loopback sockets with the AMF3 codec.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Gzip.h"
#include "E2eSupport.h"
#include "amf3/Decoder.h"
#include "amf3/Encoder.h"

#ifdef CITADEL_DEVSERVER_BIN

using namespace e2e;
using testsupport::gzip;
using amf3::Type;
using amf3::Value;
// A message as a client reads it: none when the connection ended.
using Msg = std::optional<amf3::Value>;

namespace {

// Starts the server as a child process, talks to it through plain sockets and checks its replies,
// its exit status and its log. Client frames and unframes AMF3 messages, msg() builds them, and
// get() and cmdOf() read them without failing on a missing one. The DevServer fixture owns the
// temporary folder, the ports and usually the process. Most tests follow one path: start, connect,
// exchange messages, stop, then read the log, which is complete only once the process has ended.
Msg msg(std::initializer_list<std::pair<const char*, Value>> members) {
    auto v = Value::dynamicObject();
    for (const auto& [name, value] : members) v.asObject()->dynamicMembers.set(name, value);
    return v;
}

// Gives null for an ended connection, a value that is not an object and a missing member alike.
// The pointer leads into the message passed in, so that message has to be kept in a variable while
// the result is used.
const Value* get(const Msg& v, const char* name) {
    if (!v || !v->asObject()) return nullptr;
    return v->asObject()->dynamicMembers.find(name);
}

// Returns -1 for no message, no "cmd" or a "cmd" that is not an AMF3 integer. A reply that carried
// it as a double would therefore fail the comparisons, although requests may do so.
int cmdOf(const Msg& v) {
    const Value* c = get(v, "cmd");
    return c && c->is(Type::Integer) ? c->asInteger() : -1;
}


// A client connection speaking frames; reads wait at most a generous 10 s so a broken server
// fails the test instead of hanging it.
class Client {
public:
    // A failed connect is only remembered; a test that cares asks connected().
    explicit Client(int port) {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{10, 0};
        // The limit applies to each recv call, after which recv returns -1 and the readers treat
        // it like an ended connection.
        setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { close(_fd); }
    bool connected() const { return _connected; }

    // MSG_NOSIGNAL matters because some tests write to a connection the server may already have
    // closed; without it SIGPIPE would end the whole test program.
    void raw(const std::string& bytes) { ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // A frame is a four-byte big-endian length, a flag byte and the body, and the length counts
    // the flag. An 11-byte body thus gives 00 00 00 0C, then the flag, which is 1 for a gzip body.
    void frame(const amf3::Bytes& body, uint8_t flag = 0) {
        uint32_t len = static_cast<uint32_t>(body.size() + 1);
        std::string f = {static_cast<char>(len >> 24), static_cast<char>(len >> 16),
                         static_cast<char>(len >> 8), static_cast<char>(len), static_cast<char>(flag)};
        f.append(body.begin(), body.end());
        raw(f);
    }
    // The message must hold a value, since it is dereferenced unchecked.
    void send(const Msg& message) { frame(amf3::encode(*message)); }

    // The next message, or null when the connection ended (or nothing came).
    Msg receive() {
        uint8_t header[5];
        if (!readAll(header, 5)) return std::nullopt;
        uint32_t len =
            uint32_t{header[0]} << 24 | uint32_t{header[1]} << 16 | uint32_t{header[2]} << 8 | header[3];
        // The length includes the flag, so it is at least 1; the check also keeps len - 1 below
        // from wrapping round. A reply with a flag set is treated as no message, as this client
        // does not unpack gzip.
        if (len < 1 || header[4] != 0) return std::nullopt;
        amf3::Bytes body(len - 1);
        if (!readAll(body.data(), body.size())) return std::nullopt;
        amf3::DecodeResult r = amf3::decode(body);
        if (!r) return std::nullopt;
        return std::move(r.value);
    }
    // The next message other than a heartbeat.
    Msg reply() {
        // Heartbeats can arrive between a request and its answer, so tests that expect an answer
        // use this and not receive().
        for (;;) {
            Msg m = receive();
            if (!m || cmdOf(m) != 100000) return m;
        }
    }
    // Only an orderly close counts. Waiting data returns 1 and a timeout returns -1, so both give
    // false, and a byte that was waiting is consumed.
    bool closedByPeer() {
        char c;
        return recv(_fd, &c, 1, 0) == 0;
    }
    // Whether the last readFor stopped because the peer closed.
    bool ended() const { return _ended; }
    // What arrives until the peer closes, `max` bytes came or `limit` has passed.
    std::string readFor(std::chrono::milliseconds limit, size_t max = SIZE_MAX) {
        // The deadline is fixed once and the remaining time worked out again on each round, so
        // data trickling in cannot stretch the limit.
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string got;
        char buf[65536];
        while (got.size() < max) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            // Asking for no more than is still wanted means the result never exceeds max, even
            // when more is waiting.
            const ssize_t n = recv(_fd, buf, std::min(sizeof buf, max - got.size()), 0);
            // Set only by a recv that returned 0; running out of time or reaching max leaves it
            // false.
            _ended = n == 0;
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

private:
    // TCP may deliver a frame in pieces, so this loops until n bytes are in. Zero bytes succeed at
    // once, which covers a frame with only its flag.
    bool readAll(uint8_t* p, size_t n) {
        while (n > 0) {
            ssize_t got = recv(_fd, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }
    int _fd;
    bool _connected = false;
    bool _ended = false;
};

class DevServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(_dir.empty()); }
    // Ends the server of a test that returned early from a failed assertion.
    void TearDown() override { stop(); }

    // Starts the server on free ports.
    void start(const std::vector<std::string>& extra = {}) {
        _server.emplace(_dir, extra);
        _worldPort = _server->worldPort;
        _gamePort = _server->gamePort;
        if (_worldPort == 0) FAIL() << "server did not start: " << serverLog();
    }
    // Returns the server's exit status, or -1 when none is running. The reset makes the later call
    // from TearDown do nothing.
    int stop() {
        if (!_server) return -1;
        const int status = _server->stop();
        _server.reset();
        return status;
    }
    std::string serverLog() const { return readFile(_dir / "server.log"); }
    // The server under an open-file limit ("SOFT:HARD", or "SOFT:" to keep the hard one), its log
    // in server.log; the ports stay 0 when it did not start.
    std::unique_ptr<ChildProcess> startLimited(const std::string& nofile,
                                               const std::vector<std::string>& extra) {
        // prlimit sets the limit and then becomes the server, so a signal to the child reaches the
        // server itself. The child is not stored in _server: stop() does not see it, and the
        // caller has to signal it and wait for it.
        std::vector<std::string> argv{"/usr/bin/prlimit",
                                      "--nofile=" + nofile,
                                      CITADEL_DEVSERVER_BIN,
                                      "--world-port",
                                      "0",
                                      "--game-port",
                                      "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        auto child = std::make_unique<ChildProcess>(argv, _dir / "server.out", _dir / "server.log");
        std::vector<std::string> ports;
        if (child->waitForLog(R"(world server on 127\.0\.0\.1:(\d+), game server on 127\.0\.0\.1:(\d+))",
                              &ports)) {
            // The groups leave out the whole match, so index 0 is the first bracketed part, the
            // world port.
            _worldPort = std::stoi(ports[0]);
            _gamePort = std::stoi(ports[1]);
        }
        return child;
    }
    // The port of the HTTP server started with --http-port 0, 0 when it did not start.
    int httpPort() {
        std::vector<std::string> groups;
        // Works only with a server begun by start(), because startLimited() leaves _server empty.
        if (!_server || !_server->process.waitForLog(R"(http server on 127\.0\.0\.1:(\d+))", &groups))
            return 0;
        return std::stoi(groups[0]);
    }
    // Writes into the test's folder and returns the full path, ready for a command line.
    std::string writeFile(const std::string& name, const std::string& text) {
        const fs::path path = _dir / name;
        // The qualification is needed: the member hides the outer function, and as a path converts
        // to a string, a bare call would call itself without end.
        e2e::writeFile(path, text);
        return path.string();
    }

    TempDir _tmp{"citadel-devserver"};
    // Initialised from _tmp, so it has to stay below it.
    const fs::path _dir = _tmp.path();
    std::optional<DevServerProcess> _server;
    int _worldPort = 0;
    int _gamePort = 0;
};

TEST_F(DevServer, LoginFlowAndTokensStayOutOfTheLog) {
    start();
    Client world(_worldPort);
    ASSERT_TRUE(world.connected());
    // The world connection opens with the gateway's text header before its first frame, while the
    // game connection further down starts with a frame straight away. Both ways have to work.
    world.raw("brq_l7_forward\r\nHost:localhost:" + std::to_string(_worldPort) + "\r\n\r\n");
    // A script's numbers arrive as doubles, "cmd" included.
    world.send(msg({{"cmd", Value::number(10001)},
                    {"openid", Value::string("player-1")},
                    {"openkey", Value::string("OPENKEY-SECRET-1")},
                    {"paytoken", Value::string("PAYTOKEN-SECRET-2")},
                    {"pType", Value::integer(1)}}));
    Msg login = world.reply();
    ASSERT_EQ(cmdOf(login), 10001);
    EXPECT_EQ(*get(login, "gip")->asString(), "127.0.0.1");
    // The login reply hands the client the address for its next connection, and the port must be
    // the one the server really got after asking for port 0.
    EXPECT_EQ(get(login, "gport")->asInteger(), _gamePort);
    EXPECT_EQ(*get(login, "aid")->asString(), "player-1");
    // A copy is taken, as the sid is needed on the game connection and again for the search of the
    // log.
    std::string sid(*get(login, "sid")->asString());
    EXPECT_FALSE(sid.empty());

    // The same kinds of token come under other member names here, so hiding them by one spelling
    // would not be enough.
    world.send(msg({{"cmd", Value::integer(10002)},
                    {"openkey", Value::string("OPENKEY-SECRET-1")},
                    {"pay_token", Value::string("PAYTOKEN-SECRET-3")},
                    {"refreshToken", Value::string("REFRESH-SECRET-4")}}));
    EXPECT_EQ(cmdOf(world.reply()), 10002);
    world.send(msg({{"cmd", Value::integer(11010)}}));
    EXPECT_EQ(cmdOf(world.reply()), 11010);

    Client game(_gamePort);  // no gateway header: test mode
    ASSERT_TRUE(game.connected());
    game.send(msg({{"cmd", Value::integer(10003)}, {"sid", Value::string(sid)}}));
    Msg session = game.reply();
    ASSERT_EQ(cmdOf(session), 10003);
    EXPECT_EQ(get(session, "errCode")->asInteger(), 0);

    game.send(msg({{"cmd", Value::integer(11000)}}));
    Msg bundle = game.reply();
    ASSERT_EQ(cmdOf(bundle), 11000);
    ASSERT_TRUE(get(bundle, "maps") && get(bundle, "maps")->asArray());
    EXPECT_FALSE(get(bundle, "maps")->asArray()->dense.empty());

    // Stopping first makes sure that the log searched below holds everything, or a secret written
    // late could be missed.
    EXPECT_EQ(stop(), 0);
    const std::string log = serverLog();
    for (const char* text :
         {"recv cmd=10001", "recv cmd=10002", "recv cmd=11010", "recv cmd=10003", "recv cmd=11000"})
        EXPECT_NE(log.find(text), std::string::npos) << text << " in\n" << log;
    // The stems without their final numbers match the tokens of both requests, and the session id
    // is looked for as well.
    for (const std::string& secret :
         {std::string("OPENKEY-SECRET"), std::string("PAYTOKEN-SECRET"), std::string("REFRESH-SECRET"), sid})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
}

TEST_F(DevServer, AnswersFromRepliesFile) {
    // 268435455 is the largest AMF3 integer (2^28 - 1), so one more has to arrive as a double, as
    // does a number written with a fraction, even 1.0. The deep entry has 126 arrays inside two
    // objects, which makes 128 levels, the most a file may have.
    start({"--replies", writeFile("replies.json", R"({
        "30001": {"ids": [1, 268435455], "big": 268435456, "ratio": 0.5, "one": 1.0, "nested": {"a": "b"}, "ok": true},
        "12001": [{"cmd": 12002}, {"n": null}],
        "10001": {"errCode": -20000, "err": "banned"},
        "30002": {"deep": )" + std::string(126, '[') + std::string(126, ']') +
                                                      R"(}
    })")});
    Client game(_gamePort);
    game.send(msg({{"cmd", Value::number(30001)}}));
    Msg r = game.reply();
    // The entry has no "cmd" of its own, so the reply takes over the request's, as an integer
    // although the request sent a double.
    ASSERT_EQ(cmdOf(r), 30001);
    const amf3::Array* ids = get(r, "ids")->asArray();
    ASSERT_EQ(ids->dense.size(), 2u);
    EXPECT_EQ(ids->dense[1].asInteger(), 268435455);
    EXPECT_TRUE(get(r, "big")->is(Type::Double));
    EXPECT_EQ(get(r, "ratio")->asDouble(), 0.5);
    EXPECT_TRUE(get(r, "one")->is(Type::Double));
    EXPECT_TRUE(get(r, "nested")->asObject()->traits().dynamic);
    EXPECT_EQ(get(r, "nested")->asObject()->traits().className, "");
    EXPECT_TRUE(get(r, "ok")->asBool());

    // A list in the file gives several messages for one request, sent in the file's order.
    game.send(msg({{"cmd", Value::integer(12001)}}));
    EXPECT_EQ(cmdOf(game.reply()), 12002);  // a reply may name its own cmd
    Msg second = game.reply();
    EXPECT_EQ(cmdOf(second), 12001);
    EXPECT_TRUE(get(second, "n")->is(Type::Null));

    game.send(msg({{"cmd", Value::integer(30002)}}));  // as deep as a file may nest
    EXPECT_EQ(cmdOf(game.reply()), 30002);

    Client world(_worldPort);
    world.send(msg({{"cmd", Value::integer(10001)}}));  // the file stands in for the built-in answer
    Msg refused = world.reply();
    ASSERT_EQ(cmdOf(refused), 10001);
    EXPECT_EQ(get(refused, "errCode")->asInteger(), -20000);
    EXPECT_EQ(*get(refused, "err")->asString(), "banned");
}

TEST_F(DevServer, HeartbeatsAndGzipRequests) {
    start({"--heartbeat", "0.05"});
    Client game(_gamePort);
    // Uses receive(), since reply() would skip the very message looked for.
    Msg beat = game.receive();
    ASSERT_EQ(cmdOf(beat), 100000);
    game.send(msg({{"cmd", Value::integer(100001)}}));  // answered with nothing
    game.frame(gzip(amf3::encode(*msg({{"cmd", Value::integer(10002)}}))), 1);
    // The next message other than a heartbeat belongs to 10002, which shows that the heartbeat
    // answer before it drew no reply.
    EXPECT_EQ(cmdOf(game.reply()), 10002);
    EXPECT_EQ(stop(), 0);
    // The logged length is the unpacked one: 3 bytes open the object, 4 hold the name "cmd", 3 the
    // integer 10002 and 1 closes it, 11 together. The gzip wrapper alone is 18 bytes.
    EXPECT_NE(serverLog().find("recv cmd=10002 length=11 gzip"), std::string::npos) << serverLog();
}

TEST_F(DevServer, BadFramesCloseOnlyTheirConnection) {
    // With heartbeats on, one could arrive before the close, and closedByPeer() would take its
    // first byte for an open connection.
    start({"--heartbeat", "0"});
    // Opened before the bad frames and used after them, this connection shows that the server and
    // its other clients carry on.
    Client good(_worldPort);
    // The sizes are given explicitly because the strings contain zero bytes, at which a plain
    // literal would be cut short.
    const std::vector<std::string> bad = {
        std::string("\xFF\xFF\xFF\xFF\x00", 5),                  // length beyond the limit
        std::string("\x00\x00\x00\x01\x00", 5),                  // no body
        std::string("\x00\x00\x00\x02\x00\x12", 6),              // not AMF3
        std::string("\x00\x00\x00\x03\x01\x1F\x8B", 7),          // gzip flag, not gzip
        std::string("\x00\x00\x00\x05\x00\x0A\x0B\x01\x01", 9),  // a message without "cmd"
        "brq_l7_forward\r\n" + std::string(2000, 'x'),           // a gateway header that never ends
    };
    for (const auto& bytes : bad) {
        Client c(_worldPort);
        c.raw(bytes);
        EXPECT_TRUE(c.closedByPeer()) << bytes.size();
    }
    good.send(msg({{"cmd", Value::integer(10002)}}));
    EXPECT_EQ(cmdOf(good.reply()), 10002);
    EXPECT_EQ(stop(), 0);
}

TEST_F(DevServer, RefusesBadOptionsAndRepliesFiles) {
    // Each refusal says what is wrong; `reason` is a part of its first line.
    struct Case {
        std::string args;
        std::string reason;
    };
    // The idle timeout of 30 is refused against a heartbeat nobody set, so 30 is the default, and
    // equal is not long enough. The last reasons come from reading the file, the earlier ones from
    // the options alone.
    std::vector<Case> cases = {
        {"--world-port 1", "--game-port is missing"},
        {"--game-port 1", "--world-port is missing"},
        {"--world-port x --game-port 1", "bad value for --world-port"},
        {"--world-port 0 --game-port 0 --heartbeat -1", "bad value for --heartbeat"},
        {"--world-port 0 --game-port 0 --idle-timeout x", "bad value for --idle-timeout"},
        // A client only answers heartbeats: a shorter idle time would drop quiet players.
        {"--world-port 0 --game-port 0 --idle-timeout 30", "not longer than --heartbeat 30"},
        {"--world-port 0 --game-port 0 --replies /nonexistent.json", "No such file"},
        {"--world-port 0 --game-port 0 --bogus 1", "unknown option --bogus"},
        {"--world-port 0 --game-port 0 stray", "unexpected argument stray"},
        {"--world-port 4321 --game-port 4321", "both 4321"},
        {"--world-port 0 --game-port 0 --replies " + _dir.string(), "is a folder"},
        {"--world-port 0 --game-port 0 --replies " + writeFile("bom.json", "\xEF\xBB\xBF{}"),
         "byte-order mark"},
        // Deeper than a client decodes: refused, whether the file ends or not.
        {"--world-port 0 --game-port 0 --replies " + writeFile("open.json", std::string(30000, '[')),
         "nested deeper than 128 levels"},
        {"--world-port 0 --game-port 0 --replies " +
             writeFile("deep.json", "{\"1\": " + std::string(50000, '[') + std::string(50000, ']') + "}"),
         "nested deeper than 128 levels"},
    };
    int n = 0;
    // In turn: an unfinished object, a list at the top, a key that is not a number, a value that
    // is neither object nor list, and a list with an entry that is not an object. Only the
    // option's name is looked for in the message.
    for (const char* json : {"{", "[]", R"({"x": {}})", R"({"1": 5})", R"({"1": [{}, 2]})"})
        cases.push_back({"--world-port 0 --game-port 0 --replies " +
                             writeFile("bad" + std::to_string(++n) + ".json", json),
                         "--replies"});
    for (const Case& c : cases) {
        std::vector<std::string> argv{CITADEL_DEVSERVER_BIN};
        std::istringstream words(c.args);
        // Arguments are split at white space, so a path in a case must not contain any.
        for (std::string w; words >> w;) argv.push_back(w);
        RunResult r = run(argv, _dir);
        // A refused option or file ends with status 2, unlike the 1 for a port in use.
        EXPECT_EQ(r.status, 2) << c.args;
        // Fatal, because the next line reads the first element.
        ASSERT_FALSE(r.errLines.empty()) << c.args;
        EXPECT_NE(r.errLines[0].find(c.reason), std::string::npos) << c.args << ": " << r.errLines[0];
    }
}

// A rate is bytes per second, however large: a download comes no faster and no slower than that.
TEST_F(DevServer, HttpRateIsBytesPerSecond) {
    // The size equals the rate, so the transfer should last about one second.
    const size_t size = 600000;
    writeFile("www/package.zip", std::string(size, 'z'));
    start({"--http-port", "0", "--http-root", (_dir / "www").string(), "--http-rate", "600000"});
    Client http(httpPort());
    ASSERT_TRUE(http.connected()) << serverLog();
    const auto began = std::chrono::steady_clock::now();
    http.raw("GET /package.zip HTTP/1.0\r\n\r\n");
    // A second at the rate asked for; the generous limit is far below what a lower cap would take.
    const std::string response = http.readFor(10s);
    const auto took = std::chrono::steady_clock::now() - began;
    const size_t body = response.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    // The 4 is the blank line between header and body, "\r\n\r\n", which find() points at the
    // start of.
    EXPECT_EQ(response.size() - body - 4, size);
    // Half the expected second leaves room for a first burst but fails a server that ignores the
    // rate.
    EXPECT_GE(took, 500ms);
    EXPECT_EQ(stop(), 0);
    EXPECT_NE(serverLog().find("http GET /package.zip 200 600000 bytes"), std::string::npos) << serverLog();
}

// A client that goes away mid-transfer is logged as such, not as a whole response.
TEST_F(DevServer, HttpTransferAbortedByTheClientIsLoggedSo) {
    writeFile("www/package.zip", std::string(400000, 'z'));
    start({"--http-port", "0", "--http-root", (_dir / "www").string(), "--http-rate", "100000"});
    {
        Client http(httpPort());
        http.raw("GET /package.zip HTTP/1.0\r\n\r\n");
        // At 100000 bytes a second the whole file would take 4 seconds. The client leaves after
        // 30000 bytes, header included, and closes its socket at the end of this block.
        EXPECT_EQ(http.readFor(10s, 30000).size(), 30000u);
    }
    // The wait comes before stop(), so that the server notices the lost client by itself and not
    // through its own shutdown.
    EXPECT_TRUE(_server->process.waitForLog(R"(http GET /package\.zip aborted after \d+ of 400000 bytes)"))
        << serverLog();
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(serverLog().find("200 400000 bytes"), std::string::npos) << serverLog();
}

// Many players logging in at once, all held open together: the server raises its own open-file
// limit (started here with a low soft one) and answers every one of them.
TEST_F(DevServer, HoldsAThousandClientsLoggingInAtOnce) {
    constexpr size_t kClients = 1000;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // This process holds one descriptor per client, and the 200 on top are for whatever else is
    // open.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < kClients + 200)
        GTEST_SKIP() << "the open-file hard limit " << limit.rlim_max << " leaves no room for " << kClients
                     << " clients and the server";
    // Raises the soft limit of the test program itself, for the clients' sockets. Children inherit
    // it, which is why the server is given its own low one.
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // The empty part after the colon keeps the hard limit, so the server has room to raise its
    // soft limit of 256.
    auto server = startLimited("256:", {"--heartbeat", "0"});
    ASSERT_GT(_worldPort, 0) << serverLog();

    std::vector<std::unique_ptr<Client>> clients;
    // No reply is read until all the clients have connected and sent, so the server has to hold
    // them at the same time.
    for (size_t i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Client>(_worldPort));
        clients.back()->send(msg({{"cmd", Value::integer(10001)},
                                  {"openid", Value::string("player-" + std::to_string(i))},
                                  {"pType", Value::integer(1)}}));
    }
    size_t answered = 0;
    for (auto& c : clients) answered += cmdOf(c->reply()) == 10001;
    EXPECT_EQ(answered, kClients);
    server->signal(SIGTERM);
    EXPECT_EQ(server->wait().status, 0);
    std::smatch granted;
    // The match results point into this string, so it has to be a variable that outlives them.
    const std::string log = serverLog();
    ASSERT_TRUE(
        std::regex_search(log, granted, std::regex(R"(up to (\d+) connections \(open-file limit (\d+)\))")))
        << log;
    EXPECT_GE(std::stoul(granted[1]), kClients);
    EXPECT_GT(std::stoul(granted[2]), 256u);
    EXPECT_EQ(log.find("refusing"), std::string::npos) << log;
}

// Under a hard limit it cannot raise, the server says what it can hold and logs each connection it
// refuses; those it holds are served.
TEST_F(DevServer, RefusalsPastTheOpenFileLimitAreLogged) {
    constexpr size_t kClients = 60;
    // With soft and hard limit both at 100 there is nothing left to raise.
    auto server = startLimited("100:100", {"--heartbeat", "0"});
    ASSERT_GT(_worldPort, 0) << serverLog();
    std::smatch granted;
    std::string log = serverLog();
    ASSERT_TRUE(
        std::regex_search(log, granted, std::regex(R"(up to (\d+) connections \(open-file limit 100\))")))
        << log;
    // Taken from the server's own statement, as it needs some of the 100 descriptors for itself.
    // Copied to a number now, because assigning the log again below invalidates the match.
    const size_t held = std::stoul(granted[1]);
    // Without this there would be no refusals to count and the test would prove nothing.
    ASSERT_LT(held, kClients);

    std::vector<std::unique_ptr<Client>> clients;
    for (size_t i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Client>(_worldPort));
        clients.back()->send(msg({{"cmd", Value::integer(10002)}}));
    }
    size_t answered = 0;
    // A refused connection gives no message, so cmdOf() returns -1 and it is not counted.
    for (auto& c : clients) answered += cmdOf(c->reply()) == 10002;
    EXPECT_EQ(answered, held);
    server->signal(SIGTERM);
    EXPECT_EQ(server->wait().status, 0);
    log = serverLog();
    size_t refusals = 0;
    for (const std::string& line : splitLines(log))
        refusals +=
            line.find("world: refusing a connection: " + std::to_string(held) + " open") != std::string::npos;
    // If the server holds 40, say, the 60 clients must leave exactly 20 such lines.
    EXPECT_EQ(refusals, kClients - held) << log;
}

// A connection that sends nothing for the idle time is closed; one that answers its heartbeats, as a
// client does, stays open however long it is otherwise quiet.
TEST_F(DevServer, IdleConnectionsAreClosed) {
    start({"--heartbeat", "0.2", "--idle-timeout", "1"});
    // The order of these two matters: the log numbers connections as they come, so the silent one
    // is #1 and the live one #2.
    Client silent(_gamePort);
    Client live(_gamePort);
    // More than twice the idle time of 1 s, so the live client would have been dropped had its
    // answers not counted.
    const auto until = std::chrono::steady_clock::now() + 2500ms;
    while (std::chrono::steady_clock::now() < until) {
        // Blocks until the next heartbeat, which paces the loop at about one round every 0.2 s.
        Msg beat = live.receive();
        ASSERT_EQ(cmdOf(beat), 100000);
        live.send(msg({{"cmd", Value::integer(100001)}}));
    }
    live.send(msg({{"cmd", Value::integer(10002)}}));
    EXPECT_EQ(cmdOf(live.reply()), 10002);
    // Reads away the heartbeats that piled up for the silent client, until the close that follows
    // them.
    silent.readFor(10s);
    EXPECT_TRUE(silent.ended());
    EXPECT_EQ(stop(), 0);
    const std::string log = serverLog();
    EXPECT_NE(log.find("game #1: closed (no byte for 1 s)"), std::string::npos) << log;
    EXPECT_EQ(log.find("game #2: closed (no byte"), std::string::npos) << log;
}

// A port in use is named as the world's or the game's.
TEST_F(DevServer, APortInUseIsNamed) {
    int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port field is still 0, so the system picks a free one, and getsockname() below finds out
    // which.
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Listening keeps the port occupied for both rounds of the loop.
    ASSERT_EQ(::listen(taken, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string port = std::to_string(ntohs(addr.sin_port));
    // The taken port is given to each role in turn while the other asks for any free port, so the
    // message has to name the right one.
    for (const auto& [args, reason] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--world-port", port, "--game-port", "0"}, "world port " + port + ": Address already in use"},
             {{"--world-port", "0", "--game-port", port},
              "game port " + port + ": Address already in use"}}) {
        std::vector<std::string> argv{CITADEL_DEVSERVER_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        RunResult r = run(argv, _dir);
        // The options are valid here and only the start fails, hence 1 and not 2.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    }
    ::close(taken);
}

}  // namespace

#endif  // CITADEL_DEVSERVER_BIN
