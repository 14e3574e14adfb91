// Scripts run through the real `citadel`: the first script of an assets folder made here calls the
// bindings the wrong ways and prints what it got back; the log and standard output are the checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

// Prints "<label>: <results joined by ','>" or "<label>: error <first line of the message>".
constexpr const char* kPrelude = R"lua(
local function show(label, ok, ...)
    if not ok then
        local first = tostring((...)):match('^[^\n]*')
        print(label .. ': error ' .. first)
        return
    end
    local out = {}
    for i = 1, select('#', ...) do out[i] = tostring((select(i, ...))) end
    print(label .. ': ' .. table.concat(out, ','))
end
function try(label, f) show(label, pcall(f)) end
)lua";

class ScriptE2ETest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(_root.empty()); }

    void write(const std::string& rel, const std::string& text) const { writeFile(_root / rel, text); }
    void firstScript(const std::string& body) const {
        write("assets/script/logo/logo_widget.lua", std::string(kPrelude) + body);
    }

    // A few frames of citadel on the assets folder; a run that does not end in time fails the test.
    RunResult launch(int frames = 3) const {
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(), {"--frames", std::to_string(frames), "--app-version", "0.9"});
        return runCitadel(args, _root, 30s);
    }

    TempDir _tmp{"citadel-script-e2e"};
    const fs::path _root = _tmp.path();
};

struct Call {
    const char* script;  // a `try` call
    const char* printed;
    const char* logged = nullptr;  // the log line it writes, if any
};

// Every rule a bound method follows, seen from a script: argument 1, a vanished object, the count,
// conversions, and the group's binding names; the script goes on after each.
TEST_F(ScriptE2ETest, BadCallsAreReportedAsTheBindingRulesSay) {
    const std::vector<Call> calls = {
        // Argument 1: an object of the class, or the class table for static methods.
        {"try('wrong class', function() return ExtraParams.getIntValue(Calendar:create(1), 'k') end)",
         "wrong class: error error in function 'lua_framework_ExtraParams_getIntValue'."},
        {"try('dot static', function() return Calendar.create(5) end)",
         "dot static: error error in function 'lua_framework_Calendar_create'."},
        {"try('number self', function() return SystemManager.getConfig(5, 'x') end)",
         "number self: error error in function 'lua_framework_SystemManager_getConfig'."},
        {"try('strings', function() return LocaleStringManager.getLocaleString(Player:getInstance(), 'k') "
         "end)",
         "strings: error error in function 'lua_framework_LocaleStringManager_getLocaleString'."},
        {"try('split', function() return StringHelper.split('a,b', ',') end)",
         "split: error error in function 'lua_framework_StringHelper_split'."},
        {"try('formation', function() return Formation.getId(ExtraParams:create()) end)",
         "formation: error error in function 'lua_game_Formation_getId'."},
        {"try('formations', function() return FormationManager.findById(Calendar:create(1), 3) end)",
         "formations: error error in function 'lua_game_FormationManager_findById'."},
        {"try('platform', function() return Player.stPf(Calendar:create(1), 'x') end)",
         "platform: error error in function 'lua_game_Player_setPf'."},
        // The count: logged with the smallest count accepted, nothing returned, no error.
        {"try('few', function() return select('#', ExtraParams:create():setIntValue('k')) end)", "few: 0",
         "setIntValue has wrong number of arguments: 1, was expecting 2 "},
        {"try('many', function() return select('#', Calendar:create(1):toFormatString('%H', 1)) end)",
         "many: 0", "toFormatString has wrong number of arguments: 2, was expecting 0 "},
        {"try('static few', function() return select('#', Calendar:create()) end)", "static few: 0",
         "create has wrong number of arguments: 0, was expecting 1 "},
        {"try('config', function() return select('#', SystemManager:getInstance():getConfig('a', 'b', 'c')) "
         "end)",
         "config: 0", "getConfig has wrong number of arguments: 3, was expecting 1 "},
        {"try('hash', function() return select('#', getHashValue()) end)", "hash: 0",
         "getHashValue has wrong number of arguments: 0, was expecting 1 "},
        // Conversions that fail: no result, nothing done, no error, no log line.
        {"try('table for number', function() local b = ExtraParams:create() b:setIntValue('k', 1)"
         " b:setIntValue('k', {}) return b:getIntValue('k') end)",
         "table for number: 1"},
        {"try('table for key', function() return select('#', ExtraParams:create():getIntValue({})) end)",
         "table for key: 0"},
        {"try('number for bool', function() local b = ExtraParams:create() b:setBoolValue('k', 1)"
         " return b:hasProperty('k') end)",
         "number for bool: false"},
        {"try('table list', function() local b = ExtraParams:create() b:setVectorValue('l', {1, {}})"
         " return #b:getIntArray('l') end)",
         "table list: 0"},
    };
    std::string script;
    for (const Call& c : calls) script += std::string(c.script) + "\n";
    // A bag the script does not keep goes at the end of the first frame; a retained one stays.
    script += R"lua(
dropped = ExtraParams:create()
kept = ExtraParams:create() kept:retain() kept:setIntValue('n', 5)
local scheduler = engine.Scheduler:getInstance()
local entry, frames = nil, 0
entry = scheduler:scheduleScriptFunc(function()
    frames = frames + 1
    if frames < 2 then return end
    scheduler:unscheduleScriptEntry(entry)
    try('kept', function() return kept:getIntValue('n') end)
    try('dropped', function() return dropped:getIntValue('n') end)
    kept:release()
end, 0, false)
print('first script done')
)lua";
    firstScript(script);
    const RunResult r = launch();
    EXPECT_EQ(r.status, 0);
    for (const Call& c : calls) {
        EXPECT_TRUE(r.printed(c.printed)) << c.script;
        if (c.logged) {
            EXPECT_TRUE(r.logged(c.logged)) << c.script;
        }
    }
    EXPECT_TRUE(r.printed("first script done"));
    EXPECT_TRUE(r.printed("kept: 5"));
    EXPECT_TRUE(
        r.printed("dropped: error invalid 'cobj' in function 'lua_framework_ExtraParams_getIntValue'"));
    EXPECT_FALSE(r.loggedStartingWith("[LUA ERROR]"));
    // Only the counts write log lines.
    EXPECT_EQ(r.countContaining("has wrong number of arguments"),
              static_cast<size_t>(
                  std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.logged; })));
}

