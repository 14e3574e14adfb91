/*
 * Runs two loopback listeners and their connections from one poll loop on one thread, decoding
 * AMF3 requests and sending back canned or computed replies. listen() must succeed before run(),
 * since run() polls the listeners it opened. Input flows from readFrom through skipGatewayHeader,
 * readFrames and handleFrame to answer, whose replies go through send into the connection's output
 * buffer and out by writeTo. A failure along that path calls close, which only marks the
 * connection; run() removes marked entries at the end of the pass, so references held further up
 * the call chain stay valid. The two roles share the same command handling and differ only in log
 * text.
 */
#include "DevServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>

#include "Listen.h"
#include "amf3/Decoder.h"
#include "amf3/Encoder.h"

namespace devserver {
namespace {

constexpr char kGatewayStart[] = "brq_l7_forward";
// Counts the whole header, from the first prefix byte through the closing blank line.
constexpr size_t kGatewayMax = 1023;
constexpr size_t kMaxOutput = 16u << 20;  // a peer that stops reading is dropped past this
// Descriptors kept apart from the connections: the standard streams, the listeners, the stop pipe,
// the HTTP server's sockets and files.
constexpr size_t kReservedFiles = 64;
constexpr int kAcceptBurst = 256;  // accepted per wake, so a rush does not starve the others

// Fractions survive down to the clock's tick, so 0.5 gives half a second rather than zero.
std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// The soft open-file limit raised to the hard one where it can be; the soft limit afterwards.
rlim_t raiseOpenFileLimit() {
    // A return of 0 means the limit could not be read, which listen() turns into room for no
    // connections. When raising fails, the old soft limit is returned.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        // An unlimited hard limit is more than the kernel grants: ask for what is needed.
        raised.rlim_cur = limit.rlim_max != RLIM_INFINITY
                              ? limit.rlim_max
                              : std::max<rlim_t>(limit.rlim_cur, Server::kMaxConnections + kReservedFiles);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur;
}

bool setNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more does not
// overflow a signed int. Bytes 00 00 01 02 give 258.
uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Inflates a gzip body; false when it is not gzip or would pass limit bytes. A stream that ends
// early yields what was inflated so far.
bool inflateGzip(const uint8_t* data, size_t len, size_t limit, std::vector<uint8_t>& out) {
    z_stream zs{};
    // 15 is the largest window and the added 16 makes zlib accept only a gzip wrapper, so raw
    // deflate or zlib data fails.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(len);
    std::vector<uint8_t> chunk(65535);
    bool ok = true;
    int rc;
    out.clear();
    do {
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR is deliberately not in this list: it is what inflate returns when input ran
        // out exactly as the previous chunk filled, and it ends the loop without failing.
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) ok = false;
        size_t produced = chunk.size() - zs.avail_out;
        // Checked before appending, so out never grows past limit however far the input would
        // expand; the overshoot is confined to one chunk.
        if (out.size() + produced > limit) ok = false;
        if (ok) out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<long>(produced));
    } while (ok && rc != Z_STREAM_END && zs.avail_out == 0);
    inflateEnd(&zs);
    return ok;
}

// Looks among the dynamic members first, then the sealed ones, so a dynamic member wins when both
// have the name. Null when v is not an object; the result points into v and must not outlive it.
const amf3::Value* member(const amf3::Value& v, const std::string& name) {
    const amf3::Object* o = v.asObject();
    if (!o) return nullptr;
    if (const amf3::Value* m = o->dynamicMembers.find(name)) return m;
    return o->sealed(name);
}

// "cmd" and other numbers may come as AMF3 integers or doubles (a script's numbers are doubles).
bool numberMember(const amf3::Value& v, const std::string& name, int& out) {
    const amf3::Value* m = member(v, name);
    if (!m) return false;
    if (m->is(amf3::Type::Integer)) {
        out = m->asInteger();
        return true;
    }
    // NaN and infinities are rejected here because the conversion below has no meaningful integer
    // for them.
    if (!m->is(amf3::Type::Double) || !std::isfinite(m->asDouble())) return false;
    double d = std::trunc(m->asDouble());
    // Clamps before the cast, as converting an out-of-range double to int is undefined. 3.9
    // becomes 3, -3.9 becomes -3 and 1e12 becomes INT32_MAX.
    out = d >= INT32_MAX ? INT32_MAX : d <= INT32_MIN ? INT32_MIN : static_cast<int>(d);
    return true;
}

