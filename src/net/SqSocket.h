#pragma once

#include <cstdint>

// One blocking TCP descriptor with the readiness poll the connection worker uses. Owns its descriptor:
// closed by Close() or on destruction.
class SqSocket {
public:
    // Readiness codes of Select().
    enum : int { SELECT_ERROR = -1, SELECT_READABLE = -2, SELECT_NOT_MARKED = -3, SELECT_TIMEOUT = -4 };

    SqSocket() = default;
    explicit SqSocket(int fd) : _fd(fd) {}
    ~SqSocket() { Close(); }
    SqSocket(const SqSocket&) = delete;
    SqSocket& operator=(const SqSocket&) = delete;

    bool Create(int family, int type, int protocol);
    // Connects the descriptor made by Create to host (a numeric address of that family) and port.
    bool Connect(const char* host, unsigned short port);
    // Connects to a resolved address as it stands (family, address, port, IPv6 scope).
    bool Connect(const struct sockaddr* address, unsigned int length);
    // errno of the last failed Connect (0 when the address could not be used at all).
    int lastError() const { return _lastError; }
    int Select() { return Select(_fd); }
    // The same wait on a descriptor the caller does not own; a descriptor closed meanwhile reports
    // an error or a spurious readiness, which the caller re-checks under its own lock.
    static int Select(int fd);
    // Writes everything: the total, or -1 when a write fails or makes no progress within the send timeout.
    long Send(const char* data, long len, long flags);
    // One read; 0 when the peer has closed, -1 on error (errno tells EAGAIN from a real error).
    long Recv(char* buf, long len, long flags);
    void Close();

    int fd() const { return _fd; }
    bool valid() const { return _fd >= 0; }
    // Gives up the descriptor without closing it.
    int release();
    // Closes the current descriptor and owns fd from now on.
    void adopt(int fd);

    // How long one write may make no progress before it counts as failed (a peer that stopped reading).
    static void setSendTimeoutMillis(int ms);
    static int sendTimeoutMillis();

private:
    int _fd = -1;
    int _lastError = 0;
};