// The telling methods and the constants, as a script of our own sees them on its first run.
TEST_F(ScriptE2ETest, TellingMethodsAndConstantsSeenByTheFirstScript) {
    const std::vector<Call> calls = {
        {"try('constants', function() return EVENT_MAP_ZOOM, EVENT_COUNT, CLIENT_GAME_SERVER, MSG_ECHO,"
         " LOGIN_TYPE_SARNO_GUEST, MESSAGE_BOX_STYLE_ALL, MSG_GUIDE_REPORT == MSG_GUIDE_INFO end)",
         "constants: 363,430,1,-1,4,17,true"},
        {"try('number as text', function() local b = ExtraParams:create() b:setValue('k', 7)"
         " return b:getStringValue('k'), b:getFloatValue('k') end)",
         "number as text: 7,7"},
        {"try('float', function() local b = ExtraParams:create() b:setFloatValue('k', 16777217)"
         " return b:getStringValue('k') end)",
         "float: 16777216.000000"},
        {"try('map', function() local b = ExtraParams:create() b:setMapValue('m', {[1.9] = 3, [-2.5] = 4.7})"
         " local m, n = b:getIntMap('m'), 0 for _ in pairs(m) do n = n + 1 end return n, m[1], m[-2] end)",
         "map: 2,3,4"},
        {"try('same key', function() local t = {[2.1] = 1, [2.5] = 2, [2.9] = 3} local first = t[next(t)]"
         " local b = ExtraParams:create() b:setMapValue('m', t) return b:getIntMap('m')[2] == first end)",
         "same key: true"},
        {"try('list', function() local b = ExtraParams:create() b:setVectorValue('l', {3, 1.9, -2.9})"
         " return table.concat(b:getIntArray('l'), ' '), table.concat(b:getIntVector('l'), ' ') end)",
         "list: 3 1 -2,3 1 -2"},
        {"try('timer', function() return Calendar:ConvertSecondToTimer(3725) end)", "timer: 1,2,5"},
        {"try('negative timer', function() return Calendar:ConvertSecondToTimer(-5) end)",
         "negative timer: 0,0,0"},
        {"try('hash', function() return getHashValue('citadel'), getHashValue(''),"
         " getHashValue('\\195\\169t\\195\\169'), type(getHashValue('a')) end)",
         "hash: 195403556,0,1169256332,number"},
        {"try('types', function() return tolua.type(ExtraParams:create()), tolua.type(Player:getInstance()),"
         " tolua.type(Calendar:new(5)), tolua.type(SystemManager:getInstance()) end)",
         "types: ExtraParams,Player,Calendar,SystemManager"},
    };
    std::string script;
    for (const Call& c : calls) script += std::string(c.script) + "\n";
    firstScript(script);
    const RunResult r = launch(1);
    EXPECT_EQ(r.status, 0);
    for (const Call& c : calls) EXPECT_TRUE(r.printed(c.printed)) << c.script;
    EXPECT_FALSE(r.loggedStartingWith("[LUA ERROR]"));
}

