#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Ref.h"
#include "net/SqSocket.h"

// One blocking TCP connection: name resolution over both address families with an IPv4 fallback, a
// short readiness poll, a send-everything write and a plain read.
class TcpSocket : public engine::Ref {
public:
    TcpSocket() = default;
    ~TcpSocket() override { close(); }

    // Blocks until an attempt connects or every attempt failed.
    bool connect(const char* host, unsigned short port);
    void close();
    // Ends both directions but keeps the descriptor (safe while another thread uses it).
    void shutdown();
    int32_t send(const char* data, int32_t len, int32_t flags);
    int32_t recv(char* buf, int32_t size, int32_t flags);
    int select();
    int connectState() const { return _connectState; }
    // Why the last connect failed, as the system words it ("Connection refused", ...).
    std::string failureText() const;

    // Hands the connected descriptor to `to` (which closes its own first); this socket is left closed.
    void moveTo(TcpSocket& to);
    int descriptor() const { return _socket.fd(); }

private:
    bool connectAttempt(int family, int type, int protocol, const struct sockaddr* address,
                        unsigned int length);

    SqSocket _socket;
    int _connectState = 0;
    unsigned short _port = 0;
    int _failure = 0;              // errno of the last failed attempt
    std::string _resolverFailure;  // the resolver's text when resolution failed
};

// The gateway's routing header: "brq_l7_forward\r\nHost:%s:%d\r\n\r\n". False when it would not fit the
// gateway's 1023 bytes; then nothing must be sent.
bool formatKestrovaHeader(const char* host, int port, std::string& out);
// Writes the header on a freshly connected socket and logs the result; -1 (nothing written) when the
// header does not fit.
int32_t sendKestrovaHeader(TcpSocket* socket, const char* host, int port);
