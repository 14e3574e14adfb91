/*
 * Tests panels written in Lua from registration to destruction. A script defines handlers that
 * append a line to a Lua table, events sent from C++ open and close the panels, and the test
 * compares the lines in order. The order is the contract: load, guide, showHide 0 on the way in,
 * and guide, showHide 1, unload on the way out. Later tests destroy the scene manager from inside
 * a handler and reload panels that are on screen.
 */
#include "scene/ScriptWidget.h"

#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/base/Log.h"
#include "engine/lua/LuaEngine.h"
#include "script/ScriptHelper.h"

namespace {

// Script panels are written in Lua, as the game writes them; every handler writes into `journal`.
const char* kJournal = R"(
journal = {}
local function note(...) journal[#journal + 1] = table.concat({...}, " ") end
function bagText(bag)
    local s = ""
    if bag:hasProperty("k") then s = s .. " k=" .. bag:getStringValue("k") end
    if bag:hasProperty("index") then s = s .. " index=" .. bag:getIntValue("index") end
    return s
end
function onGuideShow(widget, text) note("guideShow", widget:getName(), "[" .. text .. "]") end
function onGuideHide(widget, name) note("guideHide", name) end
function handler(name) return function(...)
    local args = {...}
    local s = name
    for i = 1, #args do
        if type(args[i]) == "number" then s = s .. " " .. args[i] else s = s .. bagText(args[i]) end
    end
    note(s)
end end
function journalText() return table.concat(journal, "\n") end
)";

// Joins the scene fixture to the script engine: startWith() prepares a test, dispatch() and lua()
// act on it, and journal() reads what the handlers wrote.
class ScriptWidgetTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        copyFixture("assets");
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(_dir.string() + "/");
        engine::FileUtils::getInstance()->setWritablePath(_dir.string() + "/data/");
    }
    // Runs the journal and `code` as the first script, then starts the scene manager on `scene`.
    void startWith(const std::string& code, const std::string& scene = "login") {
        writeAsset("script/test_panels.lua", std::string(kJournal) + code);
        ASSERT_EQ(ScriptHelper::startScriptEngine("test_panels.lua"), 0);
        start(scene);
        clearJournal();
    }
    // A chunk that does not compile or that raises an error fails here, so a Lua assert inside
    // `code` counts as a test failure.
    void lua(const std::string& code) {
        ASSERT_EQ(engine::LuaEngine::getInstance()->executeString(code.c_str()), 0) << code;
    }
    std::vector<std::string> journal() {
        lua("journal_out = journalText()");
        lua_State* L = engine::LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, "journal_out");
        // The text is copied while it is still on the Lua stack, because the pointer may be
        // invalid after the pop. lua_tostring gives null for a value such as nil, and a
        // std::string must not be built from null.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        std::vector<std::string> lines;
        // Splits at newlines. For a, newline, b the first end is 1 and pos becomes 2; then no
        // newline is found, end becomes the size 3, and pos 4 ends the loop. An empty text gives
        // no lines at all, so an empty journal equals an empty vector.
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        return lines;
    }
    // note() looks up the global `journal` at each call, so a new table is enough: handlers made
    // earlier write into it too.
    void clearJournal() { lua("journal = {}"); }
    // Without k the bag lacks the property altogether, and bagText() then leaves the k part out of
    // the line.
    static void dispatch(int code, const char* k = nullptr) {
        ExtraParams bag;
        if (k) bag.setValue("k", k);
        SceneManager::getInstance()->dispatchEvent(static_cast<EventType>(code), bag);
    }
};

using Lines = std::vector<std::string>;

TEST_F(ScriptWidgetTest, PlainPanelCallsItsScriptInOrder) {
    startWith(R"(
        city = ScriptWidget:registerWidget("ui_plain", "ui_plain.ExportJson", EVENT_SHOW_CITY_WIDGET,
            EVENT_HIDE_CITY_WIDGET, handler("load"), handler("unload"), handler("showHide"))
    )");
    // Entering the city sends the panel's show event, so the panel opens without a dispatch from
    // the test.
    SceneManager::getInstance()->showScene("city");
    EXPECT_EQ(journal(), (Lines{"load", "guideShow ui_plain/ui_plain.ExportJson []", "showHide 0"}));
    frame();
    clearJournal();
    dispatch(EVENT_SHOW_CITY_WIDGET, "v");  // shown again: no second load
    // The showHide handler gets 1 for a hide and no k with it, so this value does not turn up in
    // the journal.
    dispatch(EVENT_HIDE_CITY_WIDGET, "ignored");
    EXPECT_EQ(journal(), (Lines{"guideShow ui_plain/ui_plain.ExportJson []", "showHide 0 k=v",
                                "guideHide ui_plain/ui_plain.ExportJson", "showHide 1", "unload"}));
    clearJournal();
    dispatch(EVENT_SHOW_CITY_WIDGET, "again");
    EXPECT_EQ(journal(),
              (Lines{"load k=again", "guideShow ui_plain/ui_plain.ExportJson []", "showHide 0 k=again"}));
    clearJournal();
    // Leaving the city hides its panel through the city's hide event.
    SceneManager::getInstance()->showScene("battle");
    EXPECT_EQ(journal(), (Lines{"guideHide ui_plain/ui_plain.ExportJson", "showHide 1", "unload"}));
}

