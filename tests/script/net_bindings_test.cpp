// TcpHelper and ScriptPacketFactory as scripts reach them.
#include <memory>

#include "ScriptFixture.h"
#include "core/EventChannel.h"
#include "engine/base/Log.h"
#include "net/Amf3Object.h"
#include "net/ScriptPacketFactory.h"
#include "net/TcpClientManager.h"

namespace {

// The tests reach the connection manager from both sides: scripts go through TcpHelper and
// ScriptPacketFactory, while C++ feeds messages to onMessage as if a server had replied.
class NetBindingsTest : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The base set-up replaced the connection manager.
        manager = TcpClientManager::getInstance();
        start();
    }
    // With errCode 0 neither member is stored and err is ignored, so the message counts as a
    // success; any other code makes it an error reply.
    Amf3Object* message(int cmd, int errCode = 0, const char* err = "") {
        Amf3Object* m = Amf3Object::create();
        m->setType(cmd);
        if (errCode) {
            m->setValue("errCode", errCode);
            m->setValue("err", std::string(err));
        }
        return m;
    }
    TcpClientManager* manager = nullptr;
};

TEST_F(NetBindingsTest, TcpHelperForwardsToTheManager) {
    ASSERT_EQ(run("TcpHelper:initClient(CLIENT_GAME_SERVER, '127.0.0.1', 8123)"), 0);
    EXPECT_EQ(manager->getClient(CLIENT_GAME_SERVER)->getHost(), "127.0.0.1");
    EXPECT_EQ(manager->getClient(CLIENT_GAME_SERVER)->getPort(), 8123);
    EXPECT_EQ(manager->getClient(CLIENT_GAME_SERVER)->getListener(), manager);
    EXPECT_EQ(eval("return TcpHelper:isConnected(CLIENT_GAME_SERVER)"), "false");
    EXPECT_EQ(eval("return TcpHelper:isRepeatablePacket(MSG_REFRESHTOKEN_TO_SERVER)"), "true");
    EXPECT_EQ(eval("TcpHelper:setRepeatablePacket(4242) return TcpHelper:isRepeatablePacket(4242)"), "true");
    EXPECT_EQ(eval("TcpHelper:removeRepeatablePacket(4242) return TcpHelper:isRepeatablePacket(4242)"),
              "false");
    EXPECT_EQ(run("TcpHelper:stop(CLIENT_GAME_SERVER)"), 0);
    EXPECT_EQ(manager->getClient(CLIENT_GAME_SERVER)->getStatus(), TCP_STATUS_CLOSED);

    manager->sendToWorldServer(message(4300));  // refused (closed) but pending
    EXPECT_EQ(manager->getPendingCount(4300), 1);
    EXPECT_EQ(run("TcpHelper:resetFlags()"), 0);
    EXPECT_EQ(manager->getPendingCount(4300), 0);
}

TEST_F(NetBindingsTest, ScriptFactoriesGetTheMessageAndTheirErrors) {
    ASSERT_EQ(run("calls = {}\n"
                  "ScriptPacketFactory:registerFactory(4400, function(m) calls[#calls + 1] = 'msg:' .. "
                  "type(m) end,\n"
                  "    function(m) calls[#calls + 1] = 'err:' .. type(m) end)\n"
                  "ScriptPacketFactory:registerFactory(4401, function(m) calls[#calls + 1] = 'plain' end)"),
              0);
    // The cast proves that the script's registration made a ScriptPacketFactory, and the ASSERT
    // guards the calls made through the pointer.
    auto* withError = dynamic_cast<ScriptPacketFactory*>(manager->getFactory(4400));
    ASSERT_NE(withError, nullptr);
    // An error function given by the script is held as a positive handler; one left out, as for
    // 4401, reads as 0 or less.
    EXPECT_GT(withError->getErrorHandler(), 0);
    auto* plain = dynamic_cast<ScriptPacketFactory*>(manager->getFactory(4401));
    ASSERT_NE(plain, nullptr);
    EXPECT_LE(plain->getErrorHandler(), 0);

    std::vector<std::string> tips;
    auto owner = std::make_shared<int>(0);
    // The callback writes to tips by reference, so it must not run after this body ends. owner is
    // declared after tips and is therefore destroyed before it.
    EventChannel::getInstance()->registerEvent(
        EVENT_SHOW_TIPS_WIDGET, [&](ExtraParams p) { tips.push_back(p.getStringValue("content")); }, owner);

    // An error reply goes to the error function alone: 4400 with code 3 adds err, not a second
    // msg, and its text does not reach the tips. The same factories serve both clients: 4400
    // arrives from the world server, 4401 from the game server.
    manager->onMessage(CLIENT_WORLD_SERVER, message(4400));
    manager->onMessage(CLIENT_WORLD_SERVER, message(4400, 3, "nope"));
    manager->onMessage(CLIENT_GAME_SERVER, message(4401));
    // Without a script error handler the default handling shows the text.
    manager->onMessage(CLIENT_GAME_SERVER, message(4401, 9, "shown"));
    EXPECT_EQ(eval("return table.concat(calls, ',')"), "msg:userdata,err:userdata,plain");
    EXPECT_EQ(tips, std::vector<std::string>{"shown"});
}

