/*
 * Runs a real TcpClient against a loopback server and checks its wire format, its notifications
 * and its status changes. A worker thread connects and reads, while notifications and received
 * bodies wait until the test runs frames, and the Recorder then logs them on the test's own
 * thread. A frame is a four-byte big-endian length, a flag byte and the body, where the length
 * counts the flag byte and the body. Tests usually call connect() first, which leaves the server's
 * end of the connection in peer; those about connecting itself drive start() and accept() by hand.
 */
#include "net/TcpClient.h"

#include <gtest/gtest.h>

#include <thread>

#include "../support/Gzip.h"
#include "NetTestSupport.h"
#include "data/SystemManager.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "net/FrameReader.h"
#include "net/PacketBuffer.h"
#include "net/SqSocket.h"

using namespace nettest;
using testsupport::gzip;

namespace {

// Records what the connection tells its listener, and on which thread.
struct Recorder : TcpListener {
    std::vector<std::string> events;
    std::vector<Bytes> bodies;
    bool offMainThread = false;
    // Taken when the Recorder is built, so it must be built on the thread that runs the frames.
    std::thread::id main = std::this_thread::get_id();

    // Notes a wrong thread in a flag rather than failing on the spot, so that the test can check
    // it once the exchange is over.
    void note(const char* what) {
        if (std::this_thread::get_id() != main) offMainThread = true;
        events.push_back(what);
    }
    void onConnectFailed(TcpClient*) override { note("failed"); }
    void onConnected(TcpClient*) override { note("connected"); }
    void onDisconnected(TcpClient*) override { note("disconnected"); }
    void onMessage(TcpClient*, const PacketBuffer* body) override {
        note("message");
        // The bytes are copied out, so comparing them later does not depend on the buffer living
        // past the callback.
        bodies.emplace_back(body->getData(), body->getData() + body->getLength());
    }
    size_t count(const std::string& what) const { return std::count(events.begin(), events.end(), what); }
};


struct ClientFixture : ::testing::Test {
    TestServer server;
    Recorder listener;
    TcpClient* client = new TcpClient;
    int peer = -1;

    void SetUp() override {
        testsupport::freshProcessState();
        SystemManager::getInstance()->setTestMode(true);
        ASSERT_TRUE(server.ok());
        client->setListener(&listener);
        client->init("127.0.0.1", server.port());
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the listener and the server
        // are still there while the client is released.
        client->release();
        testsupport::freshProcessState();
    }

    // Waits for exactly one "connected", so events must hold none from an earlier connection;
    // whoever reconnects clears the list first.
    void connect() {
        client->start();
        peer = server.accept();
        ASSERT_GE(peer, 0);
        ASSERT_TRUE(runFramesUntil([&] { return listener.count("connected") == 1; }));
        ASSERT_TRUE(client->isConnected());
    }
    // stop() closes the peer's socket and leaves the client closed; a fresh connect() follows.
    void stopAndReconnect() {
        // Kept because connect() overwrites peer, while the check below is about the old socket.
        int first = peer;
        client->stop();
        EXPECT_EQ(client->getStatus(), TCP_STATUS_CLOSED);
        EXPECT_TRUE(waitClosed(first));
        listener.events.clear();
        connect();
    }
    // The number counts from the start of the test, since stopAndReconnect() clears events but not
    // bodies.
    bool waitBodies(size_t n) {
        return runFramesUntil([&] { return listener.bodies.size() >= n; });
    }
    void sendBody(const Bytes& body) {
        PacketBuffer* buffer = PacketBuffer::create(body.data(), static_cast<int32_t>(body.size()));
        client->send(buffer);
        // Drops the creator's reference right after the call, whether the send was accepted or
        // refused.
        buffer->release();
    }
};

TEST_F(ClientFixture, GatewayHeaderComesFirstOutsideTestMode) {
    // Has to be switched before connect(), because the header goes out ahead of the first frame.
    SystemManager::getInstance()->setTestMode(false);
    engine::LogCapture cap;
    connect();
    std::string header = "brq_l7_forward\r\nHost:127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
    EXPECT_EQ(readExactly(peer, header.size()), bytesOf(header));
    sendBody(bytesOf("0123456789"));
    // 15 bytes are 4 of length, 1 of flag and 10 of body.
    EXPECT_EQ(readExactly(peer, 15), frame(bytesOf("0123456789")));
}

TEST_F(ClientFixture, FramesBothWaysInTestMode) {
    connect();
    // No header in test mode: the first bytes are a frame.
    sendBody(bytesOf("0123456789"));
    // The length is 0x0B, or 11: the flag byte plus ten body bytes. The four length bytes
    // themselves are not counted.
    EXPECT_EQ(readExactly(peer, 15),
              bytes({0, 0, 0, 0x0B, 0, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));

    // The same rule inbound: length 4 is the flag plus "abc".
    ASSERT_TRUE(writeAll(peer, bytes({0, 0, 0, 4, 0, 'a', 'b', 'c'})));
    ASSERT_TRUE(waitBodies(1));
    EXPECT_EQ(listener.bodies[0], bytesOf("abc"));
    EXPECT_FALSE(listener.offMainThread);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"connected", "message"}));
}

