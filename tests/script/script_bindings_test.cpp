// The system's classes as scripts reach them: names, counts, conversions and the telling methods.
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "core/Constants.h"
#include "data/StringHelper.h"
#include "engine/base/AutoreleasePool.h"
#include "net/Amf3Object.h"

using scripttest::ScriptTest;

namespace {

struct Case {
    const char* body;
    const char* result;
    const char* logLine = nullptr;  // the one line expected in the log, if any
};

// There is no SetUp here: each test starts the engine itself, which lets some write the files they
// need first.
class ScriptBindingsTest : public ScriptTest {
protected:
    // The bodies run in order in one Lua state, so globals, database rows and singleton settings
    // left by one case are seen by the next. Each case gets its own log capture, and one without a
    // logLine demands an empty log, so an unexpected warning fails it.
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            engine::LogCapture log;
            EXPECT_EQ(eval(c.body), c.result) << c.body;
            if (c.logLine)
                EXPECT_EQ(log.lines(), std::vector<std::string>{c.logLine}) << c.body;
            else
                EXPECT_TRUE(log.lines().empty()) << c.body;
        }
    }
};

TEST_F(ScriptBindingsTest, EveryConstantIsAGlobalNumberBeforeTheFirstScript) {
    // The script concatenates the constants as it loads. Concatenating nil is an error in Lua, so
    // seen is set only if they were registered before this first script ran.
    assets.write(
        "script/first.lua",
        "seen = EVENT_MAP_ZOOM .. ',' .. EVENT_COUNT .. ',' .. CLIENT_GAME_SERVER .. ',' .. MSG_ECHO");
    ASSERT_EQ(ScriptHelper::startScriptEngine("first.lua"), 0);
    // start() is not used here, so the fixture's stack and L are filled by hand before anything
    // below reads them.
    stack = engine::LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    EXPECT_EQ(global("seen"), "363,430,1,-1");
    for (const ConstantGroup& group : allScriptConstants()) {
        for (const ConstantEntry& c : group.entries) {
            lua_getglobal(L, c.name);
            // The type is checked as well as the value: lua_tonumber gives 0 for a missing global,
            // so an unregistered constant equal to 0 would otherwise pass.
            EXPECT_TRUE(lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == c.value) << c.name;
            lua_pop(L, 1);
        }
    }
    check({
        {"return LOGIN_TYPE_KESTROVA_GUEST == 4 and LOGIN_TYPE_SARNO_GUEST == 4", "true"},
        {"return MESSAGE_BOX_STYLE_ALL == MESSAGE_BOX_STYLE_OK + MESSAGE_BOX_STYLE_CANCEL", "true"},
        {"return MSG_GET_CHECKPOINTS == MSG_RISK_LIST and MSG_START_CHALLENGE_INFO == MSG_START_CHALLENGE"
         " and MSG_GUIDE_REPORT == MSG_GUIDE_INFO and MSG_TROOPS_LIST == MSG_TROOP_LIST",
         "true"},
    });
}