// A member of another type counts as missing: a numeric "serverId" yields def, not its digits.
std::string stringMember(const amf3::Value& v, const std::string& name, const std::string& def = "") {
    const amf3::Value* m = member(v, name);
    return m && m->is(amf3::Type::String) ? std::string(*m->asString()) : def;
}

amf3::Value message(int cmd, std::initializer_list<std::pair<const char*, amf3::Value>> members) {
    auto v = amf3::Value::dynamicObject();
    v.asObject()->dynamicMembers.set("cmd", amf3::Value::integer(cmd));
    for (const auto& [name, value] : members) v.asObject()->dynamicMembers.set(name, value);
    return v;
}

// The generator is seeded once and then shared by later calls. The result always has 16 hex
// digits, padded with zeros on the left.
std::string newSessionId() {
    static std::random_device device;
    static std::mt19937_64 rng(device());
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(rng()));
    return buf;
}

}  // namespace

Server::Server(Options options, Replies replies)
    : _options(std::move(options)), _replies(std::move(replies)) {}

// A connection has no destructor that closes its descriptor, so it is done here; those already
// closed hold -1 and are skipped.
Server::~Server() {
    for (auto& [id, c] : _connections)
        if (c->fd >= 0) ::close(c->fd);
    if (_worldListener >= 0) ::close(_worldListener);
    if (_gameListener >= 0) ::close(_gameListener);
    if (_spareFd >= 0) ::close(_spareFd);
}

// Returns the listening descriptor, which the caller then owns, or -1 with error filled in. bound
// is written only on success.
int Server::openListener(const char* role, int port, int& bound, std::string& error) {
    const Listener listener = listenOnLoopback(port, SOMAXCONN);
    if (listener.noSocket) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    if (listener.fd < 0 || !setNonBlocking(listener.fd)) {
        // The text is built before the descriptor is closed, because close may overwrite errno.
        error = std::string(role) + " port " + std::to_string(port) + ": " + std::strerror(errno);
        if (listener.fd >= 0) ::close(listener.fd);
        return -1;
    }
    bound = listener.port;
    return listener.fd;
}

bool Server::listen(std::string& error) {
    const rlim_t files = raiseOpenFileLimit();
    // A soft limit of 1024 leaves 1024 - 64 = 960 connections. At 64 or below the result is 0 and
    // every connection is refused; the comparison also keeps the unsigned subtraction from
    // wrapping.
    _maxConnections = files == RLIM_INFINITY   ? kMaxConnections
                      : files > kReservedFiles ? std::min<size_t>(kMaxConnections, files - kReservedFiles)
                                               : 0;
    logLine("up to %zu connections (open-file limit %llu)", _maxConnections,
            static_cast<unsigned long long>(files));
    // Opened up front, while descriptors are still available, for refuseWithoutDescriptor to give
    // up later.
    _spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    _worldListener = openListener("world", _options.worldPort, _worldPort, error);
    // On failure whatever was already opened stays in the members, and the destructor closes it.
    if (_worldListener < 0) return false;
    _gameListener = openListener("game", _options.gamePort, _gamePort, error);
    return _gameListener >= 0;
}

// Takes waiting connections until the queue is empty or the burst is used up. Whatever is left
// keeps the listener readable, so the next poll returns at once and continues.
void Server::accept(int listener, Role role) {
    for (int i = 0; i < kAcceptBurst; ++i) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) refuseWithoutDescriptor(listener, role);
            return;
        }
        // The limit is tested after accepting, since a connection left in the queue would keep
        // waking poll.
        if (_connections.size() >= _maxConnections) {
            logLine("%s: refusing a connection: %zu open, the most it holds", roleName(role),
                    _connections.size());
            ::close(fd);
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->role = role;
        c->id = _nextId++;
        // The idle time runs from here for a peer that never sends a byte.
        c->lastInput = Clock::now();
        c->nextHeartbeat = c->lastInput + seconds(_options.heartbeatSeconds);
        logLine("%s #%d: connected", roleName(role), c->id);
        _connections.emplace(c->id, std::move(c));
    }
}

