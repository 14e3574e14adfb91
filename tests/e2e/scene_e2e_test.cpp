// Scenes and panels through the real `citadel`: an asset folder of the test's own with layouts written
// the way the UI editor writes them, script panels that print their lifecycle, touches and the back key
// from the events file, and the exit path of the login scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

// Plays one scripted session in `citadel` and compares everything its Lua script printed. The JSON
// helpers nest into each other to build layouts, which the fixture writes to a temporary asset
// folder along with the strings, the z-orders and the script. An events file then feeds touches
// and back keys at given frames, and the script prints each callback with an "e2e: " prefix. This
// function keeps just those lines, in order and without the prefix, so other output cannot disturb
// the comparison. The steps share one run and build on each other: the open scene, the current tab
// and the message box carry over.
std::vector<std::string> linesWithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    // rfind with position 0 can match at the start of the line alone, so a prefix further in does
    // not count.
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) found.push_back(l.substr(prefix.size()));
    return found;
}

// One widget record as the editor exports it: every option the editor knows, with its nulls.
std::string record(const std::string& classname, const std::string& name, const std::string& extra,
                   const std::string& children = "") {
    // The pieces are pasted in without escaping, so names must not hold quotes or backslashes.
    // `children` is a comma-separated list of records, and an empty string gives an empty array.
    // `extra` follows a comma and is the last part of the options, so it must not be empty or end
    // in a comma. Of the two final braces, the first closes the options and the second the record.
    return R"({"__type": ")" + classname + R"(Surrogate:#EditorCommon.JsonModel.Component.GUI",
      "classname": ")" +
           classname + R"(", "name": null, "children": [)" + children + R"(],
      "options": {"__type": ")" +
           classname + R"(Surrogate:#EditorCommon.JsonModel.Component.GUI",
        "classname": ")" +
           classname + R"(", "name": ")" + name + R"(", "ZOrder": 0, "actiontag": -1,
        "colorB": 255, "colorG": 255, "colorR": 255, "customProperty": "", "flipX": false, "flipY": false,
        "ignoreSize": false, "layoutParameter": null, "opacity": 255, "positionPercentX": 0,
        "positionPercentY": 0, "positionType": 0, "rotation": 0, "scaleX": 1, "scaleY": 1,
        "sizePercentX": 0, "sizePercentY": 0, "sizeType": 0, "tag": 0, "useMergedTexture": true,
        "visible": true, )" +
           extra + "}}";
}

// The anchor is 0,0, so x and y give the panel's lower left corner, and the children are placed
// relative to it. Panels are not touchable themselves; in these layouts only buttons take touches.
std::string panel(const std::string& name, int x, int y, int w, int h, const std::string& children = "") {
    return record(
        "Panel", name,
        R"("anchorPointX": 0, "anchorPointY": 0, "backGroundImage": null, "backGroundImageData": null,
        "backGroundScale9Enable": false, "bgColorB": 255, "bgColorG": 200, "bgColorOpacity": 0,
        "bgColorR": 150, "clipAble": false, "colorType": 0, "layoutType": 0, "touchAble": false,
        "x": )" +
            std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "width": )" + std::to_string(w) +
            R"(, "height": )" + std::to_string(h),
        children);
}

// The anchor is 0.5,0.5, so x and y are the centre, unlike in panel(). A button at 480,320 of size
// 200 by 80 covers x 380 to 580 and y 280 to 360. The image paths are null, so the asset folder
// needs no pictures.
std::string button(const std::string& name, int x, int y, int w, int h) {
    return record("Button", name,
                  R"("anchorPointX": 0.5, "anchorPointY": 0.5, "disabled": null,
        "disabledData": {"path": null, "plistFile": null, "resourceType": 0}, "normal": null,
        "normalData": {"path": null, "plistFile": null, "resourceType": 0}, "pressed": null,
        "pressedData": {"path": null, "plistFile": null, "resourceType": 0}, "fontName": "",
        "fontSize": 14, "fontType": 0, "scale9Enable": false, "text": ")" +
                      name + R"(",
        "textColorB": 255, "textColorG": 255, "textColorR": 255, "touchAble": true, "x": )" +
                      std::to_string(x) + R"(, "y": )" + std::to_string(y) + R"(, "width": )" +
                      std::to_string(w) + R"(, "height": )" + std::to_string(h));
}

// Wraps exactly one root record as a layout file. The design size of 960 by 640 matches the
// full-screen panels below, so positions in a layout and in the events file use the same units.
std::string layout(const std::string& root) {
    return R"({"animation": {"classname": null, "name": "AnimationManager", "actionlist": []},
  "classname": null, "dataScale": 1, "designHeight": 640, "designWidth": 960, "name": null,
  "textures": [], "texturesPng": [], "version": "1.6.0.0", "widgetTree": )" +
           root + "}";
}