// A value written by one setter can be read by getters of another kind: 7 reads as text and as a
// number, 2.5 reads as the text 2.500000 and as the integer 2. A stored true, however, reads as
// the integer 0, and the string True reads as false. Lists are kept apart from the plain values:
// hasProperty and getStringValue do not see them.
TEST_F(ScriptBindingsTest, ExtraParamsSettersAndGetters) {
    start();
    // Integers are cut toward zero and held in the 32-bit range, by the long setter too: 2.7 gives
    // 2, -3e10 gives -2147483648, 3e10 gives 2147483647. Map keys and values are cut as well:
    // [-2.5] = 4.7 is stored as -2 with 4. A float has 24 bits of precision, so 16777217 comes
    // back as 16777216. A list or map with an entry that does not convert is refused whole and the
    // earlier one stays. Calling create with a dot passes no self, hence the error about no
    // object.
    check({
        {"local b = ExtraParams:create() b:setValue('k', 7) return b:getStringValue('k') .. ',' .. "
         "b:getFloatValue('k')",
         "7,7"},
        {"local b = ExtraParams:create() b:setStringValue('k', 'text') return b:getStringValue('k')", "text"},
        {"local b = ExtraParams:create() b:setIntValue('k', 2.7) return b:getStringValue('k')", "2"},
        {"local b = ExtraParams:create() b:setIntValue('k', -3e10) return b:getIntValue('k')", "-2147483648"},
        {"local b = ExtraParams:create() b:setLongValue('k', 3e10) return b:getLongValue('k')", "2147483647"},
        {"local b = ExtraParams:create() b:setFloatValue('k', 2.5) return b:getStringValue('k') .. ',' .. "
         "b:getIntValue('k')",
         "2.500000,2"},
        {"local b = ExtraParams:create() b:setFloatValue('k', 16777217) return b:getStringValue('k')",
         "16777216.000000"},
        {"local b = ExtraParams:create() b:setFloatValue('k', 0.1) return b:getFloatValue('k') == 0.1",
         "false"},
        // Too large for a float: the largest finite float, which reads back as itself.
        {"local b = ExtraParams:create() b:setFloatValue('k', 1e300) return b:getFloatValue('k')",
         "3.4028234663853e+38"},
        {"local b = ExtraParams:create() b:setFloatValue('k', -math.huge) return b:getFloatValue('k')",
         "-3.4028234663853e+38"},
        {"local b = ExtraParams:create() b:setFloatValue('k', 1e300) return b:getFloatValue('k') == "
         "ExtraParams:create():getFloatValue('none') + 340282346638528859811704183484516925440",
         "true"},
        {"local b = ExtraParams:create() b:setBoolValue('k', true)"
         " return tostring(b:getBoolValue('k')) .. b:getIntValue('k') .. tostring(b:hasProperty('k'))",
         "true0true"},
        {"local b = ExtraParams:create() b:setValue('k', 'True') return b:getBoolValue('k')", "false"},
        {"local b = ExtraParams:create() b:setVectorValue('list', {1, 2, 3})"
         " return tostring(b:hasProperty('list')) .. '|' .. b:getStringValue('list') .. '|'"
         " .. table.concat(b:getIntArray('list'), ',') .. '|' .. table.concat(b:getIntVector('list'), ',')",
         "false||1,2,3|1,2,3"},
        {"local b = ExtraParams:create() b:setMapValue('m', {[1.9] = 3, [-2.5] = 4.7}) local m = "
         "b:getIntMap('m')"
         " local n = 0 for _ in pairs(m) do n = n + 1 end return n .. ':' .. m[1] .. ',' .. m[-2]",
         "2:3,4"},
        {"return #ExtraParams:create():getIntArray('none')", "0"},
        {"return tolua.type(ExtraParams:create())", "ExtraParams"},
        // Wrong counts are logged and change nothing; values that do not convert change nothing.
        {"local b = ExtraParams:create() b:setIntValue('k', 1) b:setIntValue('k') return b:getIntValue('k')",
         "1", "setIntValue has wrong number of arguments: 1, was expecting 2 "},
        {"local b = ExtraParams:create() return b:getIntValue()", "nil",
         "getIntValue has wrong number of arguments: 0, was expecting 1 "},
        {"local b = ExtraParams:create() b:setIntValue('k', 1) b:setIntValue('k', {}) return "
         "b:getIntValue('k')",
         "1"},
        {"local b = ExtraParams:create() b:setVectorValue('l', {1}) b:setVectorValue('l', {1, {}})"
         " return #b:getIntArray('l')",
         "1"},
        {"local b = ExtraParams:create() b:setMapValue('m', {[1] = 1}) b:setMapValue('m', {x = 1})"
         " return b:getIntMap('m')[1]",
         "1"},
        {"return ExtraParams.getIntValue(Calendar:create(1), 'k')",
         "error: error in function 'lua_framework_ExtraParams_getIntValue'.\n     argument #1 is 'Calendar'; "
         "'ExtraParams' expected.\n"},
        {"return ExtraParams.create()",
         "error: error in function 'lua_framework_ExtraParams_create'.\n     argument #1 is '[no object]'; "
         "'ExtraParams' expected.\n"},
    });
}

