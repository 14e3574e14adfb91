// LoginManager as scripts reach it: one manager whichever way a script asks, and each operation
// reaching the manager with its arguments.
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "engine/lua/LuaValue.h"
#include "login/LoginManager.h"
#include "net/TcpClientManager.h"
#include "publisher/desktop/DesktopPlatform.h"

namespace {

// Holds the desktop platform in manual mode for the length of a test and gives the tests the
// current connection manager.
class LoginBindingsTest : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Requests to the platform are only logged; nothing answers them here.
        publisher::DesktopPlatform::getInstance()->setMode(publisher::DesktopPlatform::Mode::Manual);
        // The base set-up replaced the connection manager.
        connections = TcpClientManager::getInstance();
        // Cleared here so that a true value later proves an operation of the test set it.
        g_needFlush = false;
        start();
    }
    // The platform's mode is put back so that manual mode does not carry over into later tests.
    void TearDown() override {
        publisher::DesktopPlatform::getInstance()->setMode(publisher::DesktopPlatform::Mode::Auto);
        ScriptTest::TearDown();
    }
    // Passes the expression's value through the global "found" and converts it from the top of the
    // stack, then pops it to keep the stack balanced. EXPECT is used because ASSERT cannot return
    // from a function with a result.
    LoginManager* scriptManager(const char* expression) {
        EXPECT_EQ(run(std::string("found = ") + expression), 0) << expression;
        lua_getglobal(L, "found");
        LoginManager* m = nullptr;
        engine::lua::Value<LoginManager*>::get(L, -1, m);
        lua_pop(L, 1);
        return m;
    }
    TcpClientManager* connections = nullptr;
};

// The colon form passes the class table as the hidden first argument, so the first two calls are
// the same call written differently. rawequal ignores metamethods, so it shows that scripts get
// the identical Lua object, not just two wrappers that compare equal.
TEST_F(LoginBindingsTest, NewAndGetInstanceAreTheOneManager) {
    LoginManager* native = LoginManager::getInstance();
    EXPECT_EQ(scriptManager("LoginManager:new()"), native);
    EXPECT_EQ(scriptManager("LoginManager.new(LoginManager)"), native);
    EXPECT_EQ(scriptManager("LoginManager:getInstance()"), native);
    EXPECT_EQ(eval("return tolua.type(LoginManager:new()) .. tostring(rawequal(LoginManager:new(), "
                   "LoginManager:getInstance()))"),
              "LoginManagertrue");
    // Its handlers were registered once: a login success is handled once.
    engine::LogCapture log;
    ASSERT_EQ(run("LoginManager:new() LoginManager:new() "
                  "SceneManager:getInstance():dispatchEvent(EVENT_GAME_SERVER_LOGIN_SUCCESS)"),
              0);
    EXPECT_EQ(log.count("LoginManager::onLoginGameServerSuccess"), 1u);
    EXPECT_EQ(Player::getInstance()->getLoginStatus(), LOGIN_STATUS_GAME_SERVER);
}

// Runs each body through eval and compares its result as text; a body without a return gives "nil"
// and a script error comes back as text starting with "error: ".
TEST_F(LoginBindingsTest, OperationsReachTheManager) {
    struct Case {
        const char* body;
        const char* result;
        std::vector<std::string> log;  // lines that must be logged (others may come too)
    };
    // Booleans are logged as numbers, so reconnect(true) gives "reconnect 1". select('#', ...)
    // counts returned values, and a returned nil would count as 1, so a sum of 0 means all three
    // calls returned nothing. The argument count in an error leaves out the object: login('a',
    // 'b') reports 2. Calling reconnect with a dot lets an ExtraParams stand in the object's
    // place, which fails the type check on argument #1.
    const std::vector<Case> cases = {
        {"local m = LoginManager:getInstance() return tostring(m:isSupportPlatform(LOGIN_TYPE_PIMORA)) .. "
         "tostring(m:isSupportPlatform(LOGIN_TYPE_TOVAN)) .. tostring(m:isSupportPlatform(LOGIN_TYPE_GUEST))",
         "truetruefalse",
         {}},
        {"LoginManager:getInstance():reconnect(true)", "nil", {"reconnect 1 with status 0"}},
        {"LoginManager:getInstance():reconnect(false)", "nil", {"reconnect 0 with status 0"}},
        {"LoginManager:getInstance():startLogin(LOGIN_TYPE_PIMORA)", "nil", {"publisher: login 1"}},
        {"LoginManager:getInstance():startBind(LOGIN_TYPE_TOVAN)", "nil", {"publisher: login 2"}},
        // The operations that do nothing return nothing.
        {"local m = LoginManager:getInstance() m:disconnect() return select('#', m:customerService()) + "
         "select('#', m:setRoleInfo()) + select('#', m:resetGuest())",
         "0",
         {"disconnect "}},
        {"return LoginManager:getInstance():login('a', 'b')",
         "nil",
         {"login has wrong number of arguments: 2, was expecting 1 "}},
        {"return LoginManager.reconnect(ExtraParams:create(), true)",
         "error: error in function 'lua_framework_LoginManager_reconnect'.\n     argument #1 is "
         "'ExtraParams'; "
         "'LoginManager' expected.\n",
         {}},
    };
    // A new capture for each case keeps a line logged by an earlier body from satisfying a later
    // one.
    for (const Case& c : cases) {
        engine::LogCapture log;
        EXPECT_EQ(eval(c.body), c.result) << c.body;
        for (const std::string& line : c.log) EXPECT_TRUE(log.contains(line)) << c.body << ": " << line;
    }
    EXPECT_TRUE(g_needFlush);
    // Without the class table new() is an error too; only the start of the message is compared.
    EXPECT_NE(eval("return LoginManager.new()").find("error in function 'lua_framework_LoginManager_"),
              std::string::npos);
}

