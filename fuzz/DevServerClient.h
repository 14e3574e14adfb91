#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

// Sends `data` to 127.0.0.1:port as one connection, ends the sending side and returns what came back
// before the server closed. A server that neither reads nor closes within a minute is a fault.
inline std::string exchange(int port, const uint8_t* data, size_t size) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
    std::string reply;
    char buf[16384];
    size_t sent = 0;
    bool writing = true;
    for (;;) {
        if (writing && sent == size) {
            ::shutdown(fd, SHUT_WR);
            writing = false;
        }
        pollfd p{fd, short(POLLIN | (writing ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 60000) <= 0) std::abort();
        if (p.revents & POLLIN || p.revents & (POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;  // closed (or reset once the server gave up on the rest)
            reply.append(buf, size_t(n));
        }
        if (writing && p.revents & POLLOUT) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0) break;
            sent += size_t(n);
        }
    }
    ::close(fd);
    return reply;
}

}  // namespace fuzzsupport
