/*
 * Checks TcpSocket against a real peer over loopback: connecting, sending, receiving, the codes
 * from select, and the ways each of these can fail. A test server accepts the other end, so bytes
 * sent through the socket are read back from the raw peer descriptor, and bytes written there
 * arrive through recv. The last tests send the gateway header over the same kind of connection and
 * check its exact bytes and its size limit.
 */
#include "net/TcpSocket.h"

#include <gtest/gtest.h>

#include <csignal>

#include "NetTestSupport.h"
#include "engine/base/Log.h"

using namespace nettest;

namespace {

struct SocketFixture : ::testing::Test {
    TestServer server;
    TcpSocket socket;
    // Stays -1 until connectPeer has accepted a connection.
    int peer = -1;

    // Connecting comes before accepting, and one thread can do both because the system completes a
    // loopback connection from the listen queue. The ASSERT macros return from this helper only,
    // which is why it has to be void.
    void connectPeer(const char* host = "127.0.0.1") {
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(socket.connect(host, static_cast<unsigned short>(server.port())));
        peer = server.accept();
        ASSERT_GE(peer, 0);
    }
};

TEST_F(SocketFixture, ConnectsSendsAndReadsOverLoopback) {
    connectPeer();
    EXPECT_EQ(socket.connectState(), 1);
    EXPECT_EQ(socket.send("hello", 5, 0), 5);
    EXPECT_EQ(readExactly(peer, 5), bytesOf("hello"));

    ASSERT_TRUE(writeAll(peer, bytesOf("abc")));
    ASSERT_EQ(socket.select(), SqSocket::SELECT_READABLE);
    // The readiness peek leaves the byte in place.
    char buf[8];
    // The buffer has room for 8 bytes but recv returns the 3 that are there instead of waiting for
    // more. Nothing terminates them, so the string below is built with an explicit length.
    EXPECT_EQ(socket.recv(buf, sizeof buf, 0), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");

    socket.close();
    EXPECT_EQ(socket.connectState(), 0);
    EXPECT_TRUE(waitClosed(peer));
}

TEST_F(SocketFixture, ResolvesHostNamesToTheIpv4Entry) {
    connectPeer("localhost");
    EXPECT_EQ(socket.send("x", 1, 0), 1);
    EXPECT_EQ(readExactly(peer, 1), bytesOf("x"));
}

TEST(TcpSocketTest, ConnectsToAnIpv6OnlyAddress) {
    TestServer server(AF_INET6);
    // Machines without IPv6 loopback skip the test instead of failing it.
    if (!server.ok()) GTEST_SKIP() << "no IPv6 loopback here";
    TcpSocket socket;
    ASSERT_TRUE(socket.connect("::1", static_cast<unsigned short>(server.port())));
    int peer = server.accept();
    ASSERT_GE(peer, 0);
    EXPECT_EQ(socket.send("v6", 2, 0), 2);
    EXPECT_EQ(readExactly(peer, 2), bytesOf("v6"));
}

TEST(TcpSocketTest, FailedConnectsReportFalse) {
    engine::LogCapture cap;
    TcpSocket socket;
    EXPECT_FALSE(socket.connect("127.0.0.1", static_cast<unsigned short>(closedPort())));
    EXPECT_EQ(socket.connectState(), 0);
    // The .invalid top-level domain is reserved and never resolves, so this reaches the name
    // lookup failure and not a refused connection.
    EXPECT_FALSE(socket.connect("no-such-host.invalid", 80));
    EXPECT_TRUE(cap.contains("getaddrinfo no-such-host.invalid error "));
    EXPECT_FALSE(socket.connect(nullptr, 80));
}

TEST_F(SocketFixture, ReadinessCodes) {
    connectPeer();
    // The peer has sent nothing yet, so there is nothing to report before the wait ends.
    EXPECT_EQ(socket.select(), SqSocket::SELECT_TIMEOUT);
    server.closeClient(peer);
    // End of stream reads as readable; the read then returns 0.
    ASSERT_EQ(socket.select(), SqSocket::SELECT_READABLE);
    char b;
    EXPECT_EQ(socket.recv(&b, 1, 0), 0);
    socket.close();
    EXPECT_EQ(socket.select(), SqSocket::SELECT_ERROR);
}

TEST_F(SocketFixture, WritingToAResetPeerFailsWithoutASignal) {
    connectPeer();
    server.closeClient(peer, /*reset=*/true);
    // Keep writing until the reset is seen: without MSG_NOSIGNAL a write after it raises SIGPIPE.
    std::vector<char> data(1 << 16, 'x');
    int32_t rc = 0;
    // The first writes may still succeed because the reset takes a moment to arrive. The 1 ms
    // pauses give it about two seconds before the loop gives up.
    for (int i = 0; i < 2000 && rc >= 0; ++i) {
        rc = socket.send(data.data(), static_cast<int32_t>(data.size()), 0);
        if (rc >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(rc, -1);
}

TEST(TcpSocketTest, AWriteThatMakesNoProgressFails) {
    TestServer server(AF_INET, 4096);
    ASSERT_TRUE(server.ok());
    int before = SqSocket::sendTimeoutMillis();
    // The timeout is a static setting shared by all sockets. It is put back straight after
    // connect, so the socket must have taken the 200 ms by then for it to apply to the send below.
    SqSocket::setSendTimeoutMillis(200);
    TcpSocket socket;
    ASSERT_TRUE(socket.connect("127.0.0.1", static_cast<unsigned short>(server.port())));
    SqSocket::setSendTimeoutMillis(before);
    ASSERT_GE(server.accept(), 0);  // accepted but never read
    // 64 MiB is meant to be far more than the socket buffers hold, so the send has to stall once
    // they fill.
    std::vector<char> data(64 << 20, 'x');
    EXPECT_EQ(socket.send(data.data(), static_cast<int32_t>(data.size()), 0), -1);
}

TEST_F(SocketFixture, GatewayHeaderBytes) {
    connectPeer();
    engine::LogCapture cap;
    // 16 bytes of request line, 5 of "Host:", 1 of host, 5 of ":8001" and 4 of line ends make 31.
    EXPECT_EQ(sendKestrovaHeader(&socket, "h", 8001), 31);
    EXPECT_EQ(readExactly(peer, 31), bytesOf("brq_l7_forward\r\nHost:h:8001\r\n\r\n"));
    EXPECT_TRUE(cap.contains("SEND TO KESTROVA RETURN 31"));
}

TEST_F(SocketFixture, GatewayHeaderThatDoesNotFitIsNotSent) {
    connectPeer();
    std::string out;
    // 16 + 5 + ":8001" + 4 bytes of line ends around the host: a 997-byte host is the longest that fits.
    const size_t frame = std::string("brq_l7_forward\r\nHost::8001\r\n\r\n").size();
    // The frame is 30 bytes here, so a 993-byte host gives a 1023-byte header, which is accepted.
    // One more byte makes 1024 and is refused.
    EXPECT_TRUE(formatKestrovaHeader(std::string(1023 - frame, 'a').c_str(), 8001, out));
    EXPECT_EQ(out.size(), 1023u);
    std::string tooLong(1024 - frame, 'a');
    EXPECT_FALSE(formatKestrovaHeader(tooLong.c_str(), 8001, out));
    EXPECT_EQ(sendKestrovaHeader(&socket, tooLong.c_str(), 8001), -1);
    EXPECT_TRUE(quiet(peer, 50));
}

}  // namespace
