// Allocation failure on a connection worker, made real by a replaced operator new that fails
// large allocations on every thread but the test's own once armed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "NetTestSupport.h"
#include "data/SystemManager.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "net/PacketBuffer.h"
#include "net/TcpClient.h"

// The sanitizers bring their own allocator, which a replaced operator new would only confuse.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CITADEL_OWN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CITADEL_OWN_ALLOCATOR 1
#endif

namespace {

std::atomic<size_t> g_failFrom{0};  // 0: never fail
std::atomic<std::thread::id> g_exempt{};

[[maybe_unused]] void* allocate(size_t n) {
    size_t limit = g_failFrom.load(std::memory_order_relaxed);
    if (limit && n >= limit && std::this_thread::get_id() != g_exempt.load()) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

#ifndef CITADEL_OWN_ALLOCATOR
void* operator new(size_t n) {
    return allocate(n);
}
void* operator new[](size_t n) {
    return allocate(n);
}
// The nothrow forms too, or their memory would come from the sanitizer's allocator and go back to free().
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
#endif

namespace {

using namespace nettest;

struct Events : TcpListener {
    std::vector<std::string> seen;
    void onConnected(TcpClient*) override { seen.push_back("connected"); }
    void onDisconnected(TcpClient*) override { seen.push_back("disconnected"); }
    void onMessage(TcpClient*, const PacketBuffer*) override { seen.push_back("message"); }
};

TEST(TcpClientOutOfMemory, AFrameTooLargeToBufferIsAFailedReadAndADisconnect) {
#ifdef CITADEL_OWN_ALLOCATOR
    GTEST_SKIP() << "allocation failures are simulated only without a sanitizer's allocator";
#endif
    testsupport::freshProcessState();
    SystemManager::getInstance()->setTestMode(true);
    TestServer server;
    ASSERT_TRUE(server.ok());
    Events events;
    auto* client = new TcpClient;
    client->setListener(&events);
    client->init("127.0.0.1", server.port());
    client->start();
    int peer = server.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(runFramesUntil([&] { return events.seen.size() == 1; }));

    Bytes big = frame(Bytes(3u << 20, 'x'));
    engine::LogCapture log;
    g_exempt = std::this_thread::get_id();
    g_failFrom = size_t{1} << 20;
    writeAll(peer, big);  // may fail part-way: the client shuts the connection down
    bool ended = runFramesUntil([&] { return events.seen.size() == 2; });
    g_failFrom = 0;
    ASSERT_TRUE(ended);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_TRUE(
        log.contains("TcpClient: out of memory reading from 127.0.0.1:" + std::to_string(server.port())));
    EXPECT_FALSE(client->isConnected());
    client->release();
    testsupport::freshProcessState();
}

}  // namespace