// A connection left waiting would wake every poll: the spare descriptor lets it be taken and closed.
void Server::refuseWithoutDescriptor(int listener, Role role) {
    // Logged first, while errno still holds the reason accept4 failed.
    logLine("%s: refusing a connection: %s", roleName(role), std::strerror(errno));
    if (_spareFd < 0) return;
    ::close(_spareFd);
    // The listener is non-blocking, so this returns at once even if the waiting peer has gone in
    // the meantime.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) ::close(fd);
    // Taken back straight away so the next refusal has a descriptor to give up.
    _spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Later calls do nothing, so the first reason is the one logged. The entry stays in the map
// because callers may be iterating over it or still using c.
void Server::close(Connection& c, const char* why) {
    if (c.closed) return;
    logLine("%s #%d: closed (%s)", roleName(c.role), c.id, why);
    ::close(c.fd);
    c.fd = -1;
    c.closed = true;
}

// Drains the socket until it would block, parsing after each chunk, so complete frames are
// answered before more is read.
void Server::readFrom(Connection& c) {
    uint8_t buf[16384];
    for (;;) {
        ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            // Any received byte counts as activity, even part of an unfinished frame.
            c.lastInput = Clock::now();
            c.in.insert(c.in.end(), buf, buf + n);
            // A false from skipGatewayHeader means either closed or waiting for more bytes. The
            // closed test below tells them apart, and waiting goes on to the next recv.
            if (skipGatewayHeader(c) && !readFrames(c)) return;
            if (c.closed) return;
            continue;
        }
        if (n == 0) return close(c, "peer closed");
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) close(c, std::strerror(errno));
        return;
    }
}

// Sends what the socket takes and keeps the rest in c.out; run() asks for POLLOUT while that
// buffer is not empty.
void Server::writeTo(Connection& c) {
    while (!c.closed && !c.out.empty()) {
        // MSG_NOSIGNAL makes a write to a vanished peer fail with an error instead of raising a
        // signal that would end the process.
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(c.out.begin(), c.out.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        return close(c, "write failed");
    }
}

// The gateway header ("brq_l7_forward\r\nHost:H:P\r\n\r\n") may come first. No frame can start
// with those bytes: they would announce a length far beyond the limit.
bool Server::skipGatewayHeader(Connection& c) {
    if (c.framing) return true;
    const size_t prefix = sizeof kGatewayStart - 1;
    // Compares only what has arrived: "brq" alone matches so far and waits, while a first byte of
    // 0 settles at once that there is no header.
    size_t n = std::min(prefix, c.in.size());
    if (std::memcmp(c.in.data(), kGatewayStart, n) != 0) {
        c.framing = true;
        return true;
    }
    static const char kEnd[] = "\r\n\r\n";
    auto end = std::search(c.in.begin(), c.in.end(), kEnd, kEnd + 4);
    if (end == c.in.end()) {
        if (c.in.size() > kGatewayMax) close(c, "gateway header too long");
        return false;  // wait for the rest
    }
    size_t headerLen = static_cast<size_t>(end - c.in.begin()) + 4;
    // Needed besides the check above, because one read can deliver an overlong header together
    // with its end.
    if (headerLen > kGatewayMax) {
        close(c, "gateway header too long");
        return false;
    }
    std::string host(c.in.begin() + static_cast<long>(prefix), end);
    std::erase_if(host, [](char ch) { return ch == '\r' || ch == '\n'; });
    logLine("%s #%d: gateway header %s", roleName(c.role), c.id, host.c_str());
    // Only the header is removed; frame bytes that came in the same read stay for readFrames.
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(headerLen));
    c.framing = true;
    return true;
}

// Handles every complete frame in c.in and keeps an incomplete tail for the next read. False means
// the connection was closed.
bool Server::readFrames(Connection& c) {
    size_t pos = 0;
    bool ok = true;
    while (ok && c.in.size() - pos >= 5) {
        uint32_t length = be32(c.in.data() + pos);
        // The length counts the flag byte, so 2 is a flag plus one body byte. It is checked before
        // waiting for the body, so an oversized announcement never makes the buffer grow.
        if (length < 2 || length > kMaxFrameLength) {
            logLine("%s #%d: bad frame length %u", roleName(c.role), c.id, length);
            close(c, "bad frame");
            return false;
        }
        if (c.in.size() - pos - 4 < length) break;
        ok = handleFrame(c, c.in[pos + 4], c.in.data() + pos + 5, length - 1);
        // A length of 3 is one flag byte and two body bytes, so pos moves on by 7.
        pos += 4 + size_t{length};
    }
    if (!ok) return false;
    // Consumed frames are removed together after the loop; erasing inside it would shift the
    // remaining bytes for every frame.
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(pos));
    return true;
}