// The first script: the logo panel's button leads to the login scene; there a tab panel (z-order 20,
// shown first) lies over a plain panel that is one big button (z-order 5, shown after it); the message
// box answers the exit question.
const char* kScript = R"(
local function say(...) print("e2e: " .. table.concat({...}, " ")) end
function onGuideShow(widget, text) say("guideShow", widget:getName(), "[" .. text .. "]") end
function onGuideHide(widget, name) say("guideHide", name) end
local function status(s) return s == WIDGET_STATUS_SHOW and "show" or "hide" end
local function onTouch(widget, name, what, action)
    widget:findWidget(name):addTouchEventListener(function(sender, phase)
        say(what, "touch", phase)
        if phase == 2 and action then action() end
    end)
end

local logo
logo = ScriptWidget:registerWidget("ui_logo", "ui_logo.ExportJson", EVENT_SHOW_LOGO_WIDGET,
    EVENT_HIDE_LOGO_WIDGET,
    function(bag)
        say("logo load")
        onTouch(logo, "btn_next", "logo", function() SceneManager:getInstance():showScene("login") end)
    end,
    function(bag) say("logo unload") end,
    function(s, bag) say("logo", status(s)) end)

local tabs
tabs = TabScriptWidget:registerWidget("ui_tabs", "ui_tabs.ExportJson", EVENT_SHOW_LOGIN_BG_WIDGET,
    EVENT_HIDE_LOGIN_BG_WIDGET,
    function(bag)
        say("tabs load")
        onTouch(tabs, "h1", "h1", function() tabs:showTab(1) end)
    end,
    function(bag) say("tabs unload") end,
    function(s, bag) say("tabs", status(s)) end,
    function(s, bag) say("tabs tab", tabs:getCurrentTabIndex(), status(s)) end)

local back
back = ScriptWidget:registerWidget("ui_back", "ui_back.ExportJson", EVENT_SHOW_LOGIN_WIDGET,
    EVENT_HIDE_LOGIN_WIDGET,
    function(bag)
        say("back load")
        onTouch(back, "btn_all", "back")
    end,
    function(bag) say("back unload") end,
    function(s, bag) say("back", status(s)) end)

local box
local callbackEvent = 0
local function answer(button)
    local m = SceneManager:getInstance()
    m:dispatchEvent(EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET)
    local bag = ExtraParams:create()
    bag:setIntValue("button", button)
    say("answer", button)
    m:dispatchEvent(callbackEvent, bag)
end
box = ScriptWidget:registerWidget("ui_box", "ui_box.ExportJson", EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET,
    EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET,
    function(bag)
        say("box load")
        onTouch(box, "btn_ok", "ok", function() answer(MESSAGE_BOX_BUTTON_OK) end)
        onTouch(box, "btn_cancel", "cancel", function() answer(MESSAGE_BOX_BUTTON_CANCEL) end)
    end,
    function(bag) say("box unload") end,
    function(s, bag)
        if s == WIDGET_STATUS_SHOW then
            callbackEvent = bag:getIntValue("callbackEvent")
            say("box show [" .. bag:getStringValue("title") .. "] [" .. bag:getStringValue("content") .. "]",
                bag:getIntValue("style"), callbackEvent)
        else
            say("box hide")
        end
    end)

-- Proves that the exit path, not the frame limit, ended the run.
local frames = 0
engine.Scheduler:getInstance():scheduleScriptFunc(function(dt)
    frames = frames + 1
    if frames == 100 then say("still running") end
end, 0, false)
)";

