/*
 * Drives TcpClientManager over two loopback servers, one for the world and one for the game
 * connection. The tests check how connection changes become scene events, how messages go out as
 * AMF3 frames, how unanswered commands are counted and refused as busy, and how replies reach the
 * factory registered for their command. connectBoth() brings both connections up and clears the
 * events and pending counts, nextFrame() and nextCmd() read what the client wrote, and reply()
 * answers as the server. Replies are handled while frames run, so tests wait with waitCalls() or
 * runFramesUntil() before they look at the recorded calls.
 */
#include "net/TcpClientManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "../support/FullListenQueue.h"
#include "NetTestSupport.h"
#include "core/EventChannel.h"
#include "data/SystemManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "net/Amf3Object.h"
#include "net/Amf3Utils.h"
#include "net/InitPacketFactories.h"
#include "net/PacketBuffer.h"
#include "net/PacketFactory.h"

using namespace nettest;

namespace {

struct Call {
    std::string kind;  // "message" or "error"
    TcpClientType type;
    int cmd;
    // 0 for a "message" call, where the manager passes no error code.
    int errCode;
    std::string err;
    bool operator==(const Call&) const = default;
};

// Records every call; throws from onMessage when asked to.
struct RecordingFactory : PacketFactory {
    std::shared_ptr<std::vector<Call>> calls;
    // Set by the destructor when not null, so the flag it points to must outlive the factory.
    bool* destroyed = nullptr;
    bool throws = false;
    explicit RecordingFactory(std::shared_ptr<std::vector<Call>> c) : calls(std::move(c)) {}
    ~RecordingFactory() override {
        if (destroyed) *destroyed = true;
    }
    void onMessage(TcpClientType type, const Amf3Object* m) override {
        calls->push_back({"message", type, m->getType(), 0, m->getStringValue("err", "")});
        // The call is recorded before the throw, so a failing handler leaves its "message" entry
        // ahead of the "error" entry the manager makes from the exception.
        if (throws) throw std::runtime_error("handler failed");
    }
    void onError(TcpClientType type, const Amf3Object* m, int errCode) override {
        calls->push_back({"error", type, m->getType(), errCode, m->getStringValue("err", "")});
    }
};

// Returns the AMF3 body alone; frame() adds the length and the flag byte.
Bytes encode(Amf3Object* m) {
    PacketBuffer* b = Amf3Utils::encodeObject(m);
    return Bytes(b->getData(), b->getData() + b->getLength());
}

Amf3Object* message(int cmd) {
    Amf3Object* m = Amf3Object::create();
    m->setType(cmd);
    return m;
}

struct ManagerFixture : ::testing::Test {
    TestServer worldServer, gameServer;
    TcpClientManager* manager = nullptr;
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    std::vector<int> events;
    std::shared_ptr<int> owner = std::make_shared<int>(0);  // ties the event handlers to this test
    int world = -1, game = -1;

    void SetUp() override {
        testsupport::freshProcessState();
        SystemManager::getInstance()->setTestMode(true);
        manager = TcpClientManager::getInstance();
        for (EventType e : {EVENT_WORLD_SERVER_NETWORK_CONNECTED, EVENT_WORLD_SERVER_NETWORK_DISCONNECTED,
                            EVENT_WORLD_SERVER_LOGIN_FAILED, EVENT_GAME_SERVER_NETWORK_CONNECTED,
                            EVENT_GAME_SERVER_NETWORK_DISCONNECTED, EVENT_GAME_SERVER_LOGIN_FAILED}) {
            EventChannel::getInstance()->registerEvent(
                e, [this, e](ExtraParams) { events.push_back(e); }, owner);
        }
        // The clients are given their addresses but not connected, so tests can set up factories
        // first or work on a closed connection.
        manager->initClient(CLIENT_WORLD_SERVER, "127.0.0.1", worldServer.port());
        manager->initClient(CLIENT_GAME_SERVER, "127.0.0.1", gameServer.port());
    }
    void TearDown() override {
        testsupport::freshProcessState();
        owner.reset();
    }