TEST_F(ScriptBindingsTest, MapKeysThatTruncateToTheSameIntKeepThePairMetFirst) {
    start();
    // All three keys become 2. Lua does not define the order of a table's keys, so the expected
    // value is read with next, which yields the pair a traversal meets first, instead of assuming
    // the 1 stored under 2.1. The table is not changed in between, which keeps that order.
    ASSERT_EQ(run("local t = {[2.1] = 1, [2.5] = 2, [2.9] = 3} first = t[next(t)]"
                  " local b = ExtraParams:create() b:setMapValue('m', t) kept = b:getIntMap('m')[2]"),
              0);
    EXPECT_EQ(global("kept"), global("first"));
}

TEST_F(ScriptBindingsTest, BagsHoldMessagesByReferenceWhileTheyExist) {
    start();
    auto* message = new Amf3Object;
    stack->pushObject(message, "Amf3Object");
    lua_setglobal(L, "msg");
    // retain keeps the bag alive across the separate scripts below and is paired with the
    // bag:release() at the end.
    ASSERT_EQ(run("bag = ExtraParams:create() bag:retain() bag:setAmf3ObjectValue('msg', msg)"), 0);
    EXPECT_EQ(eval("return rawequal(bag:getAmf3ObjectValue('msg'), msg)"), "true");
    EXPECT_EQ(eval("return bag:getAmf3ObjectValue('other')"), "nil");
    // The bag holds no reference of its own, so this drops the last one, from new. The lookup must
    // then give nil, not a dangling object, and the global msg must not be used from here on.
    message->release();
    EXPECT_EQ(eval("return bag:getAmf3ObjectValue('msg')"), "nil");
    ASSERT_EQ(run("bag:release()"), 0);
}

// A freed message's address is soon handed to a newer message; a bag that kept the old one must not
// return the newer one, even when the newer one is stored in a bag of its own.
TEST_F(ScriptBindingsTest, AKeptMessageIsNotMistakenForANewerOneAtItsAddress) {
    start();
    Amf3Object* first = Amf3Object::create();
    first->setValue("id", 1);
    stack->pushObject(first, "Amf3Object");
    lua_setglobal(L, "first");
    // first = nil drops the script's handle. kept must not hold the message alive either, or
    // clearing the pool would not free it.
    ASSERT_EQ(
        run("kept = ExtraParams:create() kept:retain() kept:setAmf3ObjectValue('msg', first) first = nil"),
        0);
    // Kept as a bare address because it is only compared once the object is gone, never
    // dereferenced.
    const void* address = first;
    engine::AutoreleasePool::getInstance()->clear();  // the end of the frame frees the message

    std::vector<Amf3Object*> others;
    Amf3Object* newer = nullptr;
    // Messages at other addresses are held until the search ends; if they were released at once,
    // the allocator could hand out the same wrong address every time.
    for (int i = 0; i < 1000 && newer == nullptr; ++i) {
        auto* m = new Amf3Object;
        if (static_cast<const void*>(m) == address)
            newer = m;
        else
            others.push_back(m);
    }
    for (Amf3Object* m : others) m->release();
    // Reuse of a freed address is up to the allocator, so no match means a skip, not a failure.
    // kept is released first because the skip leaves the test.
    if (newer == nullptr) {
        ASSERT_EQ(run("kept:release()"), 0);
        GTEST_SKIP() << "the allocator gave the freed address to no new message";
    }
    newer->setValue("id", 2);
    stack->pushObject(newer, "Amf3Object");
    lua_setglobal(L, "newer");
    ASSERT_EQ(run("other = ExtraParams:create() other:retain() other:setAmf3ObjectValue('msg', newer)"), 0);

    // Both bags were given a message at the same address. A lookup by address alone would find the
    // newer one for kept too, so nil here shows that the bag goes by more than the address.
    EXPECT_EQ(eval("return kept:getAmf3ObjectValue('msg')"), "nil");
    EXPECT_EQ(eval("return other:getAmf3ObjectValue('msg'):getIntValue('id')"), "2");
    ASSERT_EQ(run("kept:release() other:release()"), 0);
    newer->release();
}

