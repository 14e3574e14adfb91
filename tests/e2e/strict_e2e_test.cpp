// --strict through the real `citadel`: a small game with one of each silent mistake, checked line for
// line with its place, and the same game without --strict logging none of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

// A panel with a button whose image is not in the game.
const char* kCityLayout = R"({"designWidth": 960, "designHeight": 640, "textures": [], "widgetTree":
  {"classname": "Panel", "children": [
    {"classname": "Button", "children": [], "options": {"classname": "Button", "name": "btn_gate",
      "x": 100, "y": 100, "width": 80, "height": 40,
      "normalData": {"path": "gate_missing.png", "plistFile": null, "resourceType": 0}}}],
   "options": {"classname": "Panel", "name": "city_root", "x": 0, "y": 0, "width": 960, "height": 640}}})";

// Line numbers matter: the expected lines below name them.
const char* kScript = R"(ScriptWidget:registerWidget("ui_city", "ui_city.ExportJson", EVENT_SHOW_CITY_WIGDET,
    EVENT_HIDE_CITY_WIDGET)
local row = engine.Node:create()
row:setPosition("a", {})
AlarmManager:getInstance():start("abc")
row:setVisible(true, 1, 2)
x = nil
print("x is", x)
for i = 1, 2 do print("twice", undefinedTwice) end
print("again", undefinedTwice)
CustomButton:createCustomButton("no_such_button.png", "", "", 0)
CustomButton:createCustomButton("no_such_button.png", "", "", 0)
CustomButton:createCustomButton("no_such_frame.png", "", "", 1)
-- The logo scene shows this panel at start; the string table is loaded by then.
ScriptWidget:registerWidget("ui_city", "ui_city.ExportJson", EVENT_SHOW_LOGO_WIDGET, EVENT_HIDE_LOGO_WIDGET,
    function(bag)
        local strings = LocaleStringManager:getInstance()
        print("greeting", strings:getLocaleString("greeting"), strings:getLocaleString("no_such_key"))
        strings:getLocaleString("no_such_key")
    end)
function onGuideShow(widget, text) end
function onGuideHide(widget, name) end
AlarmManager:getInstance():start(1, 2)
Amf3Object:create():dump(true, 1)
)";

// Each test starts from a small game that SetUp writes into a temporary folder. It may overwrite
// files there with write(), then calls run() and judges the program by its exit status and output
// lines.
class StrictE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        write("config/System.xml", R"(<system><entry name="showFps" value="false"/></system>)");
        // The table holds a single key, so the script's "greeting" resolves to hello while
        // "no_such_key" has nothing to find.
        write("data/String.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<strings><string key="greeting" value="hello"/></strings>)");
        // The widget name is the layout's path below publish/, so it has to match the file written
        // next.
        write("publish/widgets.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<widgets><widget name="ui_city/ui_city.ExportJson" zorder="10"/></widgets>)");
        write("publish/ui_city/ui_city.ExportJson", kCityLayout);
        // Messages name this script by its path below script/, logo/logo_widget.lua. A test that
        // needs another script writes over this file before run().
        write("script/logo/logo_widget.lua", kScript);
    }
    void write(const std::string& name, const std::string& text) { writeFile(_root / "assets" / name, text); }
    RunResult run(bool strict) {
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(), {"--frames", "5"});
        if (strict) args.push_back("--strict");
        return runCitadel(args, _root);
    }
    // Keeps log order and takes only lines that begin with "strict: ". The closing summary begins
    // with "citadel: strict: ", so it is left out and has to be checked separately.
    std::vector<std::string> strictLines(const RunResult& r) {
        std::vector<std::string> found;
        for (const auto& l : r.errLines)
            if (l.rfind("strict: ", 0) == 0) found.push_back(l);
        return found;
    }
    // Members are initialised in declaration order and _root reads _tmp.path(), so _tmp must stay
    // above it.
    TempDir _tmp{"citadel-strict-e2e"};
    const fs::path _root = _tmp.path();
};