// A factory replaced under its command gives its functions back: they can be collected.
TEST_F(NetBindingsTest, AReplacedScriptFactoryGivesItsFunctionsBack) {
    // held has weak keys, so it lists the functions without keeping them alive. Each call of
    // handler makes a new closure over its own tag, so the three functions are distinct and can be
    // collected one by one.
    ASSERT_EQ(run(R"(
        held = setmetatable({}, {__mode = 'k'})
        local function handler(tag)
            local f = function() got = tag end
            held[f] = tag
            return f
        end
        ScriptPacketFactory:registerFactory(4402, handler('first'), handler('first error'))
        ScriptPacketFactory:registerFactory(4402, handler('second'))
    )"),
              0);
    EXPECT_EQ(stillHeld(), "second");
    // The surviving function must still run: giving back the first pair must not have dropped the
    // second factory's function.
    manager->onMessage(CLIENT_WORLD_SERVER, message(4402));
    EXPECT_EQ(global("got"), "second");
}

// A script nests messages by copying them; a copy of one deeper than a decoded message may be is
// refused with a line, so three thousand levels never make a copy recurse that deep.
TEST_F(NetBindingsTest, CopiesOfMessagesNestedTooDeepAreRefused) {
    engine::LogCapture log;
    // On pass i the message m has i levels. Pass 128 copies 128 levels and succeeds; pass 129 is
    // refused, outer keeps one level and the count starts over, so the next refusal is on pass
    // 258. 3000 / 129 gives 23 whole rounds, hence 23 lines.
    ASSERT_EQ(run(R"(
        local m = Amf3Object:create()
        for i = 1, 3000 do
            local outer = Amf3Object:create()
            outer:setValue('child', m)
            if not outer:hasValue('child') and not firstRefused then firstRefused = i end
            m = outer
        end
    )"),
              0);
    EXPECT_EQ(global("firstRefused"), "129");  // the copy of a message of 129 levels
    // Refused, the message starts again from one level: once every 128.
    EXPECT_EQ(log.count("Amf3Object: a message nested deeper than 128 levels is not copied"), 23u);
}

TEST_F(NetBindingsTest, AScriptFactoryReplacesABuiltInOne) {
    ASSERT_EQ(
        run("seen = 0 ScriptPacketFactory:registerFactory(MSG_USER_LOGIN, function(m) seen = seen + 1 end)"),
        0);
    // The reply carries gip, yet the player's server address stays empty: the script's function
    // runs instead of the built-in handling, not beside it.
    Amf3Object* reply = message(MSG_USER_LOGIN);
    reply->setValue("gip", std::string("10.1.1.1"));
    manager->onMessage(CLIENT_WORLD_SERVER, reply);
    EXPECT_EQ(global("seen"), "1");
    EXPECT_EQ(Player::getInstance()->getServerIp(), "");
}

}  // namespace
