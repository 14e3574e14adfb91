// How long TcpClient::stop() takes while its worker waits for the rest of a body from a peer that
// stalls, against the same stop with the worker between frames.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "data/SystemManager.h"
#include "engine/base/Director.h"
#include "net/TcpClient.h"

namespace {

class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    int accept() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

void stopTime(benchmark::State& state, bool stallMidBody) {
    SystemManager::getInstance()->setTestMode(true);
    Listener listener;
    auto* client = new TcpClient;
    client->init("127.0.0.1", listener.port());
    // The header of a 1000-byte body and its first ten bytes; the rest never comes.
    std::vector<uint8_t> partial = {0, 0, 0x03, 0xE9, 0};
    partial.resize(partial.size() + 10, 'x');
    for (auto _ : state) {
        client->start();
        int peer = listener.accept();
        if (peer < 0) {
            state.SkipWithError("no connection");
            break;
        }
        while (!client->isConnected()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (stallMidBody) ::send(peer, partial.data(), partial.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(45));  // past the worker's pause between frames
        auto t0 = std::chrono::steady_clock::now();
        client->stop();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ::close(peer);
        engine::Director::getInstance()->mainLoop(1.f / 60);
    }
    client->release();
}

BENCHMARK_CAPTURE(stopTime, stalled, true)
    ->Name("tcp_stop_stalled_peer/subject")
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK_CAPTURE(stopTime, idle, false)
    ->Name("tcp_stop_stalled_peer/reference")
    ->UseManualTime()
    ->Iterations(20);

}  // namespace