    // The manager owns the factory once it is registered. The returned pointer serves to adjust it
    // and is valid until it is replaced or the manager is destroyed.
    RecordingFactory* factory(int cmd) {
        auto* f = new RecordingFactory(calls);
        manager->registerFactory(cmd, f);
        return f;
    }
    void connectBoth() {
        manager->connectTo(CLIENT_WORLD_SERVER);
        manager->connectTo(CLIENT_GAME_SERVER);
        world = worldServer.accept();
        game = gameServer.accept();
        ASSERT_GE(world, 0);
        ASSERT_GE(game, 0);
        // Waits for the events as well as the connected state, or a late "connected" event could
        // land in the list after it is cleared below.
        ASSERT_TRUE(runFramesUntil([&] {
            return manager->isConnected(CLIENT_WORLD_SERVER) && manager->isConnected(CLIENT_GAME_SERVER) &&
                   events.size() == 2;
        }));
        // From here on tests can count events from zero.
        events.clear();
        manager->resetFlags();  // of whatever the login manager may have sent on connecting
    }
    // The next frame the peer receives, whole. The login request of the connection is skipped: once the
    // login manager exists (other tests make it) it answers every connected event with one.
    Bytes nextFrame(int fd) {
        // Returns an empty result when nothing arrives in time, so callers fail a comparison
        // instead of hanging. The socket must already be stored in world or game, since the
        // skipped login command depends on which one fd is.
        for (;;) {
            // Frames keep running meanwhile: a reply the client makes itself needs the main thread.
            if (!runFramesUntil([fd] { return !quiet(fd, 0); })) return {};
            Bytes header = readExactly(fd, 5);
            if (header.size() != 5) return {};
            // The length is big-endian and counts the flag byte, already read with the header. For
            // 0, 0, 0, 11 the body is therefore 10 bytes.
            uint32_t len =
                uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
            Bytes body = readExactly(fd, len - 1);
            PacketBuffer* b = PacketBuffer::create(body.data(), static_cast<int32_t>(body.size()));
            Amf3Object* m = Amf3Utils::decodeObject(b);
            b->release();
            // A body that does not decode is not skipped but handed back, so a malformed frame
            // still reaches the test.
            if (m && m->getType() == (fd == world ? MSG_USER_LOGIN : MSG_USER_INFO)) continue;
            header.insert(header.end(), body.begin(), body.end());
            return header;
        }
    }
    int nextCmd(int fd) {
        Bytes f = nextFrame(fd);
        // An empty frame means the wait ran out. The same -12345 stands for a body that does not
        // decode, so neither can pass for an expected command.
        if (f.size() < 5) return -12345;
        PacketBuffer* b = PacketBuffer::create(f.data() + 5, static_cast<int32_t>(f.size() - 5));
        Amf3Object* m = Amf3Utils::decodeObject(b);
        b->release();
        return m ? m->getType() : -12345;
    }
    void reply(int fd, Amf3Object* m) { ASSERT_TRUE(writeAll(fd, frame(encode(m)))); }
    // Counts from the start of the test, because calls is never cleared.
    bool waitCalls(size_t n) {
        return runFramesUntil([&] { return calls->size() >= n; });
    }
};

TEST_F(ManagerFixture, ConnectionEventsBecomeSceneEvents) {
    connectBoth();
    // Left unanswered, so that the disconnect below has a pending count to clear.
    manager->sendToWorldServer(message(500));
    EXPECT_EQ(manager->getPendingCount(500), 1);
    worldServer.closeClient(world);
    ASSERT_TRUE(runFramesUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events, std::vector<int>{EVENT_WORLD_SERVER_NETWORK_DISCONNECTED});
    EXPECT_EQ(manager->getPendingCount(500), 0);

    // The world connection is closed by now, so this send brings a second world disconnect event.
    // Closing the game connection makes the third, which is why the wait is for 3 and the check
    // reads events[2].
    manager->sendToWorldServer(message(501));  // refused; still recorded
    gameServer.closeClient(game, true);
    ASSERT_TRUE(runFramesUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2], EVENT_GAME_SERVER_NETWORK_DISCONNECTED);
    // 501 was sent towards the world server, yet the game disconnect clears it: pending commands
    // are kept by command, not by connection.
    EXPECT_EQ(manager->getPendingCount(501), 0);

