#include "net/TcpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

#include "engine/base/Log.h"

namespace {

constexpr size_t kKestrovaHeaderMax = 1023;

struct AddrInfoList {
    addrinfo* head = nullptr;
    ~AddrInfoList() {
        if (head) ::freeaddrinfo(head);
    }
};

// Numeric text of one resolved address, for SqSocket::Connect.
std::string numericHost(const addrinfo* ai) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* addr =
        ai->ai_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(ai->ai_addr)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr);
    return ::inet_ntop(ai->ai_family, addr, text, sizeof text) ? text : "";
}

struct Choice {
    int family = 0, type = 0, protocol = 0;
    std::string address;
    bool valid() const { return !address.empty(); }
};

Choice choiceOf(const addrinfo* ai) {
    if (!ai) return {};
    return {ai->ai_family, ai->ai_socktype, ai->ai_protocol, numericHost(ai)};
}

// The IPv4 fallback resolves through getaddrinfo restricted to IPv4 (gethostbyname is not thread-safe,
// and two connection workers may resolve at once).
std::string fallbackIpv4(const char* host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    AddrInfoList list;
    if (::getaddrinfo(host, nullptr, &hints, &list.head) == 0) {
        for (addrinfo* ai = list.head; ai; ai = ai->ai_next) {
            if (ai->ai_family == AF_INET) return numericHost(ai);
        }
    }
    return host;
}

}  // namespace

bool TcpSocket::connectAttempt(int family, int type, int protocol, const char* address) {
    if (!_socket.Create(family, type, protocol)) return false;
    if (_socket.Connect(address, _port)) return true;
    _socket.Close();
    return false;
}

bool TcpSocket::connect(const char* host, unsigned short port) {
    close();
    _port = port;
    if (!host) return false;
    // Made first so that a resolution failure still has a socket for the fallback.
    if (!_socket.Create(AF_INET, SOCK_STREAM, 0)) return false;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    AddrInfoList list;
    int rc = ::getaddrinfo(host, service, &hints, &list.head);
    if (rc != 0) {
        engine::log("getaddrinfo %s error %s", host, ::gai_strerror(rc));
    } else {
        const addrinfo *lastV4 = nullptr, *lastV6 = nullptr, *last = nullptr;
        for (const addrinfo* ai = list.head; ai; ai = ai->ai_next) {
            last = ai;
            if (ai->ai_family == AF_INET) lastV4 = ai;
            if (ai->ai_family == AF_INET6) lastV6 = ai;
        }
        Choice first = choiceOf(lastV4 ? lastV4 : last), second = choiceOf(lastV6);
        _socket.Close();
        for (const Choice* c : {&first, &second}) {
            if (c->valid() && connectAttempt(c->family, c->type, c->protocol, c->address.c_str())) {
                _connectState = 1;
                return true;
            }
        }
    }
    std::string address = fallbackIpv4(host);
    _connectState = connectAttempt(AF_INET, SOCK_STREAM, 0, address.c_str()) ? 1 : 0;
    return _connectState == 1;
}

void TcpSocket::close() {
    _socket.Close();
    _connectState = 0;
}

void TcpSocket::shutdown() {
    if (_socket.valid()) ::shutdown(_socket.fd(), SHUT_RDWR);
}

int32_t TcpSocket::send(const char* data, int32_t len, int32_t /*flags*/) {
    long n = _socket.Send(data, len, 0);
    return n == len ? len : -1;
}

int32_t TcpSocket::recv(char* buf, int32_t size, int32_t /*flags*/) {
    return static_cast<int32_t>(_socket.Recv(buf, size, 0));
}

int TcpSocket::select() {
    return _socket.Select();
}

void TcpSocket::moveTo(TcpSocket& to) {
    to._socket.adopt(_socket.release());
    to._connectState = to._socket.valid() ? 1 : 0;
    to._port = _port;
    _connectState = 0;
}

bool formatKestrovaHeader(const char* host, int port, std::string& out) {
    char buf[kKestrovaHeaderMax + 1];
    int n = std::snprintf(buf, sizeof buf, "brq_l7_forward\r\nHost:%s:%d\r\n\r\n", host ? host : "", port);
    if (n < 0 || static_cast<size_t>(n) > kKestrovaHeaderMax) return false;
    out.assign(buf, static_cast<size_t>(n));
    return true;
}

int32_t sendKestrovaHeader(TcpSocket* socket, const char* host, int port) {
    std::string header;
    if (!socket || !formatKestrovaHeader(host, port, header)) return -1;
    int32_t rc = socket->send(header.data(), static_cast<int32_t>(header.size()), 0);
    engine::log("SEND TO KESTROVA RETURN %d", rc);
    return rc;
}