// Covers the three-argument and one-argument login forms, the requests that become pending, and
// the answer to a re-authorize prompt.
TEST_F(LoginBindingsTest, LoginFormsStoreTheirFieldsAndRequestsGoOut) {
    Player* player = Player::getInstance();
    // Both connections are closed: every request is refused by its connection but counted as pending.
    ASSERT_EQ(run("LoginManager:getInstance():login(LOGIN_TYPE_TOVAN, 'open-2', 'secret')"), 0);
    EXPECT_EQ(player->getLoginType(), LOGIN_TYPE_TOVAN);
    EXPECT_EQ(player->getPassportId(), "open-2");
    EXPECT_EQ(player->getToken(), "secret");
    connections->destroy();
    // The one-argument form replaces just the passport id: the token is still "secret" from the
    // first login.
    ASSERT_EQ(run("LoginManager:getInstance():login('open-3')"), 0);
    EXPECT_EQ(player->getPassportId(), "open-3");
    EXPECT_EQ(player->getToken(), "secret");
    connections->destroy();

    // A refused send may report the closed connection first, which empties the whole table: only the
    // last request of each operation is sure to stay pending.
    const std::vector<std::pair<const char*, int>> requests = {
        {"flushPlayerInfo()", 30070}, {"flushGoverment()", 30001}, {"bind(LOGIN_TYPE_PIMORA)", 11010}};
    for (const auto& [call, cmd] : requests) {
        // Pending counts start again from zero, so the 1 expected below belongs to this call
        // alone.
        connections->resetFlags();
        ASSERT_EQ(run(std::string("LoginManager:getInstance():") + call), 0) << call;
        EXPECT_EQ(connections->getPendingCount(cmd), 1) << call;
    }
    connections->resetFlags();
    ASSERT_EQ(run("LoginManager:getInstance():flushSyncInfo()"), 0);  // player id 0: nothing
    EXPECT_EQ(connections->getPendingCount(30008), 0);

    // Starting from a logged-in status makes both answers visible: cancel leaves it as it is, OK
    // takes it back to LOGIN_STATUS_NOT.
    player->setLoginStatus(LOGIN_STATUS_GAME_SERVER);
    ASSERT_EQ(
        run("local cancel = ExtraParams:create() cancel:setIntValue('button', MESSAGE_BOX_BUTTON_CANCEL)"
            " LoginManager:getInstance():onReAuthorize(cancel)"),
        0);
    EXPECT_EQ(Player::getInstance()->getLoginStatus(), LOGIN_STATUS_GAME_SERVER);
    ASSERT_EQ(run("local ok = ExtraParams:create() ok:setIntValue('button', MESSAGE_BOX_BUTTON_OK)"
                  " LoginManager:getInstance():onReAuthorize(ok)"),
              0);
    // The player is fetched again rather than read through the pointer taken at the top, since a
    // logout can replace the record.
    EXPECT_EQ(Player::getInstance()->getLoginStatus(), LOGIN_STATUS_NOT);
}

}  // namespace