    events.clear();
    manager->initClient(CLIENT_WORLD_SERVER, "127.0.0.1", closedPort());
    manager->initClient(CLIENT_GAME_SERVER, "127.0.0.1", closedPort());
    manager->connectTo(CLIENT_WORLD_SERVER);
    manager->connectTo(CLIENT_GAME_SERVER);
    ASSERT_TRUE(runFramesUntil([&] { return events.size() == 2; }));
    // The two attempts fail independently and in either order, so the codes are sorted before they
    // are compared.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<int>{EVENT_WORLD_SERVER_LOGIN_FAILED, EVENT_GAME_SERVER_LOGIN_FAILED}));
}

TEST_F(ManagerFixture, MessagesGoOnTheWireAsFramedAmf3) {
    connectBoth();
    Amf3Object* m = message(10003);
    m->setValue("sid", std::string("ab"));
    manager->sendToWorldServer(m);
    // The integer after "cmd" is packed seven bits to a byte, high part first: 0xCE 0x13 is 0x4E *
    // 128 + 0x13 = 78 * 128 + 19 = 10003. String lengths are doubled plus one, so 0x07 precedes
    // three letters and 0x05 precedes two.
    EXPECT_EQ(nextFrame(world), frame(bytes({0x0A, 0x0B, 0x01, 0x07, 'c', 'm', 'd', 0x04, 0xCE, 0x13, 0x07,
                                             's', 'i', 'd', 0x06, 0x05, 'a', 'b', 0x01})));
}

TEST_F(ManagerFixture, ARepeatedCommandIsAnsweredBusyUntilItsReply) {
    factory(500);
    connectBoth();
    engine::LogCapture cap;
    manager->sendToWorldServer(message(500));
    manager->sendToWorldServer(message(500));
    EXPECT_TRUE(cap.contains("cmd repeat 500"));
    // No frame has run since the sends, so the first busy reply is made inside the send itself.
    ASSERT_EQ(calls->size(), 1u);
    EXPECT_EQ((*calls)[0], (Call{"error", CLIENT_WORLD_SERVER, 500, TcpClientManager::kErrorBusy, ""}));
    // The same command on the other connection is busy too.
    manager->sendToGameServer(message(500));
    EXPECT_EQ(calls->size(), 2u);
    EXPECT_EQ((*calls)[1].type, CLIENT_GAME_SERVER);

    // Serves as a marker: were the repeat on the wire, a second 500 would be read before this 501.
    manager->sendToWorldServer(message(501));
    EXPECT_EQ(nextCmd(world), 500);
    EXPECT_EQ(nextCmd(world), 501);  // the refused repeat was never written

    reply(game, message(500));  // a reply on either connection clears it
    ASSERT_TRUE(waitCalls(3));
    EXPECT_EQ((*calls)[2], (Call{"message", CLIENT_GAME_SERVER, 500, 0, ""}));
    EXPECT_EQ(manager->getPendingCount(500), 0);
    manager->sendToWorldServer(message(500));
    EXPECT_EQ(nextCmd(world), 500);
    // Still three calls, so the send after the reply was accepted and not answered busy.
    EXPECT_EQ(calls->size(), 3u);
}

