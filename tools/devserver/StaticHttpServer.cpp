/*
 * Serves regular files below one root folder over HTTP/1.0, one request per connection. start
 * binds the listener and runs acceptLoop on its own thread, which gives each accepted socket to a
 * detached thread running serve. That thread reads the request head, maps the target to a file
 * with resolve, and sends it through sendBody or answers with a short status text. The threads
 * share _stopping, polled by the accept, request and body loops, and _active, the count of serving
 * threads. stop sets the first and waits for the second to reach zero before closing the listener.
 */
#include "StaticHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Listen.h"

namespace devserver {
namespace {

// Tested before each read, so a head can pass it by one buffer: at most 8191 + 2048 = 10239 bytes.
constexpr size_t kMaxRequestHead = 8192;
// Also the longest a waiting loop takes to notice a stop.
constexpr int kPollMs = 100;
constexpr size_t kBodyChunk = 65536;
constexpr int kIdleLimitMs = 10000;  // a client that sends no request in time is dropped

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of the path; false for a malformed escape or a NUL byte.
bool decodePath(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // Both digits must be there: "%4" at the end fails, "%2e" gives 2 * 16 + 14 = 46, a
            // dot. A "+" stays a plus.
            if (i + 2 >= in.size()) return false;
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // The name later goes through c_str(), which would end at a NUL, so the name checked and
        // the name opened would differ.
        if (c == '\0') return false;
        out += c;
    }
    return true;
}

// Goes by the suffix, case included, so "A.PNG" is sent as plain bytes. serve passes the resolved
// path, so for a link the target's name decides.
const char* contentType(const std::string& path) {
    struct Kind {
        const char* suffix;
        const char* type;
    };
    static const Kind kinds[] = {
        {".zip", "application/zip"}, {".png", "image/png"},       {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},     {".xml", "application/xml"}, {".json", "application/json"},
        {".html", "text/html"},      {".txt", "text/plain"},      {".sha256", "text/plain"},
    };
    for (const Kind& k : kinds) {
        const size_t n = std::strlen(k.suffix);
        if (path.size() >= n && path.compare(path.size() - n, n, k.suffix) == 0) return k.type;
    }
    return "application/octet-stream";
}

// send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client that has gone
// into an error return instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The body repeats the status, as in "404 Not Found" and a newline, 14 bytes. The reason must stay
// short enough for the whole head to fit 256 bytes, because n is used as the length to send.
void sendStatus(int fd, int status, const char* reason) {
    char head[256];
    const std::string body = std::to_string(status) + " " + reason + "\n";
    const int n = std::snprintf(head, sizeof head,
                                "HTTP/1.0 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %zu\r\n"
                                "Connection: close\r\n\r\n",
                                status, reason, body.size());
    if (sendAll(fd, head, static_cast<size_t>(n))) sendAll(fd, body.data(), body.size());
}

}  // namespace

// The root is made canonical because resolve compares it with canonical file paths. One that
// cannot be resolved is kept as given, for start to name in its error.
StaticHttpServer::StaticHttpServer(std::string root, size_t bytesPerSecond)
    : _bytesPerSecond(bytesPerSecond) {
    char resolved[PATH_MAX];
    _root = ::realpath(root.c_str(), resolved) ? std::string(resolved) : root;
    while (_root.size() > 1 && _root.back() == '/') _root.pop_back();
}

StaticHttpServer::~StaticHttpServer() {
    stop();
}