// The argument counts the scene classes accept, at the edges: a call outside them logs and does nothing.
TEST_F(ScriptWidgetTest, WrongArgumentCountsAreLoggedPerMethod) {
    startWith(R"(
        m = SceneManager:getInstance()
        plain = ScriptWidget:registerWidget("ui_plain", "ui_plain.ExportJson", 90261, 90262)
        tabs = TabScriptWidget:registerWidget("ui_tabs", "ui_tabs.ExportJson", 90263, 90264)
        checks = CheckTabScriptWidget:registerWidget("ui_tabs", "ui_tabs.ExportJson", 90265, 90266)
        f = function() end
    )");
    // The number in a message is the least count, even when too many arguments were given:
    // dispatchEvent takes a code and an optional bag, yet three arguments are answered with
    // "expecting 1". The blank at the end of each line is part of the text compared.
    const std::pair<const char*, const char*> cases[] = {
        {"m:showScene()", "showScene has wrong number of arguments: 0, was expecting 1 "},
        {"m:pushScene('city', 1)", "pushScene has wrong number of arguments: 2, was expecting 1 "},
        {"m:popScene(1)", "popScene has wrong number of arguments: 1, was expecting 0 "},
        {"m:setFirstScene()", "setFirstScene has wrong number of arguments: 0, was expecting 1 "},
        {"m:findWidgetController()",
         "findWidgetController has wrong number of arguments: 0, was expecting 1 "},
        {"m:registerEvent(90267)", "registerEvent has wrong number of arguments: 1, was expecting 2 "},
        {"m:dispatchEvent()", "dispatchEvent has wrong number of arguments: 0, was expecting 1 "},
        {"m:dispatchEvent(90267, nil, 1)",
         "dispatchEvent has wrong number of arguments: 3, was expecting 1 "},
        {"plain:playUIAnimation()", "playUIAnimation has wrong number of arguments: 0, was expecting 1 "},
        {"plain:setAutoRelease()", "setAutoRelease has wrong number of arguments: 0, was expecting 1 "},
        {"plain:findWidget()", "findWidget has wrong number of arguments: 0, was expecting 1 "},
        {"plain:registerEvent(90267)", "registerEvent has wrong number of arguments: 1, was expecting 2 "},
        {"tabs:registerEvent(90267, f)", "registerEvent has wrong number of arguments: 2, was expecting 3 "},
        {"checks:registerEvent(90267, f)",
         "registerEvent has wrong number of arguments: 2, was expecting 3 "},
        {"tabs:showTab()", "showTab has wrong number of arguments: 0, was expecting 1 "},
        {"tabs:getCurrentTabIndex(1)",
         "getCurrentTabIndex has wrong number of arguments: 1, was expecting 0 "},
        {"checks:showTab()", "showTab has wrong number of arguments: 0, was expecting 1 "},
        {"ScriptWidget:registerWidget('a', 'a.ExportJson', 1)",
         "registerWidget has wrong number of arguments: 3, was expecting 4 "},
    };
    for (const auto& [call, line] : cases) {
        SCOPED_TRACE(call);
        engine::LogCapture cap;
        // A wrong count raises no Lua error, since lua() would fail on one. The logged line is the
        // sign a script author gets, and exactly one is expected.
        lua(call);
        EXPECT_EQ(cap.lines(), std::vector<std::string>{line});
    }
    EXPECT_EQ(SceneManager::getInstance()->findWidgetController("a/a.ExportJson"), nullptr);
}

TEST_F(ScriptWidgetTest, PanelWithoutHandlersStillTellsTheGuide) {
    startWith(R"(
        ScriptWidget:registerWidget("ui_plain", "ui_plain.ExportJson", 90201, 90202)
    )");
    dispatch(90201);
    dispatch(90202);
    EXPECT_EQ(journal(),
              (Lines{"guideShow ui_plain/ui_plain.ExportJson []", "guideHide ui_plain/ui_plain.ExportJson"}));
}

