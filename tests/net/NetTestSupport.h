#pragma once

// Small loopback server and byte helpers for the connection tests. Every wait is bounded.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../support/ProcessState.h"
#include "../support/TestEngine.h"
#include "engine/base/Director.h"

namespace nettest {

using Bytes = std::vector<uint8_t>;
constexpr int kWaitMs = 10000;

inline Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

inline Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// 4-byte big-endian length (flag + body), flag, body.
inline Bytes frame(const Bytes& body, uint8_t flag = 0) {
    uint32_t len = static_cast<uint32_t>(body.size() + 1);
    Bytes out(body.size() + 5);
    out[0] = uint8_t(len >> 24);
    out[1] = uint8_t(len >> 16);
    out[2] = uint8_t(len >> 8);
    out[3] = uint8_t(len);
    out[4] = flag;
    std::copy(body.begin(), body.end(), out.begin() + 5);
    return out;
}

// A listening socket on the loopback address of the given family, on a free port.
class TestServer {
public:
    explicit TestServer(int family = AF_INET, int rcvbuf = 0, int backlog = 8) {
        _fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_fd < 0) return;
        int one = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (rcvbuf > 0) ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_storage ss{};
        socklen_t len;
        if (family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            len = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&ss);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof *a;
        }
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(_fd, backlog) != 0) {
            ::close(_fd);
            _fd = -1;
            return;
        }
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&ss), &len);
        _port = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    }
    ~TestServer() {
        for (int c : _clients) ::close(c);
        if (_fd >= 0) ::close(_fd);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool ok() const { return _fd >= 0; }
    int port() const { return _port; }

    // The next connection, or -1 when none arrives in time. Closed with the server.
    int accept(int timeoutMs = kWaitMs) {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return -1;
        int c = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) _clients.push_back(c);
        return c;
    }
    // Orderly close of an accepted connection, or with a reset instead.
    void closeClient(int fd, bool reset = false) {
        if (reset) {
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        std::erase(_clients, fd);
        ::close(fd);
    }
    // Whether a connection is waiting to be accepted.
    bool pending(int timeoutMs) {
        pollfd p{_fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 1;
    }

private:
    int _fd = -1;
    int _port = 0;
    std::vector<int> _clients;
};

// A plain blocking client connection to 127.0.0.1:port (-1 on failure); the caller closes it.
inline int dial(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A port with nothing listening on it.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Reads exactly n bytes; false on timeout or end of stream.
inline bool readExactly(int fd, size_t n, Bytes& out, int timeoutMs = kWaitMs) {
    out.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
        uint8_t buf[4096];
        ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) return false;
        out.insert(out.end(), buf, buf + r);
    }
    return true;
}

inline Bytes readExactly(int fd, size_t n) {
    Bytes out;
    readExactly(fd, n, out);
    return out;
}

// True when the peer closed (or reset) within the wait.
inline bool waitClosed(int fd, int timeoutMs = kWaitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
        uint8_t buf[4096];
        ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return true;
    }
}

// True when nothing (more) arrives within the wait: used only to check that nothing was written.
inline bool quiet(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 0;
}

inline bool writeAll(int fd, const Bytes& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t w = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

using testsupport::runFrames;
using testsupport::runFramesUntil;

}  // namespace nettest