bool Server::handleFrame(Connection& c, uint8_t flag, const uint8_t* body, size_t len) {
    // Declared outside the branch because body points into it until decoding is done. Flags other
    // than 1 leave the body as received.
    std::vector<uint8_t> inflated;
    if (flag == 1) {
        if (!inflateGzip(body, len, kMaxFrameLength, inflated)) {
            logLine("%s #%d: gzip body of %zu bytes does not inflate", roleName(c.role), c.id, len);
            close(c, "bad frame");
            return false;
        }
        body = inflated.data();
        len = inflated.size();
    }
    amf3::DecodeResult r = amf3::decode(body, len);
    int cmd = 0;
    if (!r || !numberMember(r.value, "cmd", cmd)) {
        logLine("%s #%d: frame of %zu bytes is not a message (%s)", roleName(c.role), c.id, len,
                r ? "no cmd" : r.error.c_str());
        close(c, "bad frame");
        return false;
    }
    // Command and size only: requests carry tokens ("openkey", "paytoken", "sid", …).
    logLine("%s #%d: recv cmd=%d length=%zu%s", roleName(c.role), c.id, cmd, len, flag == 1 ? " gzip" : "");
    answer(c, cmd, r.value);
    // Sending a reply can close the connection, and readFrames must then stop.
    return !c.closed;
}

std::vector<amf3::Value> Server::builtInReplies(int cmd, const amf3::Value& request) {
    using amf3::Value;
    switch (cmd) {
        case 10001: {  // world login: a session and where the game server is
            int pType = 0;
            numberMember(request, "pType", pType);
            // "aid" wins, "openid" is the fallback, and without either the reply carries an empty
            // string.
            std::string aid = stringMember(request, "aid", stringMember(request, "openid"));
            return {message(10001, {{"aid", Value::string(aid)},
                                    {"sid", Value::string(newSessionId())},
                                    {"gip", Value::string("127.0.0.1")},
                                    {"gport", Value::integer(_gamePort)},
                                    {"zoneid", Value::string(stringMember(request, "serverId", "1"))},
                                    {"pType", Value::integer(pType)}})};
        }
        case 10003:  // game login
            return {message(10003, {{"errCode", Value::integer(0)},
                                    {"userId", Value::number(_nextUser++)},
                                    {"casId", Value::integer(1)}})};
        case 11000: {  // player information: a bundle of messages
            amf3::Array formations;
            for (int id : {1, 2, 3}) formations.dense.push_back(Value::integer(id));
            amf3::Array maps;
            maps.dense.push_back(message(33007, {{"formations", Value::array(std::move(formations))}}));
            maps.dense.push_back(message(30070, {}));
            return {message(11000, {{"maps", Value::array(std::move(maps))}})};
        }
        case 10002:  // token refresh
        case 11010:  // account bind
            return {message(cmd, {})};
        default:
            return {};
    }
}

void Server::answer(Connection& c, int cmd, const amf3::Value& request) {
    if (cmd == 100001) return;  // the client's heartbeat answer
    // The replies file may stand in for a built-in answer (an error reply, another bundle).
    std::vector<amf3::Value> replies = _replies.has(cmd) ? _replies.find(cmd) : builtInReplies(cmd, request);
    if (replies.empty()) logLine("%s #%d: no reply for cmd=%d", roleName(c.role), c.id, cmd);
    for (const auto& reply : replies) send(c, reply);
}