// A script error handler that sends its command again on the busy reply: one busy reply per
// frame, never a recursion inside the send.
struct ResendingFactory : RecordingFactory {
    using RecordingFactory::RecordingFactory;
    // Bounds the resending. A test sets it to 0 to let the chain run out.
    int budget = 100;
    void onError(TcpClientType type, const Amf3Object* m, int errCode) override {
        RecordingFactory::onError(type, m, errCode);
        // The budget is spent on busy replies alone, because the code is compared first. The
        // resend happens inside the error handler, which is the case that could recurse.
        if (errCode == TcpClientManager::kErrorBusy && budget-- > 0)
            TcpClientManager::getInstance()->sendToWorldServer(message(m->getType()));
    }
};

// What a host running faster than real time paces on: a connection connecting, a command sent less
// than the given age ago and not yet answered.
TEST_F(ManagerFixture, ConnectingAndYoungPendingCommandsAreWhatAHostWaitsOn) {
    using namespace std::chrono_literals;
    EXPECT_FALSE(TcpClientManager::anyConnecting());
    {
        // A loopback connect completes at once; one whose peer never accepts stays connecting.
        testsupport::FullListenQueue silent;
        manager->initClient(CLIENT_WORLD_SERVER, "127.0.0.1", silent.port());
        manager->connectTo(CLIENT_WORLD_SERVER);
        EXPECT_TRUE(TcpClientManager::anyConnecting());
        // The attempt must stop counting at once, although the worker may still be waiting in its
        // connect.
        manager->getClient(CLIENT_WORLD_SERVER)->stop();
        EXPECT_FALSE(TcpClientManager::anyConnecting());
    }
    manager->initClient(CLIENT_WORLD_SERVER, "127.0.0.1", worldServer.port());
    manager->connectTo(CLIENT_WORLD_SERVER);
    manager->connectTo(CLIENT_GAME_SERVER);
    world = worldServer.accept();
    game = gameServer.accept();
    ASSERT_TRUE(runFramesUntil([&] {
        return manager->isConnected(CLIENT_WORLD_SERVER) && manager->isConnected(CLIENT_GAME_SERVER);
    }));
    EXPECT_FALSE(TcpClientManager::anyConnecting());
    // Drops what a login manager may have sent on connecting; it would count as a young pending
    // command below.
    manager->resetFlags();

    EXPECT_FALSE(TcpClientManager::anyPendingYoungerThan(1h));
    manager->sendToWorldServer(message(500));
    EXPECT_TRUE(TcpClientManager::anyPendingYoungerThan(1h));
    // An age is never below zero, so a limit of 0 s matches no command, however fresh.
    EXPECT_FALSE(TcpClientManager::anyPendingYoungerThan(0s));
    EXPECT_EQ(nextCmd(world), 500);
    reply(world, message(500));
    ASSERT_TRUE(runFramesUntil([&] { return manager->getPendingCount(500) == 0; }));
    EXPECT_FALSE(TcpClientManager::anyPendingYoungerThan(1h));

    // Asking makes no manager.
    TcpClientManager::destroyInstance();
    EXPECT_FALSE(TcpClientManager::anyConnecting());
}

TEST_F(ManagerFixture, ResendingFromTheBusyReplyIsAnsweredAtTheNextFrame) {
    // The first send goes out and the second is refused, which makes call 1. Its handler resends,
    // and that busy reply waits for the next frame, as does the one after it, giving calls 2 and
    // 3.
    auto* f = new ResendingFactory(calls);
    manager->registerFactory(500, f);
    connectBoth();
    manager->sendToWorldServer(message(500));
    manager->sendToWorldServer(message(500));
    EXPECT_EQ(calls->size(), 1u);
    runFrames(1);
    EXPECT_EQ(calls->size(), 2u);
    runFrames(1);
    EXPECT_EQ(calls->size(), 3u);
    for (const Call& c : *calls) EXPECT_EQ(c.errCode, TcpClientManager::kErrorBusy);
    // The reply already waiting still arrives as call 4, but its handler no longer resends, so the
    // second frame adds nothing.
    f->budget = 0;
    runFrames(2);
    EXPECT_EQ(calls->size(), 4u);
    EXPECT_EQ(nextCmd(world), 500);
    EXPECT_TRUE(quiet(world, 50));  // none of the repeats was written
}

