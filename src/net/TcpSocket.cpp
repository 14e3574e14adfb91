/*
 * Opens a blocking stream connection, moves bytes over it and builds the text header for the
 * gateway. connect() resolves the host for both address families, tries at most two of the
 * results, and then falls back to a separate IPv4 lookup. Each attempt creates its own socket, and
 * the last failure is kept so that failureText() can explain a false result. A connected
 * descriptor can afterwards be handed to another TcpSocket with moveTo().
 */
#include "net/TcpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/base/Log.h"

namespace {

constexpr size_t kKestrovaHeaderMax = 1023;

struct AddrInfoList {
    addrinfo* head = nullptr;
    // Frees the list on every way out of the scope; the test covers a lookup that failed and left
    // head null.
    ~AddrInfoList() {
        if (head) ::freeaddrinfo(head);
    }
};

// One resolved address, kept whole: family, address, port and the IPv6 scope of a link-local one.
struct Choice {
    int family = 0, type = 0, protocol = 0;
    sockaddr_storage address{};
    socklen_t length = 0;
    bool valid() const { return length > 0; }
};

Choice choiceOf(const addrinfo* ai) {
    Choice c;
    // A missing entry or an address too large for the storage gives length 0, which valid()
    // reports as unusable. That lets connect() pass a null lastV6 without a test of its own.
    if (!ai || !ai->ai_addr || ai->ai_addrlen > sizeof c.address) return c;
    c.family = ai->ai_family;
    c.type = ai->ai_socktype;
    c.protocol = ai->ai_protocol;
    std::memcpy(&c.address, ai->ai_addr, ai->ai_addrlen);
    c.length = ai->ai_addrlen;
    return c;
}

// The IPv4 fallback resolves through getaddrinfo restricted to IPv4 (gethostbyname is not thread-safe,
// and two connection workers may resolve at once); host itself when it is dotted IPv4 text.
Choice fallbackIpv4(const char* host, unsigned short port) {
    Choice c;
    c.family = AF_INET;
    c.type = SOCK_STREAM;
    auto* a = reinterpret_cast<sockaddr_in*>(&c.address);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    AddrInfoList list;
    bool found = false;
    if (::getaddrinfo(host, nullptr, &hints, &list.head) == 0) {
        for (addrinfo* ai = list.head; ai && !found; ai = ai->ai_next) {
            if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
                *a = *reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
                found = true;
            }
        }
    }
    // When the lookup yields no IPv4 entry, the host is still accepted if it is dotted text;
    // anything else returns an invalid choice.
    if (!found && ::inet_pton(AF_INET, host, &a->sin_addr) != 1) return Choice{};
    a->sin_family = AF_INET;
    // The lookup was given no service name, so the port has to be filled in here, in network byte
    // order: 80 is stored as the bytes 0 and 80.
    a->sin_port = htons(port);
    c.length = sizeof(sockaddr_in);
    return c;
}

}  // namespace

bool TcpSocket::connectAttempt(int family, int type, int protocol, const sockaddr* address,
                               unsigned int length) {
    if (!_socket.Create(family, type, protocol)) {
        _failure = errno;
        return false;
    }
    if (_socket.Connect(address, length)) return true;
    _failure = _socket.lastError();
    // POSIX leaves a socket's state unspecified after a failed connect, so it is closed and the
    // next attempt starts with a new one.
    _socket.Close();
    return false;
}

bool TcpSocket::connect(const char* host, unsigned short port) {
    close();
    _port = port;
    _failure = 0;
    // Both failure records are reset, so failureText() does not report the cause of an earlier
    // call.
    _resolverFailure.clear();
    if (!host) return false;
    // Made first so that a resolution failure still has a socket for the fallback.
    if (!_socket.Create(AF_INET, SOCK_STREAM, 0)) {
        _failure = errno;
        return false;
    }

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
        _resolverFailure = ::gai_strerror(rc);
    } else {
        const addrinfo *lastV4 = nullptr, *lastV6 = nullptr, *last = nullptr;
        for (const addrinfo* ai = list.head; ai; ai = ai->ai_next) {
            last = ai;
            if (ai->ai_family == AF_INET) lastV4 = ai;
            if (ai->ai_family == AF_INET6) lastV6 = ai;
        }
        // For a list of one IPv6 address followed by two IPv4 ones, the second IPv4 address is
        // tried first and the IPv6 one next. Without an IPv4 entry the first choice is the last
        // entry of the list.
        Choice first = choiceOf(lastV4 ? lastV4 : last), second = choiceOf(lastV6);
        // The attempts below create sockets of the family they need, so the IPv4 one made above is
        // given up first.
        _socket.Close();
        for (const Choice* c : {&first, &second}) {
            if (c->valid() && connectAttempt(c->family, c->type, c->protocol,
                                             reinterpret_cast<const sockaddr*>(&c->address), c->length)) {
                _connectState = 1;
                return true;
            }
        }
    }
    // Reached when resolution failed and also when neither choice connected.
    Choice fallback = fallbackIpv4(host, port);
    _connectState = fallback.valid() && connectAttempt(AF_INET, SOCK_STREAM, 0,
                                                       reinterpret_cast<const sockaddr*>(&fallback.address),
                                                       fallback.length)
                        ? 1
                        : 0;
    if (!_connectState) _socket.Close();
    return _connectState == 1;
}

std::string TcpSocket::failureText() const {
    // A system error outranks the resolver's text: if the lookup failed but the fallback was then
    // refused, the refusal is reported.
    if (_failure) return std::error_code(_failure, std::generic_category()).message();
    if (!_resolverFailure.empty()) return _resolverFailure;
    return "no usable address";
}

void TcpSocket::close() {
    _socket.Close();
    _connectState = 0;
}

void TcpSocket::shutdown() {
    // A thread blocked in recv() on this connection is woken, while the descriptor number stays
    // taken and cannot be reused under it.
    if (_socket.valid()) ::shutdown(_socket.fd(), SHUT_RDWR);
}

int32_t TcpSocket::send(const char* data, int32_t len, int32_t /*flags*/) {
    long n = _socket.Send(data, len, 0);
    // A partial write counts as a failure: 60 of 100 bytes gives -1, and the caller cannot tell
    // how much went out.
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
    // The state follows the descriptor now held, so the target is not marked connected when there
    // was nothing to hand over.
    to._connectState = to._socket.valid() ? 1 : 0;
    to._port = _port;
    _connectState = 0;
}

bool formatKestrovaHeader(const char* host, int port, std::string& out) {
    char buf[kKestrovaHeaderMax + 1];
    int n = std::snprintf(buf, sizeof buf, "brq_l7_forward\r\nHost:%s:%d\r\n\r\n", host ? host : "", port);
    // snprintf returns the length the full text needs, so a value above the limit means it was
    // cut. The fixed text takes 26 characters: with a four-digit port, a host of 993 characters
    // fits and one of 994 is refused, leaving out unchanged.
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