// What native code hands a script is not the script's to free: an event's bag lives on the
// dispatcher's stack, a singleton for the whole run.
TEST_F(ScriptBindingsTest, AScriptCannotReleaseWhatItWasHanded) {
    start();
    // A release without a matching retain is refused and logged, leaving the count at 1. After a
    // retain the script does hold a reference, so its release goes through without a line and the
    // count ends at 1 again.
    check({
        {"LocaleStringManager:getInstance():release()"
         " return LocaleStringManager:getInstance():getReferenceCount()",
         "1", "release of LocaleStringManager refused: the script holds no reference to it"},
        {"local m = LocaleStringManager:getInstance() m:retain() m:release() return m:getReferenceCount()",
         "1"},
    });
    // The handler reads the bag after trying to release it, so seen gets its text only if the bag
    // survived.
    ASSERT_EQ(run("SceneManager:getInstance():registerEvent(EVENT_SAVE_SIGNATURE, function(bag)"
                  " bag:release() seen = bag:getStringValue('content') end)"),
              0);
    engine::LogCapture log;
    ExtraParams bag;
    bag.setValue("content", "hello");
    SceneManager::getInstance()->dispatchEvent(EVENT_SAVE_SIGNATURE, bag);
    EXPECT_EQ(global("seen"), "hello");
    EXPECT_EQ(log.count("release of ExtraParams refused: the script holds no reference to it"), 1u);
}

TEST_F(ScriptBindingsTest, HashCalendarAndStrings) {
    start();
    // A named string, because Case keeps only the pointer from c_str(), which must stay valid
    // until check returns. Taking the value from BKDRHash ties the script's result to the native
    // one.
    const std::string hash = std::to_string(BKDRHash("citadel"));
    // 3725 is 1 * 3600 + 2 * 60 + 5, hence 1:2:5; a negative time reads as zero. Hours do not wrap
    // at a day: 360000 seconds give 100:00:00, and 93784 = 26 * 3600 + 3 * 60 + 4 shows hour 26
    // although the day field already shows 01. split gives two pieces for 1,,2, one empty piece
    // for a lone separator and none for an empty string.
    check({
        {"return getHashValue('citadel')", hash.c_str()},
        {"return getHashValue('citadel') == getHashValue('citadel')", "true"},
        {"return getHashValue('')", "0"},
        {"return getHashValue()", "nil", "getHashValue has wrong number of arguments: 0, was expecting 1 "},
        {"local h, m, s = Calendar:ConvertSecondToTimer(3725) return h .. ':' .. m .. ':' .. s", "1:2:5"},
        {"local h, m, s = Calendar:ConvertSecondToTimer(-5) return h .. ':' .. m .. ':' .. s", "0:0:0"},
        // Scripts written for the native form pass three outputs too: they are ignored.
        {"local h, m, s = Calendar:ConvertSecondToTimer(3725, 0, 0, 0) return h .. ':' .. m .. ':' .. s",
         "1:2:5"},
        {"local h, m, s = Calendar:ConvertSecondToTimer(3725, nil, {}, 'x') return h .. ':' .. m .. ':' .. s",
         "1:2:5"},
        {"return Calendar:ConvertSecondToTimerString(360000)", "100:00:00"},
        {"return Calendar:create(59):toFormatString('%H:%m:%s')", "00:00:59"},
        {"return Calendar:create(93784):toFormatString()", "00-00-01 26:03:04"},
        {"return Calendar:new(93784):toFormatString('%d/%h')", "01/26"},
        {"return tolua.type(Calendar:new())", "Calendar"},
        {"Calendar:initStartupTime() return Calendar:getStartupTime() .. ',' .. "
         "type(Calendar:getStartupTimeInMills())",
         "0,number"},
        {"return table.concat(StringHelper:split('1,,2', ','), '|')", "1|2"},
        {"local p = StringHelper:split(',', ',') return #p .. '[' .. p[1] .. ']'", "1[]"},
        {"return #StringHelper:split('', ',')", "0"},
    });
}