TEST_F(ManagerFixture, AMessageThatCannotBeEncodedIsNotPending) {
    connectBoth();
    // Built directly from AMF3 values, because the message needs a member with an empty name.
    amf3::Value root = amf3::Value::dynamicObject();
    root.asObject()->dynamicMembers.set("cmd", amf3::Value::integer(900));
    root.asObject()->dynamicMembers.set("", amf3::Value::integer(1));  // would read as the end marker
    engine::LogCapture cap;
    manager->sendToWorldServer(Amf3Object::createWithRoot(root));
    EXPECT_TRUE(cap.contains("message cannot be encoded as amf3"));
    EXPECT_EQ(manager->getPendingCount(900), 0);
    // Registered so that a busy reply would be recorded; the empty list then shows that the failed
    // message left 900 free.
    factory(900);
    manager->sendToWorldServer(message(900));
    EXPECT_TRUE(calls->empty());
    EXPECT_EQ(nextCmd(world), 900);
}

TEST_F(ManagerFixture, RepeatableCommandsAreAlwaysSent) {
    connectBoth();
    manager->setRepeatablePacket(700);
    for (int cmd : {MSG_REFRESHTOKEN_TO_SERVER, MSG_HEART_BEAT_RESPONSE, 700}) {
        manager->sendToWorldServer(message(cmd));
        manager->sendToWorldServer(message(cmd));
        EXPECT_EQ(nextCmd(world), cmd);
        EXPECT_EQ(nextCmd(world), cmd);
        // Repeatable commands are counted like others, so two unanswered sends give 2; they are
        // just not refused for it.
        EXPECT_EQ(manager->getPendingCount(cmd), 2);
    }
    manager->removeRepeatablePacket(700);
    // Removal works for commands added with setRepeatablePacket(), such as 700, but has no effect
    // on the built-in ones.
    manager->removeRepeatablePacket(MSG_REFRESHTOKEN_TO_SERVER);
    EXPECT_FALSE(manager->isRepeatablePacket(700));
    EXPECT_TRUE(manager->isRepeatablePacket(MSG_REFRESHTOKEN_TO_SERVER));
    EXPECT_TRUE(manager->isRepeatablePacket(MSG_HEART_BEAT));
    manager->resetFlags();
    EXPECT_EQ(manager->getPendingCount(700), 0);
}

TEST_F(ManagerFixture, ASendOnAClosedConnectionStaysPending) {
    factory(600);
    manager->sendToWorldServer(message(600));
    EXPECT_EQ(events, std::vector<int>{EVENT_WORLD_SERVER_NETWORK_DISCONNECTED});
    // The refused send reports a disconnect, and a disconnect clears the pending counts. The count
    // of 1 thus requires the command to be recorded after that notification, and the next send is
    // refused as busy.
    EXPECT_EQ(manager->getPendingCount(600), 1);
    manager->sendToWorldServer(message(600));
    ASSERT_EQ(calls->size(), 1u);
    EXPECT_EQ((*calls)[0].errCode, TcpClientManager::kErrorBusy);
}