TEST_F(ScriptWidgetTest, TabPanelsNotifyTheirTabHandlers) {
    // Handlers come in the order load, unload, showHide, tab, check, with nil for one that is not
    // wanted. The closure looks up the global `tabs` when it runs, and by then registerWidget has
    // returned and the assignment is done.
    startWith(R"(
        tabs = TabScriptWidget:registerWidget("ui_tabs", "ui_tabs.ExportJson", 90211, 90212,
            handler("load"), nil, nil, function(status, bag)
                handler("tab " .. tabs:getCurrentTabIndex())(status, bag)
            end)
        checks = CheckTabScriptWidget:registerWidget("ui_tabs", "ui_tabs.ExportJson", 90213, 90214,
            nil, nil, handler("showHide"), handler("tab"), handler("check"))
    )");
    dispatch(90211);
    // The last number is the status: 0 opens a tab, 1 closes it. The number before it is the index
    // read inside the handler. Closing tab 0 still sees 0 and opening tab 3 already sees 3, which
    // gives "tab 0 1" and "tab 3 0".
    lua("tabs:showTab(3)");
    EXPECT_EQ(journal(),
              (Lines{"load", "guideShow ui_tabs/ui_tabs.ExportJson []", "tab 0 0", "tab 0 1", "tab 3 0"}));
    clearJournal();
    dispatch(90213);
    // The first call moves from tab 0 to tab 2 through the tab handler, 1 for the tab left and 0
    // for the one opened. The second call presses the open tab, so the check handler gets 1 with
    // index 2.
    lua("checks:showTab(2) checks:showTab(2)");
    EXPECT_EQ(journal(), (Lines{"guideShow ui_tabs/ui_tabs.ExportJson []", "showHide 0", "check 0 index=0",
                                "tab 1 index=0", "tab 0 index=2", "check 1 index=2"}));
    // Both controllers are registered under one name: the registry keeps the second.
    lua("same = SceneManager:getInstance():findWidgetController('ui_tabs/ui_tabs.ExportJson') == checks");
    // Losing the name does not silence the first controller: 90211 was dispatched after both
    // registrations, and `tabs` still answered it.
    lua("assert(same)");
}

TEST_F(ScriptWidgetTest, PanelEventsWhileLoadedOrAlways) {
    // A third argument of true, or none, limits a handler to the time the panel is loaded; false
    // lets it answer while the panel is closed too. The guide functions are emptied so that
    // showing and hiding add no lines of their own.
    startWith(R"(
        panel = ScriptWidget:registerWidget("ui_plain", "ui_plain.ExportJson", 90221, 90222)
        panel:registerEvent(90223, handler("whileLoaded"), true)
        panel:registerEvent(90223, handler("always"), false)
        panel:registerEvent(90223, handler("short"))
        function onGuideShow() end
        function onGuideHide() end
    )");
    dispatch(90223, "a");
    dispatch(90221);
    dispatch(90223, "b");
    dispatch(90222);
    dispatch(90223, "c");
    EXPECT_EQ(journal(), (Lines{"always k=a", "whileLoaded k=b", "always k=b", "short k=b", "always k=c"}));
}

TEST_F(ScriptWidgetTest, ScriptEventsThroughTheSceneManager) {
    // The first handler changes k in the bag it was given. The second handler and the caller still
    // read v, so a change made by one handler does not reach the others.
    startWith(R"(
        local m = SceneManager:getInstance()
        m:registerEvent(90231, function(bag) bag:setValue("k", "changed") handler("first")(bag) end)
        m:registerEvent(90231, handler("second"))
        function fire()
            local bag = ExtraParams:create()
            bag:setValue("k", "v")
            m:dispatchEvent(90231, bag)
            handler("caller")(bag)
        end
    )");
    lua("fire()");
    EXPECT_EQ(journal(), (Lines{"first k=changed", "second k=v", "caller k=v"}));
    lua("assert(SceneManager:getInstance():getFirstScene() == 'login')");
    lua("assert(SceneManager:getInstance():getPreloads()['publish/ui_plain/ui_plain_common0.plist'] == "
        "'publish/ui_plain/ui_plain_common0.png')");
}

TEST_F(ScriptWidgetTest, MissingGuideFunctionsAreReportedAndTheCallsGoOn) {
    startWith(R"(
        onGuideShow = nil
        onGuideHide = nil
        ScriptWidget:registerWidget("ui_plain", "ui_plain.ExportJson", 90241, 90242, nil, handler("unload"),
            handler("showHide"))
    )");
    engine::LogCapture cap;
    dispatch(90241);
    dispatch(90242);
    // Each missing function is reported once, and the report does not cut the show or the hide
    // short: the panel's own handlers follow in their usual order.
    EXPECT_EQ(cap.count("[LUA ERROR] name 'onGuideShow' does not represent a Lua function"), 1u);
    EXPECT_EQ(cap.count("[LUA ERROR] name 'onGuideHide' does not represent a Lua function"), 1u);
    EXPECT_EQ(journal(), (Lines{"showHide 0", "showHide 1", "unload"}));
}

