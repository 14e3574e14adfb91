// A real HTTP server on 127.0.0.1 with routes the test sets, and zip packages written with minizip.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/Files.h"
#include "../support/FullListenQueue.h"

namespace updatetest {

namespace fs = std::filesystem;

// One route's answer.
struct Route {
    // The setters below return the route itself, so a test can chain them onto a temporary, as in
    // Route(200, body).slow(1).
    Route(int status = 200, std::string body = "", std::string location = "")
        : status(status), body(std::move(body)), location(std::move(location)) {}
    // Pauses `ms` between 1 KiB chunks.
    Route& slow(int ms) {
        chunkDelayMs = ms;
        return *this;
    }
    // Sends the body `bytes` at a time, `ms` apart: fast enough for a low-speed abort never to fire.
    Route& trickled(size_t bytes, int ms) {
        chunkSize = bytes;
        chunkDelayMs = ms;
        return *this;
    }
    // Closes the connection after `bytes` bytes of the body.
    Route& truncated(size_t bytes) {
        sendBytes = bytes;
        return *this;
    }
    // Sends `bytes` bytes of the body, then keeps the connection open and silent.
    Route& stalled(size_t bytes) {
        sendBytes = bytes;
        stallAfterSend = true;
        return *this;
    }
    // No Content-Length: the body ends with the connection.
    Route& sizeUnknown() {
        announceSize = false;
        return *this;
    }

    int status;
    std::string body;
    std::string location;
    // The size announced is that of the whole body even when sendBytes cuts it: a 5000-byte body
    // with truncated(100) announces 5000 and delivers 100, which lets the client see that the
    // transfer is incomplete.
    bool announceSize = true;
    // serve() takes the smaller of this and the body's size, so the default sends the whole body.
    size_t sendBytes = SIZE_MAX;
    size_t chunkSize = 1024;
    int chunkDelayMs = 0;
    bool stallAfterSend = false;
};

// A static HTTP/1.0 server on a free port of 127.0.0.1; one thread per connection.
class HttpServer {
public:
    HttpServer() {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname() below reads back which one, for
        // url().
        addr.sin_port = 0;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(_listener, 16) != 0) {
            ADD_FAILURE() << "test HTTP server cannot listen";
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        // Started last, when the socket listens and _port is known. The early return above leaves
        // _acceptor without a thread, hence the joinable() check in the destructor.
        _acceptor = std::thread([this] { acceptLoop(); });
    }
    ~HttpServer() {
        // The order matters. The flag ends the loops in serve(), the shutdown wakes the blocked
        // accept4(), and joining the acceptor first means that no thread can be added once the
        // list is taken.
        _stop.store(true);
        ::shutdown(_listener, SHUT_RDWR);
        if (_acceptor.joinable()) _acceptor.join();
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Taken out under the lock but joined outside it: a connection thread may still need
            // _mutex in serve() to finish, and joining it with the lock held would deadlock.
            threads.swap(_threads);
        }
        for (auto& t : threads) t.join();
        ::close(_listener);
    }