TEST_F(ManagerFixture, RepliesAreRoutedByCmdToTheFactory) {
    factory(800);
    // Makes the handler for 801 fail, which must reach the same factory as an error and leave the
    // connection working for the 777 that follows.
    factory(801)->throws = true;
    connectBoth();
    engine::LogCapture cap;

    Amf3Object* failed = message(800);
    failed->setValue("errCode", 5);
    failed->setValue("err", std::string("bad"));
    reply(world, failed);
    // "cmd" written as a double (a script's long) routes the same way.
    Amf3Object* asDouble = Amf3Object::create();
    asDouble->setValue("cmd", 800.0);
    reply(game, asDouble);
    reply(world, message(801));
    reply(world, message(777));
    // Four calls from four replies: one each for the two 800s, two for the throwing 801, and none
    // for 777, which has no factory.
    ASSERT_TRUE(waitCalls(4));
    // Each connection keeps its order; the two connections interleave as they arrive.
    std::vector<Call> onWorld, onGame;
    for (const Call& c : *calls) (c.type == CLIENT_WORLD_SERVER ? onWorld : onGame).push_back(c);
    EXPECT_EQ(onWorld, (std::vector<Call>{
                           {"error", CLIENT_WORLD_SERVER, 800, 5, "bad"},
                           {"message", CLIENT_WORLD_SERVER, 801, 0, ""},
                           {"error", CLIENT_WORLD_SERVER, 801, TcpClientManager::kErrorHandlerFailed, ""}}));
    EXPECT_EQ(onGame, (std::vector<Call>{{"message", CLIENT_GAME_SERVER, 800, 0, ""}}));
    EXPECT_TRUE(cap.contains("error decode amf3"));
    EXPECT_TRUE(cap.contains("recv packet 800 from 0"));
    EXPECT_TRUE(cap.contains("recv packet 800 from 1"));
    // 777 adds no call, so it may still be on its way when the fourth call is in; its log line is
    // waited for separately.
    ASSERT_TRUE(runFramesUntil([&] { return cap.contains("recv packet 777 from 0"); }));
    EXPECT_TRUE(cap.contains("onMessage : tcp packet is not handled with type=777,value=amf3"));
}

TEST_F(ManagerFixture, AnUndecodableBodyIsDroppedAndTheConnectionStays) {
    factory(900);
    connectBoth();
    manager->sendToWorldServer(message(900));
    engine::LogCapture cap;
    // The frame is well formed and only its three-byte body is cut short. The reader therefore
    // stays in step and the next reply is routed normally.
    ASSERT_TRUE(writeAll(world, frame(bytes({0x0A, 0x0B, 0x07}))));
    reply(world, message(900));
    ASSERT_TRUE(waitCalls(1));
    EXPECT_TRUE(cap.contains("onMessage : tcp packet is not decode by amf3 with length=3"));
    EXPECT_TRUE(manager->isConnected(CLIENT_WORLD_SERVER));
}

TEST_F(ManagerFixture, HeartbeatsAreAnsweredOnTheirOwnConnection) {
    // Registers the real heartbeat factory, since the fixture itself registers none.
    InitPacketFactories();
    connectBoth();
    const Bytes answer = frame(bytes({0x0A, 0x0B, 0x01, 0x07, 'c', 'm', 'd', 0x04, 0x86, 0x8D, 0x21, 0x01}));
    reply(game, message(MSG_HEART_BEAT));
    EXPECT_EQ(nextFrame(game), answer);
    // No reply ever clears the answer sent before, so it goes out again only because the heartbeat
    // response is a repeatable command.
    reply(world, message(MSG_HEART_BEAT));
    EXPECT_EQ(nextFrame(world), answer);
    // Answering twice in a row is never refused as busy.
    reply(world, message(MSG_HEART_BEAT));
    EXPECT_EQ(nextFrame(world), answer);
}

TEST(TcpClientManagerTest, RegisteringAgainReplacesAndReleasesTheOldFactory) {
    auto calls = std::make_shared<std::vector<Call>>();
    TcpClientManager* manager = TcpClientManager::getInstance();
    // Declared in the test body and written by the factories' destructors; destroy() below
    // releases the second factory while both flags still exist.
    bool firstGone = false, secondGone = false;
    auto* first = new RecordingFactory(calls);
    first->destroyed = &firstGone;
    manager->registerFactory(950, first);
    auto* second = new RecordingFactory(calls);
    second->destroyed = &secondGone;
    manager->registerFactory(950, second);
    // Replacing must release the old factory at once, not when the manager is destroyed.
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(manager->getFactory(950), second);
    manager->destroy();
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(manager->getFactory(950), nullptr);
    // The two connections have the types 0 and 1, so 2 names no client and gives null instead of
    // reading past them.
    EXPECT_EQ(manager->getClient(static_cast<TcpClientType>(2)), nullptr);
}

}  // namespace