class SceneE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        write("config/System.xml", R"(<system><entry name="showFps" value="false"/></system>)");
        // The exit question comes from this table: its value must come back as the content in the
        // "box show" lines.
        write("data/String.xml",
              R"(<?xml version="1.0" encoding="UTF-8"?>
<strings><string key="exit_game_message" value="Leave the game?"/></strings>)");
        // The z-orders run against the show order on purpose: the tabs at 20 are shown before the
        // back panel at 5 and must still lie in front. The box at 120 lies over both.
        write("publish/widgets.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<widgets>
    <widget name="ui_logo/ui_logo.ExportJson" zorder="10"/>
    <widget name="ui_back/ui_back.ExportJson" zorder="5"/>
    <widget name="ui_tabs/ui_tabs.ExportJson" zorder="20"/>
    <widget name="ui_box/ui_box.ExportJson" zorder="120"/>
</widgets>)");
        write("publish/ui_logo/ui_logo.ExportJson",
              layout(panel("logo_root", 0, 0, 960, 640, button("btn_next", 480, 320, 200, 80))));
        // Centred at 480,320 with the full 960 by 640, this button covers the whole screen. A
        // touch that nothing in front takes therefore lands here and prints a "back touch" line.
        write("publish/ui_back/ui_back.ExportJson",
              layout(panel("back_root", 0, 0, 960, 640, button("btn_all", 480, 320, 960, 640))));
        // The header bar starts at y 500, so h1 at 400,50 inside it is touched at 400,550. The
        // content ends at y 400 and does not overlap the bar. Headers and pages pair up by index:
        // h1 goes with page1, which the script opens with showTab(1).
        write(
            "publish/ui_tabs/ui_tabs.ExportJson",
            layout(panel("tabs_root", 0, 0, 960, 640,
                         panel("tab_header", 0, 500, 960, 100,
                               button("h0", 200, 50, 150, 60) + "," + button("h1", 400, 50, 150, 60)) +
                             "," +
                             panel("tab_content", 0, 0, 960, 400,
                                   panel("page0", 0, 0, 960, 400) + "," + panel("page1", 0, 0, 960, 400)))));
        // The two buttons stay apart, with "btn_ok" covering x 320 to 440 and "btn_cancel" x 520
        // to 640, so the touches at 380,200 and 580,200 each hit one of them.
        write("publish/ui_box/ui_box.ExportJson", layout(panel("box_root", 0, 0, 960, 640,
                                                               button("btn_ok", 380, 200, 120, 60) + "," +
                                                                   button("btn_cancel", 580, 200, 120, 60))));
        // This path is the first script `citadel` runs, so all the panels are registered from
        // here.
        write("script/logo/logo_widget.lua", kScript);
    }
    void write(const std::string& name, const std::string& text) { writeFile(_root / "assets" / name, text); }
    RunResult run(const std::string& events) {
        std::vector<std::string> args = folderArgs(_root);
        // 200 frames is only an upper limit. The last event comes at frame 18, and a run that
        // survived it would reach the script's frame 100 and print "still running".
        args.insert(args.end(), {"--frames", "200", "--events", writeEvents(_root, events)});
        return runCitadel(args, _root);
    }
    // _root is read from _tmp, so _tmp has to be declared first; it also keeps the folder in place
    // for as long as the test runs.
    TempDir _tmp{"citadel-scene-e2e"};
    const fs::path _root = _tmp.path();
};

TEST_F(SceneE2eTest, PanelsTouchesBackKeyAndTheExitPath) {
    // World coordinates: the scene sits at the origin, so a button's position in its full-screen panel
    // is where it is touched (the tab headers lie 500 up in their bar).
    RunResult r = run(R"(# the logo's button leads to the login scene
3 touch began 1:480,320
4 touch ended 1:480,320
# the tab panel is in front whatever the show order: its header takes the touch
6 touch began 2:400,550
7 touch ended 2:400,550
# the open tab's header ignores touches: the panel behind gets them
8 touch began 3:400,550
9 touch ended 3:400,550
# back asks; Cancel leaves everything running; back asks again; OK leaves the game
10 key back
12 touch began 4:580,200
13 touch ended 4:580,200
15 key back
17 touch began 5:380,200
18 touch ended 5:380,200
)");
    // A run that reaches its frame limit can end with 0 too, so the status alone does not prove
    // that OK left the game; the exact trace below does.
    EXPECT_EQ(r.status, 0) << r.err;
    // Showing a panel prints load, guideShow, show; hiding it prints guideHide, hide, unload.
    // During "tabs tab 0 hide" the current index is still the old one. In "box show", 17 is the
    // style, equal to the two button values 1 and 16 added, and 25 is the event that carries the
    // answer back. The script hides the box before it prints its answer, so "box unload" comes
    // ahead of "answer 16". Nothing follows "answer 1": leaving the game prints no hide or unload
    // lines for the open panels.
    const std::vector<std::string> expected = {
        "logo load",
        "guideShow ui_logo/ui_logo.ExportJson []",
        "logo show",
        "logo touch 0",
        "logo touch 2",
        "guideHide ui_logo/ui_logo.ExportJson",
        "logo hide",
        "logo unload",
        "tabs load",
        "guideShow ui_tabs/ui_tabs.ExportJson []",
        "tabs show",
        "tabs tab 0 show",
        "back load",
        "guideShow ui_back/ui_back.ExportJson []",
        "back show",
        "h1 touch 0",
        "h1 touch 2",
        "tabs tab 0 hide",
        "tabs tab 1 show",
        "back touch 0",
        "back touch 2",
        "box load",
        "guideShow ui_box/ui_box.ExportJson []",
        "box show [] [Leave the game?] 17 25",
        "cancel touch 0",
        "cancel touch 2",
        "guideHide ui_box/ui_box.ExportJson",
        "box hide",
        "box unload",
        "answer 16",
        "box load",
        "guideShow ui_box/ui_box.ExportJson []",
        "box show [] [Leave the game?] 17 25",
        "ok touch 0",
        "ok touch 2",
        "guideHide ui_box/ui_box.ExportJson",
        "box hide",
        "box unload",
        "answer 1",
    };
    // The whole list must be equal, not just in order, so a touch delivered to two panels or a
    // "still running" line fails the test as surely as a missing line.
    EXPECT_EQ(linesWithPrefix(r.outLines, "e2e: "), expected) << r.err;
}

}  // namespace