    // Replaces an earlier route for the same path. An answer already under way is not affected,
    // since serve() works on its own copy.
    void route(const std::string& path, Route r) {
        std::lock_guard<std::mutex> lock(_mutex);
        _routes[path] = std::move(r);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    // Counts requests as they are read, before the answer goes out and whether or not a route
    // exists, so a test can wait here for a transfer that then stalls.
    int requests(const std::string& path) const {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _hits.find(path);
        return it == _hits.end() ? 0 : it->second;
    }

private:
    void acceptLoop() {
        while (!_stop.load()) {
            int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::lock_guard<std::mutex> lock(_mutex);
            // Finished threads stay in the list until the destructor joins them.
            _threads.emplace_back([this, fd] { serve(fd); });
        }
    }
    // Polls in 50 ms slices so that a silent client cannot hold up the destructor. A hang-up also
    // counts as readable; recv() then returns 0 and ends the read.
    bool waitReadable(int fd) {
        while (!_stop.load()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }
    void sendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would end the test process when the client aborts. A short write is
            // continued by the loop.
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return;
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    void serve(int fd) {
        std::string request;
        char buffer[2048];
        // The whole text is searched after each read, so a blank line split between two reads is
        // still found.
        while (request.find("\r\n\r\n") == std::string::npos && waitReadable(fd)) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // For "GET /a HTTP/1.0" the spaces are at 3 and 6, so the path is substr(4, 2), "/a". A
        // request without a space counts as the empty path.
        const size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        const std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
        Route r;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            ++_hits[path];
            auto it = _routes.find(path);
            // Copied, so that the slow sending below runs without the lock and the test can change
            // routes meanwhile.
            if (it != _routes.end()) r = it->second, found = true;
        }
        if (!found) r = Route{404, "not found"};
        std::string head = "HTTP/1.0 " + std::to_string(r.status) + " X\r\n";
        if (r.announceSize) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        sendAll(fd, head.data(), head.size());
        const size_t total = std::min(r.sendBytes, r.body.size());
        for (size_t done = 0; done < total && !_stop.load();) {
            const size_t n = std::min<size_t>(r.chunkSize, total - done);
            sendAll(fd, r.body.data() + done, n);
            done += n;
            // trickled(1, 500) makes a 200-byte body last 100 seconds. The stop flag is read
            // between chunks, so shutting down waits for one pause at most.
            if (r.chunkDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(r.chunkDelayMs));
        }
        if (r.stallAfterSend)
            while (!_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(fd);
    }

    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _acceptor;
    // Guards _threads, _routes and _hits; mutable because requests() is const.
    mutable std::mutex _mutex;
    std::vector<std::thread> _threads;
    std::map<std::string, Route> _routes;
    std::map<std::string, int> _hits;
};

struct ZipEntry {
    std::string name;
    std::string data;
    bool symlink = false;  // stored with the Unix link type in its attributes
    // When set, the entry claims this size whatever its data inflates to; its CRC covers the first
    // declaredSize bytes of the data (a damaged or hostile package).
    int64_t declaredSize = -1;
};

// Compresses in one call: negative window bits leave out the zlib header, as zip entries require,
// and deflateBound() gives a buffer large enough for Z_FINISH to complete at once.
inline std::string rawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A zip archive in memory, written by minizip through a temp file.
inline std::string makeZip(const std::vector<ZipEntry>& entries) {
    // An array and not a literal, because mkstemp() writes the chosen name into it. The descriptor
    // is closed at once since minizip opens the file by name.
    char pattern[] = "/tmp/citadel-zip-XXXXXX";
    int fd = ::mkstemp(pattern);
    ::close(fd);
    zipFile zip = zipOpen64(pattern, APPEND_STATUS_CREATE);
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        // Octal 0120000 is the symbolic link type and 0777 its permissions; Unix modes sit in the
        // high 16 bits.
        if (e.symlink) info.external_fa = (0120777u << 16);
        // Version made by: Unix (3) so the attributes' high half is read as a file mode.
        const bool raw = e.declaredSize >= 0;
        // With raw set, minizip stores the bytes as already compressed and takes size and CRC from
        // the closing call, which is how an entry can claim a false size. Zip64 is asked for when
        // that size does not fit in 32 bits.
        zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0,
                                raw && e.declaredSize > 0xffffffffLL ? 1 : 0);
        if (raw) {
            const std::string deflated = rawDeflate(e.data);
            zipWriteInFileInZip(zip, deflated.data(), static_cast<unsigned>(deflated.size()));
            // For "cut short" declared as 4096 bytes this is 9, the real length, so the CRC never
            // reads past the data.
            const size_t covered = std::min(e.data.size(), static_cast<size_t>(e.declaredSize));
            zipCloseFileInZipRaw64(zip, static_cast<ZPOS64_T>(e.declaredSize),
                                   crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                         static_cast<uInt>(covered)));
            continue;
        }
        if (!e.data.empty()) zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    // Read only after zipClose(), which writes the central directory.
    std::ifstream in(pattern, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(pattern);
    return bytes;
}

using testsupport::FullListenQueue;
using testsupport::readFile;
using testsupport::writeFile;

}  // namespace updatetest
