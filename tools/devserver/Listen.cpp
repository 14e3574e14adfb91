/*
 * Makes the loopback TCP listeners for the game and HTTP servers and writes log lines to standard
 * error.
 */
#include "Listen.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace devserver {

Listener listenOnLoopback(int port, int backlog) {
    Listener result;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // There is no descriptor to close yet; the flag lets callers name the failing step while
        // errno holds the reason.
        result.noSocket = true;
        return result;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // getsockname overwrites addr with the real address, so port 0 comes back as the port the
    // system picked.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        const int saved = errno;  // close() must not hide why it failed
        ::close(fd);
        errno = saved;
        return result;
    }
    result.fd = fd;
    result.port = ntohs(addr.sin_port);
    return result;
}

void logLine(const char* format, ...) {
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // One fprintf call writes the finished line, so lines logged by several threads do not mix.
    std::fprintf(stderr, "devserver: %s\n", buf);
}

}  // namespace devserver