TEST_F(ScriptBindingsTest, SqliteDBBindsScriptValuesAsData) {
    start();
    ASSERT_EQ(run("db = SqliteDB:getDatabase('bound.db')"
                  " db:execute('CREATE TABLE hero (id INTEGER, name TEXT, title TEXT, rank REAL)')"),
              0);
    // Inserts the values, then reads that row back as id|name|typeof(title)|rank.
    const auto roundTrip = [](const char* id, const char* values) {
        // Both arguments are script text, not values, and values may name the local id, so the row
        // inserted and the row read back are the same. A missing row gives none instead of an
        // error on indexing nil.
        return std::string("local id = ") + id + " db:execute('INSERT INTO hero VALUES (?, ?, ?, ?)', " +
               values +
               ") local r = db:filter('SELECT id, name, typeof(title) AS t, rank FROM hero WHERE id = ?', "
               "{id})[1]"
               " return r and (r.id .. '|' .. r.name .. '|' .. r.t .. '|' .. r.rank) or 'none'";
    };
    // A nil inside the array is NULL; a trailing one needs n.
    const std::string inner = roundTrip("2", "{id, 'Bo', nil, 2}");
    // A list whose last value is nil looks shorter to Lua, so n = 4 says how many values are
    // meant. Both strings are named because the cases keep pointers into them.
    const std::string trailing = roundTrip("3", "{id, 'Cy', 'Dame', nil, n = 4}");
    // The order matters: the first case expects one row, and the last two count rows 2 and 3 and
    // then all three, which also proves that the refused inserts added nothing. A refused execute
    // returns the error code, a refused filter an empty table. NULL reads back as empty text, and
    // the 2 in the REAL column as 2.0. The log literals are split after the hex escape because the
    // c of cause is itself a hex digit and would be taken into it.
    check({
        // The player's text goes in as it is and the table stays.
        {"local id = 1 db:execute('INSERT INTO hero VALUES (?, ?, ?, ?)',"
         " {id, \"x', NULL); drop table hero; --\", 'Sir', 1.5})"
         " return #db:filter('SELECT * FROM hero') .. db:filter('SELECT name FROM hero')[1].name",
         "1x', NULL); drop table hero; --"},
        {inner.c_str(), "2|Bo|null|2.0"},
        {trailing.c_str(), "3|Cy|text|"},
        // A whole number binds as an integer, booleans as 1 and 0.
        {"local r = db:filter('SELECT typeof(?) AS a, typeof(?) AS b, ? AS c, ? AS d', {4.0, 0.5, true, "
         "false})[1]"
         " return r.a .. '|' .. r.b .. '|' .. r.c .. '|' .. r.d",
         "integer|real|1|0"},
        {"return db:execute('INSERT INTO hero VALUES (?, ?, ?, ?)', {5, 'Di', nil, nil})", "25",
         "execute sql error:25 \xA3\xAC"
         "cause by:2 values for 4 placeholders"},
        {"return db:execute('INSERT INTO hero VALUES (?, ?, ?, ?)', {5, 'Di', 'x', 1, n = 3})", "21",
         "execute sql error:21 \xA3\xAC"
         "cause by:n is not the count of the values"},
        {"return db:execute('INSERT INTO hero VALUES (?, ?, ?, ?)', {5, {}, 'x', 1})", "21",
         "execute sql error:21 \xA3\xAC"
         "cause by:value 2 is a table: bind strings, numbers, booleans or nil"},
        {"return db:execute('INSERT INTO hero VALUES (?, ?, ?, ?)', {id = 5})", "21",
         "execute sql error:21 \xA3\xAC"
         "cause by:the values hold a key that is not an index"},
        {"return #db:filter('SELECT * FROM hero WHERE id = ?', 'x')", "0",
         "filter error:21 \xA3\xAC"
         "cause by:the values are a string, not a table"},
        {"return #db:filter('SELECT * FROM hero WHERE id > ?', {1})", "2"},
        {"return #db:filter('SELECT * FROM hero')", "3"},
    });
}