TEST_F(ClientFixture, APeerThatWritesAtOnceIsHeardAfterTheConnectedNotification) {
    client->start();
    peer = server.accept();
    ASSERT_GE(peer, 0);
    // Written before any frame has run, so the body may already be queued when the notifications
    // are delivered; "connected" must still come first.
    ASSERT_TRUE(writeAll(peer, frame(bytesOf("welcome"))));
    ASSERT_TRUE(waitBodies(1));
    EXPECT_EQ(listener.events, (std::vector<std::string>{"connected", "message"}));
}

TEST_F(ClientFixture, LastWordsOfAPeerThatClosesAtOnceArriveBeforeTheDisconnect) {
    client->start();
    peer = server.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(writeAll(peer, frame(bytesOf("bye"))));
    server.closeClient(peer);
    // No frame runs until the worker has seen the end: the connected and disconnected notifications
    // and the body all wait for the same frame.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (client->getStatus() != TCP_STATUS_CLOSED && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(client->getStatus(), TCP_STATUS_CLOSED);
    ASSERT_TRUE(runFramesUntil([&] { return listener.count("disconnected") == 1; }));
    // Extra frames give a repeated or late notification the chance to show up before the exact
    // comparison.
    runFrames(2);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"connected", "message", "disconnected"}));
    EXPECT_EQ(listener.bodies, std::vector<Bytes>{bytesOf("bye")});
}

