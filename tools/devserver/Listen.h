#pragma once

namespace devserver {

// A listening TCP socket on 127.0.0.1 (port 0 picks a free one), close-on-exec, address reuse on.
struct Listener {
    int fd = -1;            // -1 when it failed; errno tells why
    int port = 0;           // the port it is bound to
    bool noSocket = false;  // the failure was making the socket, not binding or listening on it
};
Listener listenOnLoopback(int port, int backlog);

// One line "devserver: TEXT" on standard error (TEXT cut at 1023 bytes), for every part of the server.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace devserver