TEST_F(ScriptBindingsTest, ConfigurationStringsFormationsAndPlayer) {
    assets.write(
        "config/System.xml",
        "<system><entry name='test' value='true'/><entry name='server_list_url' value='http://list'/>"
        "<entry name='empty' value=''/></system>");
    // The file holds a backslash and an n as two characters; by the time a script reads the string
    // they are a line break.
    assets.write("data/String.xml", "<strings><string key='hello' value='Hello\\nthere'/></strings>");
    assets.write("data/hero/Formation.xml",
                 "<formations><formation id='3' fName='Wedge' positionConf='1,0,1,0,1,0,1,0,1'/>"
                 "<formation id='5' fName='Line' positionConf='0,0,0,1,1,1,0,0,0'/></formations>");
    start();
    ASSERT_TRUE(SystemManager::getInstance()->load("config/System.xml"));
    ASSERT_TRUE(LocaleStringManager::getInstance()->load("data/String.xml"));
    ASSERT_TRUE(FormationManager::getInstance()->load("data/hero/Formation.xml"));
    // No loaded formation has the id 9, so it is left out. The others come back in the order given
    // here, 5 before 3, not in file order.
    FormationManager::getInstance()->setAvailableFormationIds({5, 9, 3});
    // The default is for an absent entry: empty exists with an empty value and gives that, not x.
    // Setting the showFps entry does not change what getShowFps reports. getConfigIndexes numbers
    // the filled cells from 0 and gives -1 for the others, so 1,0,1,0,1,0,1,0,1 becomes 0 -1 1 -1
    // 2 -1 3 -1 4.
    check({
        {"local s = SystemManager:getInstance() return tostring(s:getTestMode()) .. s:getServerListURL()",
         "truehttp://list"},
        {"local s = SystemManager:getInstance() return s:getConfig('missing') .. '|' .. "
         "s:getConfig('missing', 'x')"
         " .. '|' .. s:getConfig('empty', 'x') .. '|' .. s:getConfig('test')",
         "|x||true"},
        {"local s = SystemManager:getInstance() s:setConfig('showFps', 'true') s:setForceUpdate(true)"
         " return tostring(s:getShowFps()) .. tostring(s:getForceUpdate())",
         "falsetrue"},
        {"return LocaleStringManager:getInstance():getLocaleString('hello')", "Hello\nthere"},
        {"return '[' .. LocaleStringManager:getInstance():getLocaleString('absent') .. ']'", "[]"},
        {"local f = FormationManager:getInstance():findById(3) return tolua.type(f) .. f:getId() .. "
         "f:getName()"
         " .. table.concat(f:getConfigs(), '') .. table.concat(f:getConfigIndexes(), ' ')",
         "Formation3Wedge1010101010 -1 1 -1 2 -1 3 -1 4"},
        {"return FormationManager:getInstance():findById(4)", "nil"},
        {"local l = FormationManager:getInstance():getAvailableFormations() return #l .. l[1]:getName() .. "
         "l[2]:getName()",
         "2LineWedge"},
        {"local p = Player:getInstance() return tolua.type(p) .. p:getLoginType() .. p:getDeviceType()"
         " .. p:getServerPort() .. tostring(p:getFirstLogin())",
         "Player1018000false"},
        {"local p = Player:getInstance() p:stPf('qq') p:setPfKey('key') "
         "p:setLoginStatus(LOGIN_STATUS_GAME_SERVER)"
         " p:setId(77) p:setRoleName('Ana') return p:getPf() .. p:getPfKey() .. p:getLoginStatus() .. "
         "p:getRoleName()",
         "qqkey3Ana"},
        {"return Player:getInstance():stPf()", "nil",
         "stPf has wrong number of arguments: 0, was expecting 1 "},
        {"return Player.getPf(ExtraParams:create())",
         "error: error in function 'lua_game_Player_getPf'.\n     argument #1 is 'ExtraParams'; 'Player' "
         "expected.\n"},
        {"return Player.stPf(ExtraParams:create(), 'x')",
         "error: error in function 'lua_game_Player_setPf'.\n     argument #1 is 'ExtraParams'; 'Player' "
         "expected.\n"},
    });
    // The script's setId reached the same singleton that C++ reads.
    EXPECT_EQ(Player::getInstance()->getId(), 77);
}

TEST_F(ScriptBindingsTest, UnboundSubclassReachesScriptsAsItsBoundClass) {
    start();
    struct LocalPlayer : Player {};
    auto* player = new LocalPlayer;
    // The class is found from the object, not from the name given: pushed as engine.Ref, it still
    // arrives as Player, its bound base, and Player's methods work on it.
    stack->pushObject(player, "engine.Ref");
    lua_setglobal(L, "p");
    EXPECT_EQ(eval("p:stPf('x') return tolua.type(p) .. p:getPf()"), "Playerx");
    // Drops the reference from new. The global p still names the object and must not be used after
    // this.
    player->release();
}

}  // namespace