TEST_F(ClientFixture, BodiesAreDeliveredInflatedWholeAndInOrder) {
    connect();
    Bytes large(100000);
    // A period of 253 does not line up with power-of-two block sizes, so a lost or swapped block
    // changes the bytes: a shift by 1024 moves the values by 1024 - 4 * 253 = 12.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i % 253);
    Bytes stream = frame(bytesOf("first"));
    // Flag 1 marks a gzip body, which arrives inflated; a body with flag 2 arrives as it was sent.
    // The five frames go out in one stream, so the reader has to find each boundary from the
    // lengths alone.
    for (const Bytes& f : {frame(gzip(bytesOf("packed")), 1), frame(bytesOf("flag two"), 2),
                           frame(gzip(large), 1), frame(large)}) {
        stream.insert(stream.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(writeAll(peer, stream));
    ASSERT_TRUE(waitBodies(5));
    EXPECT_EQ(listener.bodies[0], bytesOf("first"));
    EXPECT_EQ(listener.bodies[1], bytesOf("packed"));
    EXPECT_EQ(listener.bodies[2], bytesOf("flag two"));
    EXPECT_EQ(listener.bodies[3], large);
    EXPECT_EQ(listener.bodies[4], large);
}

TEST_F(ClientFixture, GzipBodiesThatFailOrExplodeAreDroppedAndTheConnectionStays) {
    connect();
    // Inflates to one byte more than the frame limit, while its packed frame stays small enough to
    // pass the length check. The limit therefore has to hold for the inflated size too.
    Bytes bomb = gzip(Bytes(FrameReader::kMaxFrameLength + 1, 0));
    Bytes stream = frame(bytesOf("not gzip"), 1);
    Bytes b = frame(bomb, 1), last = frame(bytesOf("after"));
    stream.insert(stream.end(), b.begin(), b.end());
    stream.insert(stream.end(), last.begin(), last.end());
    ASSERT_TRUE(writeAll(peer, stream));
    ASSERT_TRUE(waitBodies(1));
    // "after" arriving alone shows that both bad bodies were consumed whole and the reader stayed
    // in step with the stream.
    EXPECT_EQ(listener.bodies, std::vector<Bytes>{bytesOf("after")});
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(listener.count("disconnected"), 0u);
}

class HostileLength : public ClientFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(HostileLength, ClosesTheConnectionAsADisconnect) {
    connect();
    uint32_t len = GetParam();
    // Sends a bare header with the length split into big-endian bytes, so 0xFFFFFFFF goes out as
    // four times 255. The refusal must come from the length itself, as no body follows.
    ASSERT_TRUE(writeAll(
        peer, bytes({int(len >> 24), int((len >> 16) & 255), int((len >> 8) & 255), int(len & 255), 0})));
    ASSERT_TRUE(runFramesUntil([&] { return listener.count("disconnected") == 1; }));
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(client->getStatus(), TCP_STATUS_CLOSED);
    EXPECT_TRUE(waitClosed(peer));
    EXPECT_TRUE(listener.bodies.empty());
}

// The values sit at the edges: 0 does not even cover the flag byte, 1 leaves no body, the third is
// one past the limit, and the last would be -1 if read as signed.
INSTANTIATE_TEST_SUITE_P(Lengths, HostileLength,
                         ::testing::Values(0u, 1u, FrameReader::kMaxFrameLength + 1, 0xFFFFFFFFu));

TEST_F(ClientFixture, PeerCloseOrResetIsOneDisconnect) {
    // The second round reuses the same client, so it also shows that start() works again after the
    // peer has ended a connection.
    for (bool reset : {false, true}) {
        listener.events.clear();
        connect();
        server.closeClient(peer, reset);
        ASSERT_TRUE(runFramesUntil([&] { return listener.count("disconnected") == 1; })) << reset;
        runFrames(3);
        EXPECT_EQ(listener.events, (std::vector<std::string>{"connected", "disconnected"}));
        EXPECT_EQ(client->getStatus(), TCP_STATUS_CLOSED);
    }
}

TEST_F(ClientFixture, SendOnAClosedConnectionIsRefusedAtOnce) {
    engine::LogCapture cap;
    sendBody(bytesOf("x"));
    EXPECT_TRUE(cap.contains("send : connection is closed when sending data"));
    // No frame has run, so this notification comes from inside send() itself.
    EXPECT_EQ(listener.events, std::vector<std::string>{"disconnected"});
}

TEST_F(ClientFixture, ConnectFailureIsReportedAndDeliveryUnscheduled) {
    int port = closedPort();
    client->init("127.0.0.1", port);
    engine::LogCapture log;
    client->start();
    ASSERT_TRUE(runFramesUntil([&] { return listener.count("failed") == 1; }));
    EXPECT_EQ(client->getStatus(), TCP_STATUS_CLOSED);
    // A failed connect has nothing more to deliver, so the client must take its delivery callback
    // off the scheduler.
    EXPECT_FALSE(engine::Director::getInstance()->getScheduler()->isScheduled("TcpClient::deliver", client));
    // Said once, with the system's reason.
    EXPECT_EQ(log.count("connect to 127.0.0.1:" + std::to_string(port) + " failed: Connection refused"), 1u);
    // The shorter prefix also catches a second report in other words.
    EXPECT_EQ(log.count("connect to "), 1u);
}

// The port is never cut to 16 bits: 65536 + P would otherwise reach the server on P.
TEST_F(ClientFixture, APortOutOfRangeIsAFailedConnect) {
    for (int port : {65536 + server.port(), 0, -1}) {
        listener.events.clear();
        engine::LogCapture log;
        client->init("127.0.0.1", port);
        client->start();
        ASSERT_TRUE(runFramesUntil([&] { return listener.count("failed") == 1; })) << port;
        EXPECT_TRUE(log.contains("connect to 127.0.0.1: port " + std::to_string(port) + " is out of range"));
    }
    // None of the three ports may have led to a connection, above all not the first, which is the
    // server's own port plus 65536.
    EXPECT_FALSE(server.pending(100));
}

TEST_F(ClientFixture, GatewayHeaderTooLongRefusesTheConnect) {
    SystemManager::getInstance()->setTestMode(false);
    // The host is part of the gateway header, so 2000 characters make the header too long. The
    // refusal has to come before anything reaches the server.
    client->init(std::string(2000, 'h'), server.port());
    client->start();
    ASSERT_TRUE(runFramesUntil([&] { return listener.count("failed") == 1; }));
    EXPECT_FALSE(server.pending(0));
}

TEST_F(ClientFixture, AStalledPeerFailsTheSendAndDisconnects) {
    TestServer stalled(AF_INET, 4096);
    int before = SqSocket::sendTimeoutMillis();
    // The setting is static and would apply to later connections, so it is put back as soon as
    // this one is up. The test relies on the open socket keeping its 200 ms.
    SqSocket::setSendTimeoutMillis(200);
    client->init("127.0.0.1", stalled.port());
    client->start();
    ASSERT_GE(stalled.accept(), 0);  // never read
    ASSERT_TRUE(runFramesUntil([&] { return listener.count("connected") == 1; }));
    SqSocket::setSendTimeoutMillis(before);
    // 64 MiB is far more than the socket buffers take, so the send has to wait for a peer that
    // never reads and runs into the timeout.
    sendBody(Bytes(64 << 20, 'x'));
    ASSERT_TRUE(runFramesUntil([&] { return listener.count("disconnected") == 1; }));
    EXPECT_FALSE(client->isConnected());
}

// A server whose accept queue (room for one) is already full: a connect to it waits in the kernel until
// release() makes room, so the worker stays connecting as long as the test needs.
struct BlockedServer {
    TestServer server{AF_INET, 0, 0};
    // Takes the one place in the queue. It must be declared after server, because members are
    // initialized in order and it dials the server's port.
    int filler = dial(server.port());
    ~BlockedServer() {
        if (filler >= 0) ::close(filler);
    }
    // Accepts the filler, so the next accept() on this server returns the connection of the client
    // under test.
    void release() { ASSERT_GE(server.accept(), 0); }
};

TEST_F(ClientFixture, SendWhileConnectingIsRefusedButTheConnectStillDelivers) {
    BlockedServer blocked;
    ASSERT_GE(blocked.filler, 0);
    client->init("127.0.0.1", blocked.server.port());
    client->start();
    engine::LogCapture cap;
    sendBody(bytesOf("early"));
    EXPECT_TRUE(cap.contains("send : connection is closed when sending data"));
    // The refused send reports a disconnect at once, but it must not end the attempt: the status
    // stays connecting and the connection comes up below.
    EXPECT_EQ(listener.events, std::vector<std::string>{"disconnected"});
    EXPECT_EQ(client->getStatus(), TCP_STATUS_CONNECTING);

    blocked.release();
    int p = blocked.server.accept();
    ASSERT_GE(p, 0);
    ASSERT_TRUE(runFramesUntil([&] { return listener.count("connected") == 1; }));
    ASSERT_TRUE(writeAll(p, frame(bytesOf("late"))));
    ASSERT_TRUE(waitBodies(1));
    EXPECT_EQ(listener.bodies[0], bytesOf("late"));
}

TEST_F(ClientFixture, ASupersededWorkerClosesItsOwnSocketAndTouchesNothingElse) {
    BlockedServer blocked;
    ASSERT_GE(blocked.filler, 0);
    client->init("127.0.0.1", blocked.server.port());
    client->start();  // this worker waits in connect
    // The worker is still blocked in its connect, so stop() can only disown it; the client is then
    // pointed at another server while the old worker lives on.
    client->stop();
    client->init("127.0.0.1", server.port());
    connect();

    // The first worker's connect now completes: it must close what it opened, post nothing and leave
    // the new connection alone.
    blocked.release();
    int old = blocked.server.accept();
    ASSERT_GE(old, 0);
    EXPECT_TRUE(waitClosed(old));
    ASSERT_TRUE(writeAll(peer, frame(bytesOf("still here"))));
    ASSERT_TRUE(waitBodies(1));
    EXPECT_EQ(listener.bodies[0], bytesOf("still here"));
    // An exact list: a "connected", "failed" or "disconnected" from the first worker would show up
    // here.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"connected", "message"}));
    EXPECT_TRUE(client->isConnected());
    sendBody(bytesOf("ok"));
    // Sending is checked as well as receiving, so the client must still hold the new socket. 7
    // bytes are 4 of length, 1 of flag and 2 of body.
    EXPECT_EQ(readExactly(peer, 7), frame(bytesOf("ok")));
}

TEST_F(ClientFixture, StartWhileConnectingOrConnectedStartsNoSecondWorker) {
    client->start();
    // The second call comes while the first worker may still be connecting, the third below after
    // the connection is up. Neither may open another connection.
    client->start();
    peer = server.accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(runFramesUntil([&] { return listener.count("connected") == 1; }));
    client->start();
    EXPECT_FALSE(server.pending(100));
    EXPECT_EQ(listener.count("connected"), 1u);
}

TEST_F(ClientFixture, StopThenStartLeavesOneReader) {
    connect();
    stopAndReconnect();
    ASSERT_TRUE(writeAll(peer, frame(bytesOf("one"))));
    ASSERT_TRUE(waitBodies(1));
    // A leftover reader could add a second body or a second notification, so both lists are
    // compared whole.
    EXPECT_EQ(listener.bodies, std::vector<Bytes>{bytesOf("one")});
    EXPECT_EQ(listener.events, (std::vector<std::string>{"connected", "message"}));
}

// The worker waits for the rest of the body; stop() (twice through reset()) must not queue behind
// its waits. How long stop() takes there is measured in bench/.
TEST_F(ClientFixture, StopReturnsWhileThePeerStallsMidBody) {
    connect();
    Bytes partial = frame(Bytes(1000, 'x'));
    // The header announces a flag and 1000 body bytes but ten follow, so the worker is left
    // waiting in the middle of the body.
    partial.resize(FrameReader::kHeaderSize + 10);
    ASSERT_TRUE(writeAll(peer, partial));
    runFrames(4);
    stopAndReconnect();
    ASSERT_TRUE(writeAll(peer, frame(bytesOf("fresh"))));
    ASSERT_TRUE(waitBodies(1));
    // "fresh" must be read as a new frame, not as the missing part of the body the old connection
    // left unfinished.
    EXPECT_EQ(listener.bodies, std::vector<Bytes>{bytesOf("fresh")});
}

TEST_F(ClientFixture, StopDropsQueuedBodiesAndNotifiesNothing) {
    connect();
    ASSERT_TRUE(writeAll(peer, frame(bytesOf("queued"))));
    // Whether or not the worker queued it yet, nothing is delivered after the stop.
    client->stop();
    runFrames(3);
    EXPECT_TRUE(listener.bodies.empty());
    EXPECT_EQ(listener.events, std::vector<std::string>{"connected"});
}

// Stands outside ClientFixture, whose TearDown would release the client a second time.
TEST(TcpClientLifetime, AWorkerThatWakesAfterItsClientIsGoneTouchesNothingFreed) {
    testsupport::freshProcessState();
    SystemManager::getInstance()->setTestMode(true);
    BlockedServer blocked;
    ASSERT_GE(blocked.filler, 0);
    Recorder listener;
    auto* client = new TcpClient;
    client->setListener(&listener);
    client->init("127.0.0.1", blocked.server.port());
    client->start();
    // Drops the client while its worker is still waiting in connect. The worker may from then on
    // rely only on what it holds itself.
    client->release();
    blocked.release();
    int late = blocked.server.accept();
    ASSERT_GE(late, 0);
    // The closed socket shows that the worker woke up and cleaned up after itself; the frames that
    // follow would deliver anything it had posted to the listener.
    EXPECT_TRUE(waitClosed(late));
    runFrames(3);
    EXPECT_TRUE(listener.events.empty());
    testsupport::freshProcessState();
}

}  // namespace