TEST_F(StrictE2eTest, EverySilentMistakeIsNamedWithItsPlace) {
    RunResult r = run(true);
    // Silent failures alone turn the exit status to 1: the summary checked below counts no script
    // errors and no failed panel loads.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<std::string> expected = {
        "strict: logo/logo_widget.lua:1: undefined global EVENT_SHOW_CITY_WIGDET",
        "strict: logo/logo_widget.lua:1: ScriptWidget:registerWidget: argument 3 is nil, expected EventType",
        "strict: logo/logo_widget.lua:4: engine.Node:setPosition: argument 1 is string, expected number",
        "strict: logo/logo_widget.lua:5: AlarmManager:start: argument 1 is string, expected integer",
        "strict: logo/logo_widget.lua:6: engine.Node:setVisible called with 3 arguments, expects 1",
        "strict: logo/logo_widget.lua:9: undefined global undefinedTwice",
        "strict: logo/logo_widget.lua:10: undefined global undefinedTwice",
        "strict: logo/logo_widget.lua:11: missing image no_such_button.png",
        "strict: logo/logo_widget.lua:13: missing frame no_such_frame.png",
        "strict: logo/logo_widget.lua:23: AlarmManager:start called with 2 arguments, expects 1 or 5",
        "strict: logo/logo_widget.lua:24: Amf3Object:dump called with 2 arguments, expects 0 to 1",
        "strict: publish/ui_city/ui_city.ExportJson:widget btn_gate: missing image gate_missing.png",
        "strict: logo/logo_widget.lua:18: missing string key no_such_key",
    };
    EXPECT_EQ(strictLines(r), expected) << r.err;
    // The binding's own line comes first, as without --strict.
    EXPECT_TRUE(r.loggedInOrder({"setVisible has wrong number of arguments: 3, was expecting 1 ",
                                 "strict: logo/logo_widget.lua:6: engine.Node:setVisible called with 3 arguments, "
                                 "expects 1"}))
        << r.err;
    // The reads still give nil and the calls still do nothing: the script runs to its end.
    EXPECT_TRUE(r.printed("x is\tnil"));
    EXPECT_TRUE(r.printed("greeting\thello\t"));
    ASSERT_FALSE(r.errLines.empty());
    // 13 is the number of entries in expected, so a mistake added to kScript needs a new entry
    // there and a higher count here.
    EXPECT_EQ(r.errLines.back(), "citadel: strict: 0 script errors, 0 failed panel loads, 13 silent failures");
}

// Globals seen through module tables, `module`, `require` and an environment of their own are declared
// where they were assigned; reads through an environment that falls back to the globals are checked.
TEST_F(StrictE2eTest, ModulesAndEnvironments) {
    // package.seeall lets greet() find WIDGET_STATUS_SHOW among the globals, while greet and
    // inHelper are stored in the module's own table.
    write("script/helper.lua", R"(module("helper", package.seeall)
function greet() return WIDGET_STATUS_SHOW end
inHelper = 3
)");
    write("script/logo/logo_widget.lua", R"(require("helper")
print("helper", helper.greet(), package.loaded.helper == helper, engine.Node ~= nil)
print("module's own", helper.inHelper)
local f = function() return misspeltInEnv, WIDGET_STATUS_SHOW end
setfenv(f, setmetatable({}, {__index = _G}))
print("env", f())
print("raw", rawget(_G, "notThere"))
function onGuideShow(widget, text) end
function onGuideHide(widget, name) end
)");
    RunResult r = run(true);
    EXPECT_EQ(strictLines(r), std::vector<std::string>{"strict: logo/logo_widget.lua:4: undefined global misspeltInEnv"})
        << r.err;
    EXPECT_TRUE(r.printed("helper\t0\ttrue\ttrue"));
    EXPECT_TRUE(r.printed("module's own\t3"));
    // The misspelt name still yields nil, and the 0 shows that a real global is reached through
    // the same environment.
    EXPECT_TRUE(r.printed("env\tnil\t0"));
}

TEST_F(StrictE2eTest, WithoutStrictNothingChanges) {
    RunResult r = run(false);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(strictLines(r), std::vector<std::string>{}) << r.err;
    // strictLines() cannot see the summary because of its prefix, so its absence needs this check
    // of its own.
    EXPECT_EQ(r.countContaining("citadel: strict:"), 0u);
    EXPECT_TRUE(r.logged("setVisible has wrong number of arguments: 3, was expecting 1 "));
    EXPECT_TRUE(r.printed("x is\tnil"));
}

}  // namespace