bool StaticHttpServer::start(int port, std::string& error) {
    struct stat st {};
    if (::stat(_root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "--http-root " + _root + " is not a folder";
        return false;
    }
    const Listener listener = listenOnLoopback(port, 32);
    if (listener.noSocket) {
        error = std::string("http socket: ") + std::strerror(errno);
        return false;
    }
    if (listener.fd < 0) {
        error = "http server on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // Set before the thread starts, because acceptLoop reads _listener without a lock. The port
    // comes from the listener, since the one asked for may be 0.
    _listener = listener.fd;
    _port = listener.port;
    logLine("http server on 127.0.0.1:%d, root %s", _port, _root.c_str());
    _acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

// The exchange lets the destructor follow an explicit stop without harm. The order matters: once
// the acceptor is joined _active can no longer rise, so zero means that no thread uses this
// object. _stopping is not reset, so a stopped server cannot serve again.
void StaticHttpServer::stop() {
    if (_stopping.exchange(true)) return;
    if (_acceptor.joinable()) _acceptor.join();
    // Connections notice the stop within one poll period or one buffer sent.
    while (_active.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (_listener >= 0) ::close(_listener);
    _listener = -1;
}

void StaticHttpServer::acceptLoop() {
    while (!_stopping.load()) {
        // Waiting in poll with a timeout, not in accept, lets the loop look at _stopping when no
        // client comes.
        pollfd p{_listener, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Counted before the thread exists. Counted inside it, stop could read zero while a new
        // thread was still about to use this object.
        _active.fetch_add(1);
        std::thread([this, fd] {
            serve(fd);
            // Must stay the thread's last use of this object, which may be destroyed as soon as
            // the count is zero.
            _active.fetch_sub(1);
        }).detach();
    }
}

// The query is cut off before decoding, so "/a.zip?v=3" means "/a.zip" while an escaped "%3F"
// remains part of the name.
std::string StaticHttpServer::resolve(const std::string& target) const {
    std::string path = target.substr(0, target.find_first_of("?#"));
    std::string decoded;
    if (path.empty() || path[0] != '/' || !decodePath(path, decoded)) return "";
    // No component may climb out of the root.
    size_t start = 1;
    // In "/a/../b" the second component starts at 3 and ends at 5, is exactly "..", and the target
    // is refused. Names such as "..." pass.
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        if (decoded.compare(start, end - start, "..") == 0 && end - start == 2) return "";
        start = end + 1;
    }
    // realpath follows links and fails for a name that does not exist. The prefix test below
    // includes the slash, so a root "/srv/www" does not match "/srv/www2/x".
    char resolved[PATH_MAX];
    if (::realpath((_root + decoded).c_str(), resolved) == nullptr) return "";
    const std::string full = resolved;
    // A link inside the root that leads elsewhere is not served either.
    if (full.compare(0, _root.size() + 1, _root + "/") != 0) return "";
    // Folders end here too: there is no listing and no index page.
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    return full;
}

const char* StaticHttpServer::sendBody(int fd, int in, long long& sent) {
    using Clock = std::chrono::steady_clock;
    // At 50000 bytes per second a slice is 5000 bytes. A rate of 5 would give 0, which is raised
    // to 1, because a read of 0 bytes would look like the end of the file. From 655360 up the
    // slice is the whole buffer.
    std::vector<char> buffer(kBodyChunk);
    // With a rate, a tenth of a second's worth at a time, each sent when the rate allows it.
    const size_t slice =
        _bytesPerSecond > 0 ? std::clamp<size_t>(_bytesPerSecond / 10, 1, buffer.size()) : buffer.size();
    const Clock::time_point began = Clock::now();
    for (;;) {
        if (_stopping.load()) return "stopped";
        const ssize_t r = ::read(in, buffer.data(), slice);
        if (r == 0) return nullptr;
        if (r < 0) return "unreadable";
        if (!sendAll(fd, buffer.data(), static_cast<size_t>(r))) return "aborted";
        // Grows by whole slices; one that broke off midway is not counted.
        sent += r;
        if (_bytesPerSecond == 0) continue;
        // Reckoned from the start and the total sent, not from the last slice, so small delays do
        // not add up: at 50000 bytes per second, 5000 bytes are due at 0.1 s and 10000 at 0.2 s.
        const Clock::time_point due =
            began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                        static_cast<double>(sent) / static_cast<double>(_bytesPerSecond)));
        // In short naps, so a stop is noticed whatever the rate.
        while (!_stopping.load() && Clock::now() < due)
            std::this_thread::sleep_until(std::min(due, Clock::now() + std::chrono::milliseconds(kPollMs)));
    }
}

// Owns fd and closes it on each way out.
void StaticHttpServer::serve(int fd) {
    std::string head;
    char buffer[2048];
    int idleMs = 0;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead && !_stopping.load() &&
           idleMs < kIdleLimitMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) {
            // Grows with each poll that brings nothing and is not reset by arriving bytes: 100
            // such polls make up the 10 seconds.
            idleMs += kPollMs;
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
    }
    // Just the request line is used; headers are read and ignored. In "GET /a.zip HTTP/1.0" the
    // spaces are at 3 and 10, which leaves 6 characters of target. Without a second space the rest
    // of the line is the target.
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
    if (lineEnd == std::string::npos || sp1 == std::string::npos) {
        // A client that sent nothing gets no answer, just the close.
        if (!head.empty()) sendStatus(fd, 400, "Bad Request");
        ::close(fd);
        return;
    }
    const std::string method = line.substr(0, sp1);
    const std::string target =
        line.substr(sp1 + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp1 - 1);
    if (method != "GET" && method != "HEAD") {
        logLine("http %s %s 405", method.c_str(), target.c_str());
        sendStatus(fd, 405, "Method Not Allowed");
        ::close(fd);
        return;
    }
    const std::string file = resolve(target);
    const int in = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The size is asked of the open descriptor, so it belongs to the file being sent even if the
    // name has since been given to another.
    if (in < 0 || ::fstat(in, &st) != 0) {
        if (in >= 0) ::close(in);
        logLine("http %s %s 404", method.c_str(), target.c_str());
        sendStatus(fd, 404, "Not Found");
        ::close(fd);
        return;
    }
    char response[256];
    const int n = std::snprintf(response, sizeof response,
                                "HTTP/1.0 200 OK\r\nContent-Type: %s\r\nContent-Length: %lld\r\n"
                                "Connection: close\r\n\r\n",
                                contentType(file), static_cast<long long>(st.st_size));
    long long sent = 0;
    // HEAD gets the same header, length included, and counts as success without a body.
    const char* failed = !sendAll(fd, response, static_cast<size_t>(n)) ? "aborted"
                         : method == "GET"                              ? sendBody(fd, in, sent)
                                                                        : nullptr;
    if (!failed)
        logLine("http %s %s 200 %lld bytes", method.c_str(), target.c_str(),
                static_cast<long long>(st.st_size));
    else
        logLine("http %s %s %s after %lld of %lld bytes", method.c_str(), target.c_str(), failed, sent,
                static_cast<long long>(st.st_size));
    ::close(in);
    ::close(fd);
}

}  // namespace devserver
