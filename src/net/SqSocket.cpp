#include "net/SqSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

std::atomic<int> g_sendTimeoutMs{5000};

// The wait of one readiness poll: 300 microseconds.
constexpr int kSelectWaitMicros = 300;

}  // namespace

void SqSocket::setSendTimeoutMillis(int ms) {
    g_sendTimeoutMs = ms > 0 ? ms : 1;
}
int SqSocket::sendTimeoutMillis() {
    return g_sendTimeoutMs;
}

bool SqSocket::Create(int family, int type, int protocol) {
    Close();
    _fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return _fd >= 0;
}

bool SqSocket::Connect(const char* host, unsigned short port) {
    _lastError = 0;
    if (_fd < 0 || !host) return false;
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (auto* a4 = reinterpret_cast<sockaddr_in*>(&ss); ::inet_pton(AF_INET, host, &a4->sin_addr) == 1) {
        a4->sin_family = AF_INET;
        a4->sin_port = htons(port);
        len = sizeof(sockaddr_in);
    } else if (auto* a6 = reinterpret_cast<sockaddr_in6*>(&ss);
               ::inet_pton(AF_INET6, host, &a6->sin6_addr) == 1) {
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(port);
        len = sizeof(sockaddr_in6);
    } else {
        return false;
    }
    return Connect(reinterpret_cast<sockaddr*>(&ss), len);
}

bool SqSocket::Connect(const sockaddr* address, unsigned int length) {
    _lastError = 0;
    if (_fd < 0 || !address) return false;
    int rc = ::connect(_fd, address, static_cast<socklen_t>(length));
    if (rc < 0 && errno == EINTR) {
        // An interrupted connect goes on in the background: wait for its outcome instead of restarting it.
        pollfd p{_fd, POLLOUT, 0};
        while ((rc = ::poll(&p, 1, -1)) < 0 && errno == EINTR) {
        }
        int err = 0;
        socklen_t errLen = sizeof err;
        if (rc == 1 && ::getsockopt(_fd, SOL_SOCKET, SO_ERROR, &err, &errLen) == 0 && err == 0) {
            rc = 0;
        } else {
            errno = err ? err : errno;
            rc = -1;
        }
    }
    if (rc != 0) {
        _lastError = errno;
        return false;
    }
    // Set only now: on Linux the send timeout would also cut a connect short, and a connect has no limit
    // of its own. From here a write that makes no progress for this long fails with EAGAIN.
    int ms = g_sendTimeoutMs;
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return true;
}

int SqSocket::Select(int fd) {
    if (fd < 0) return SELECT_ERROR;
    pollfd p{fd, POLLIN, 0};
    // poll() takes milliseconds; ppoll gives the short wait the worker expects.
    timespec ts{0, kSelectWaitMicros * 1000};
    int rc = ::ppoll(&p, 1, &ts, nullptr);
    if (rc < 0) return errno == EINTR ? SELECT_TIMEOUT : SELECT_ERROR;
    if (rc == 0) return SELECT_TIMEOUT;
    if (p.revents & POLLNVAL) return SELECT_ERROR;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) return SELECT_NOT_MARKED;
    char b;
    ssize_t n = ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return SELECT_ERROR;
    return SELECT_READABLE;
}

long SqSocket::Send(const char* data, long len, long /*flags*/) {
    if (_fd < 0 || len < 0 || (len > 0 && !data)) return -1;
    long total = 0;
    while (total < len) {
        // MSG_NOSIGNAL: a peer that has gone away fails the write instead of raising SIGPIPE.
        ssize_t n = ::send(_fd, data + total, static_cast<size_t>(len - total), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        total += n;
    }
    return total;
}

long SqSocket::Recv(char* buf, long len, long /*flags*/) {
    if (_fd < 0 || len <= 0 || !buf) return -1;
    ssize_t n;
    // Never blocks: the worker holds its receive lock around the read.
    do {
        n = ::recv(_fd, buf, static_cast<size_t>(len), MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n;
}

void SqSocket::Close() {
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
}

int SqSocket::release() {
    int fd = _fd;
    _fd = -1;
    return fd;
}

void SqSocket::adopt(int fd) {
    Close();
    _fd = fd;
}