// Appends one uncompressed frame to the output and tries to write it at once. It may close c, so
// callers must check c.closed before using its descriptor.
void Server::send(Connection& c, const amf3::Value& msg) {
    amf3::Bytes body;
    if (!amf3::encode(msg, body)) {
        logLine("%s #%d: reply cannot be encoded", roleName(c.role), c.id);
        return;
    }
    // The extra byte is the flag: a body of 10 bytes gives length 11 and 15 bytes on the wire.
    uint32_t length = static_cast<uint32_t>(body.size() + 1);
    uint8_t header[5] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                         static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0};
    c.out.insert(c.out.end(), header, header + 5);
    c.out.insert(c.out.end(), body.begin(), body.end());
    // Tested before writing, so the limit covers the unsent backlog plus this message.
    if (c.out.size() > kMaxOutput) return close(c, "peer does not read");
    writeTo(c);
}

void Server::heartbeats(Clock::time_point now) {
    if (_options.heartbeatSeconds <= 0) return;
    static const amf3::Value kHeartbeat = message(100000, {});
    for (auto& [id, c] : _connections) {
        if (c->closed || now < c->nextHeartbeat) continue;
        // Counted from now rather than from the missed deadline, so a delayed loop sends one
        // heartbeat and not a series to catch up.
        c->nextHeartbeat = now + seconds(_options.heartbeatSeconds);
        send(*c, kHeartbeat);
    }
}

// Only received bytes count, so heartbeats sent to a silent peer do not keep it alive.
void Server::dropIdle(Clock::time_point now) {
    if (_options.idleSeconds <= 0) return;
    char why[64];
    std::snprintf(why, sizeof why, "no byte for %g s", _options.idleSeconds);
    for (auto& [id, c] : _connections)
        if (!c->closed && now - c->lastInput >= seconds(_options.idleSeconds)) close(*c, why);
}

// Milliseconds until the earliest heartbeat or idle deadline, or -1 to wait without limit when
// there is none.
int Server::pollTimeoutMs(Clock::time_point now) const {
    auto next = Clock::time_point::max();
    for (const auto& [id, c] : _connections) {
        if (_options.heartbeatSeconds > 0) next = std::min(next, c->nextHeartbeat);
        if (_options.idleSeconds > 0) next = std::min(next, c->lastInput + seconds(_options.idleSeconds));
    }
    if (next == Clock::time_point::max()) return -1;
    if (next <= now) return 0;
    // The cast rounds down, so 1 is added: with 0.4 ms left, a timeout of 0 would spin until the
    // deadline.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
    // Capped before narrowing, so a distant deadline cannot overflow int; waking early merely
    // recomputes the timeout.
    return static_cast<int>(std::min<long long>(ms, 60000));
}

void Server::run(int stopFd) {
    logLine("world server on 127.0.0.1:%d, game server on 127.0.0.1:%d", _worldPort, _gamePort);
    for (;;) {
        std::vector<pollfd> fds = {
            {stopFd, POLLIN, 0}, {_worldListener, POLLIN, 0}, {_gameListener, POLLIN, 0}};
        // Holds the connections in the order of fds from index 3 on. Accepting below adds to the
        // map without moving existing connections, so these pointers hold, and newcomers wait for
        // the next pass.
        std::vector<Connection*> polled;
        for (auto& [id, c] : _connections) {
            fds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
            polled.push_back(c.get());
        }
        int n = ::poll(fds.data(), fds.size(), pollTimeoutMs(Clock::now()));
        // After an interrupted poll the pass goes on: revents are still the zeros set above, and
        // the timers below run as usual.
        if (n < 0 && errno != EINTR) {
            logLine("poll: %s", std::strerror(errno));
            return;
        }
        if (fds[0].revents) return;
        if (n > 0) {
            if (fds[1].revents & POLLIN) accept(_worldListener, Role::World);
            if (fds[2].revents & POLLIN) accept(_gameListener, Role::Game);
            for (size_t i = 0; i < polled.size(); ++i) {
                short ev = fds[i + 3].revents;
                Connection& c = *polled[i];
                // Hang-ups and errors also go to readFrom, where recv reports the end or the cause
                // and the connection is closed.
                if (ev & (POLLIN | POLLHUP | POLLERR)) readFrom(c);
                if (!c.closed && (ev & POLLOUT)) writeTo(c);
            }
        }
        heartbeats(Clock::now());
        dropIdle(Clock::now());
        // The only place entries leave the map, after everything that holds pointers or iterators
        // into it is done. It also keeps descriptors of -1 out of the next poll.
        std::erase_if(_connections, [](const auto& entry) { return entry.second->closed; });
    }
}

}  // namespace devserver