TEST_F(ScriptWidgetTest, DestroyedPanelsNoLongerHearTheirEvents) {
    // With false the event handler would also answer while the panel is closed, so its silence
    // below is due to the destroy and not to the panel being unloaded.
    startWith(R"(
        panel = ScriptWidget:registerWidget("ui_plain", "ui_plain.ExportJson", 90251, 90252, handler("load"))
        panel:registerEvent(90253, handler("event"), false)
    )");
    lua("SceneManager:getInstance():destroy()");
    dispatch(90251);
    dispatch(90253);
    EXPECT_TRUE(journal().empty());
}

}  // namespace

namespace {

// Scripts may destroy the scene manager from any handler, also while a panel or a scene is mid-way.
TEST_F(ScriptWidgetTest, DestroyFromInsideHandlersTouchesNothingFreed) {
    const char* cases[] = {"load", "showHide", "tab"};
    for (const char* when : cases) {
        SCOPED_TRACE(when);
        engine::Director::getInstance()->reset();
        // The pieces join into a condition such as if name == "load" then, so each round destroys
        // the manager from one handler, right after that handler wrote its line.
        startWith(std::string(R"(
            local function destroyOn(name) return function(...)
                handler(name)(...)
                if name == ")") +
                  when + R"(" then SceneManager:getInstance():destroy() end
            end end
            TabScriptWidget:registerWidget("ui_tabs", "ui_tabs.ExportJson", EVENT_SHOW_CITY_WIDGET,
                EVENT_HIDE_CITY_WIDGET, destroyOn("load"), nil, destroyOn("showHide"), destroyOn("tab"))
        )");
        // Entering the city opens the panel and its first tab, so each of the three handlers can
        // be reached from this one call.
        SceneManager::getInstance()->showScene("city");
        frame();
        EXPECT_EQ(SceneManager::getInstance()->findSceneController("city"), nullptr);
        EXPECT_EQ(SceneManager::getInstance()->getCurrentSceneController(), nullptr);
        dispatch(EVENT_SHOW_CITY_WIDGET);
    }
}

}  // namespace

namespace {

// Live reload: a panel on screen loads its layout again with the bag it was shown with, and a panel
// registered again by name hands its place on screen to its successor, whose handlers alone answer.
TEST_F(ScriptWidgetTest, ReloadShowsPanelsAgainWithTheirBag) {
    startWith(R"(
        city = ScriptWidget:registerWidget("ui_plain", "ui_plain.ExportJson", EVENT_SHOW_CITY_WIDGET,
            EVENT_HIDE_CITY_WIDGET, handler("load"), handler("unload"), handler("showHide"))
    )");
    auto* scenes = SceneManager::getInstance();
    scenes->showScene("city");
    frame();
    // The panel is already open with a bag that has no k. The reload below brings back k=v, so the
    // bag that is kept is the one of the latest show.
    dispatch(EVENT_SHOW_CITY_WIDGET, "v");
    clearJournal();
    const auto isPlain = [](const WidgetController& c) {
        return c.getName() == "ui_plain/ui_plain.ExportJson";
    };
    // One panel matches and is on screen. Its reload runs unload and load but neither guideHide
    // nor showHide 1, so to the script it is not a hide.
    EXPECT_EQ(scenes->reshowPanels(isPlain), 1);
    EXPECT_EQ(journal(),
              (Lines{"unload", "load k=v", "guideShow ui_plain/ui_plain.ExportJson []", "showHide 0 k=v"}));

    clearJournal();
    // Taken before the new registration, so that the hand over concerns the controller replaced
    // after this point.
    const size_t mark = scenes->replacedWidgetControllers();
    lua(R"(ScriptWidget:registerWidget("ui_plain", "ui_plain.ExportJson", EVENT_SHOW_CITY_WIDGET,
            EVENT_HIDE_CITY_WIDGET, handler("load2"), handler("unload2"), handler("showHide2")))");
    scenes->handOverReplacedPanels(mark);
    EXPECT_EQ(journal(),
              (Lines{"unload", "load2 k=v", "guideShow ui_plain/ui_plain.ExportJson []", "showHide2 0 k=v"}));
    clearJournal();
    // Both registrations name the same hide code, yet only the successor may answer it; a line
    // from the old handlers would mean the panel is closed twice.
    dispatch(EVENT_HIDE_CITY_WIDGET);
    EXPECT_EQ(journal(), (Lines{"guideHide ui_plain/ui_plain.ExportJson", "showHide2 1", "unload2"}));
}

}  // namespace