// A first script that cannot run is logged by the script layer; the launch and the frames go on.
TEST_F(ScriptE2ETest, FirstScriptThatFailsIsLoggedAndTheGameRunsOn) {
    struct Case {
        const char* script;  // nullptr: no first script at all
        const char* logged;  // the start of the error line
    };
    const std::vector<Case> cases = {
        {"x = = 1", "[LUA ERROR] logo/logo_widget.lua:1:"},
        {"print('before') error('first script fails')",
         "[LUA ERROR] logo/logo_widget.lua:1: first script fails"},
        {nullptr, "[LUA ERROR]"},
    };
    for (const Case& c : cases) {
        fs::remove_all(_root / "assets");
        write("assets/config/System.xml", "<System/>");
        if (c.script) write("assets/script/logo/logo_widget.lua", c.script);
        const RunResult r = launch();
        EXPECT_EQ(r.status, 0) << c.logged;
        EXPECT_TRUE(r.logged("executeScriptFile logo/logo_widget.lua")) << c.logged;
        EXPECT_TRUE(r.loggedStartingWith(c.logged)) << c.logged;
    }
}

// A script in the update download directory's "script" folder wins over the packaged one, for the
// first script and for the modules it requires.
TEST_F(ScriptE2ETest, DownloadedScriptsWinOverThePackagedOnes) {
    write("assets/script/logo/logo_widget.lua", "print('packaged first script')");
    write("assets/script/logo/helper.lua", "return 'packaged helper'");
    write("assets/script/logo/only_packaged.lua", "return 'packaged only'");
    write("data/download/script/logo/logo_widget.lua",
          "print('downloaded first script') print(require('logo.helper')) "
          "print(require('logo.only_packaged'))");
    write("data/download/script/logo/helper.lua", "return 'downloaded helper'");
    const RunResult r = launch(1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.outLines,
              (std::vector<std::string>{"downloaded first script", "downloaded helper", "packaged only"}));
}

// A handler that dispatches its own event again is stopped at the nesting limit as a script error: the
// deepest call is refused and logged once per runaway, every level above it returns, and the frames go
// on. A timer's handler that does it from a later frame is stopped the same way.
TEST_F(ScriptE2ETest, HandlersThatDispatchTheirOwnEventStopAtTheNestingLimit) {
    firstScript(R"lua(
local sm = SceneManager:getInstance()
local depth, deepest, returned = 0, 0, 0
sm:registerEvent(9001, function(bag)
    depth = depth + 1
    if depth > deepest then deepest = depth end
    pcall(function() sm:dispatchEvent(9001, bag) end)
    depth = depth - 1
    returned = returned + 1
end)
sm:dispatchEvent(9001, ExtraParams:create())
print('deepest ' .. deepest .. ', returned ' .. returned .. ', depth ' .. depth)
local scheduler = engine.Scheduler:getInstance()
local entry
entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    deepest = 0
    sm:dispatchEvent(9001, ExtraParams:create())
    print('from a timer: deepest ' .. deepest .. ', depth ' .. depth)
end, 0, false)
local frames = 0
scheduler:scheduleScriptFunc(function() frames = frames + 1 if frames == 3 then print('frame 3') end end, 0,
    false)
)lua");
    const RunResult r = launch(4);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.signal, 0);
    // The first script is one level, the timer another: the handlers get the rest.
    EXPECT_TRUE(r.printed("deepest 199, returned 199, depth 0")) << r.out;
    EXPECT_TRUE(r.printed("from a timer: deepest 199, depth 0")) << r.out;
    EXPECT_TRUE(r.printed("frame 3"));
    EXPECT_EQ(r.countContaining("[LUA ERROR] handler nesting deeper than 200"), 2u) << r.err;
}

}  // namespace
