#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace devserver {

// A static HTTP/1.0 server of the files below one folder on 127.0.0.1: version files, update packages,
// their ".sha256" digests and pictures, for trying resource updates and downloads locally. GET and
// HEAD only; one thread per connection; a name that leaves the folder (a ".." component, a link to
// elsewhere) is not found.
class StaticHttpServer {
public:
    // A rate above 0 limits every response body to that many bytes per second (to watch a
    // download's progress on a fast link).
    explicit StaticHttpServer(std::string root, size_t bytesPerSecond = 0);
    ~StaticHttpServer();
    StaticHttpServer(const StaticHttpServer&) = delete;
    StaticHttpServer& operator=(const StaticHttpServer&) = delete;

    // Binds the listener (port 0 takes a free one) and starts serving; false with a reason otherwise.
    bool start(int port, std::string& error);
    int port() const { return _port; }
    void stop();

private:
    void acceptLoop();
    void serve(int fd);
    // The file's bytes at the rate: null when all went out, else why not ("aborted" by the client,
    // "stopped", "unreadable"). `sent` counts what went out.
    const char* sendBody(int fd, int in, long long& sent);
    // The file for a request target, or "" when there is none inside the root.
    std::string resolve(const std::string& target) const;

    std::string _root;  // canonical, without a final "/"
    size_t _bytesPerSecond;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::thread _acceptor;
    std::atomic<int> _active{0};  // connections being served
};

}  // namespace devserver
