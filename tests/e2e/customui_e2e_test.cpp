// The custom UI components through the real `citadel`: a layout of our own with a map view holding a
// polygon button, a coverflow, a rich-text notice and a progress bar; the native prompt opened by a
// press on the building and answered by a touch; pan and pinch from the events file's touch lines;
// the renderer-recreated line reloading the shader cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/TestImages.h"
#include "E2eSupport.h"

namespace {

using namespace e2e;

// Drives the real program on a hand-built asset folder and checks what it prints and logs. The
// fixture writes pictures, shaders, a layout made of nested rec() calls and a Lua script put in
// the logo widget's place; run() then adds a file of touches and starts the program. The script
// marks its own lines with "e2e: " and the test looks for them, so the script, the sizes in the
// layout and the touch positions depend on one another and have to change together.
std::string rec(const std::string& cls, const std::string& name, const std::string& options,
                const std::string& children = "") {
    // Nothing is escaped here. The children are JSON records already joined with commas, and the
    // options are JSON members without braces; they must not be empty, because a comma is written
    // in front of them.
    return R"({"classname": ")" + cls + R"(", "children": [)" + children + R"(], "options": {"name": ")" +
           name + R"(", )" + options + "}}";
}

std::string layout(const std::string& root) {
    return R"({"designWidth": 960, "designHeight": 640, "textures": [], "widgetTree": )" + root + "}";
}

// The ground's position is printed only when its rounded value changes, so a pan shows up as a new
// line. The bar's action goes from 50 to 150 out of 200 and is read at tick 50, where 150 / 200
// gives 75 percent. Phase 2, the release, opens the prompt; the bag filled there names the event
// to send on confirmation, so "confirmed castle" shows that the building's name came back with
// that event.
const char* kScript = R"(
local function say(...) print("e2e: " .. table.concat({...}, " ")) end
function onGuideShow(widget, text) say("guide", text) end
local scenes = SceneManager:getInstance()
scenes:registerEvent(EVENT_MAP_ZOOM, function(bag)
    say("zoom", string.format("%.2f", bag:getFloatValue("scale")), bag:getStringValue("name"))
end)
scenes:registerEvent(EVENT_UPDATE_CITY_WIDGET, function(bag) say("confirmed", bag:getStringValue("building")) end)

local city
local ground
local lastX, lastY
city = ScriptWidget:registerWidget("ui_city", "ui_city.ExportJson", EVENT_SHOW_LOGO_WIDGET, EVENT_HIDE_LOGO_WIDGET,
    function(bag)
        ground = city:findWidget("ground")
        local castle = CustomButton:createCustomButton("castle.png", "", "", 0)
        castle:setPosition(300, 300)
        castle:setClickRectArray({{x = 0, y = 0}, {x = 100, y = 0}, {x = 0, y = 100}})
        castle:addTouchEventListener(function(sender, phase)
            say("castle touch", phase)
            if phase ~= 2 then return end
            local prompt = ExtraParams:create()
            prompt:setStringValue("content", "Upgrade the <font color='#FF0000'>castle</font>?")
            prompt:setIntValue("event_type", EVENT_UPDATE_CITY_WIDGET)
            prompt:setStringValue("building", "castle")
            scenes:dispatchEvent(EVENT_SHOW_PROMPT_WIDGET, prompt)
        end)
        ground:addChild(castle)
        city:findWidget("map"):initScrollView()

        local cards = city:findWidget("cards")
        cards:setRadius(300)
        cards:setIntervalDegree(60)
        cards:layout()
        cards:addEventListener(function(sender, index) say("card", index, sender:getSelectedItem():getName()) end)

        local notice = city:findWidget("notice")
        say("notice", notice:getChildrenCount(), tolua.type(notice))
        notice:setString("<font color='#FFD700'>Gold</font> mine<br/>ready")

        local bar = city:findWidget("bar")
        bar:runAction(ProgressToAction:create(0.25, bar, 200, 50, 150))
        ShaderManager:getInstance():getOrCreateProgram("glow")
    end,
    nil,
    function(s, bag) end)

local frames = 0
engine.Scheduler:getInstance():scheduleScriptFunc(function(dt)
    frames = frames + 1
    if ground ~= nil then
        local box = ground:getBoundingBox()
        local x, y = math.floor(box.x + 0.5), math.floor(box.y + 0.5)
        if x ~= lastX or y ~= lastY then say("ground", x, y) end
        lastX, lastY = x, y
    end
    if frames == 50 then say("bar", city:findWidget("bar"):getPercent()) end
end, 0, false)
)";

// ASSERT_TRUE needs a void function, and its failure leaves only this helper, not the SetUp that
// called it.
void writePng(const fs::path& path, int w, int h) {
    writeFile(path, "");
    ASSERT_TRUE(testsupport::writePng(path, w, h, true, 0xC0));
}

class CustomUiE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the program is not started
        // on an empty path.
        ASSERT_FALSE(_root.empty());
        const fs::path assets = _root / "assets";
        writePromptAssets(assets);
        writePng(assets / "castle.png", 100, 100);
        writeFile(assets / "shader/glow.vert", "void main() {}");
        writeFile(assets / "shader/glow.frag", "void main() {}");
        // The icon covers the whole card, so a tap on it lands on a child, yet the card is what
        // must be reported.
        const std::string card =
            rec("Panel", "card",
                R"("width": 80, "height": 80, "anchorPointX": 0.5, "anchorPointY": 0.5, "y": 50)",
                rec("Panel", "icon", R"("width": 80, "height": 80)"));
        // The ground is twice the map in each direction, so at half scale it still just fills the
        // 960x640 view. The notice's starting text uses a tag that the rich text reports as an
        // error, which is why the script first finds it with 0 children.
        const std::string tree = rec(
            "Panel", "city_root", R"("width": 960, "height": 640)",
            rec("CustomScrollView", "map",
                R"("width": 960, "height": 640, "touchAble": true, "anchorPointX": 0, "anchorPointY": 0)",
                rec("Background", "ground", R"("width": 1920, "height": 1280)")) +
                "," +
                rec("Coverflow", "cards", R"("y": 540, "width": 960, "height": 100, "touchAble": true)",
                    card + "," + card) +
                "," +
                rec("RichText", "notice",
                    R"("x": 20, "y": 500, "width": 300, "ignoreSize": false, "fontSize": 18, "text": "<b>x</b>")") +
                "," + rec("LoadingBar", "bar", R"("x": 700, "y": 20, "width": 200, "height": 20)"));
        writeFile(assets / "publish/ui_city/ui_city.ExportJson", layout(tree));
        writeFile(assets / "script/logo/logo_widget.lua", kScript);
    }
    // The script reads the bar at tick 50, so the frame count has to stay above that.
    RunResult run(const std::string& events) {
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(),
                    {"--frame-size", "960x640", "--frames", "60", "--events", writeEvents(_root, events)});
        return runCitadel(args, _root);
    }
    TempDir _tmp{"citadel-customui-e2e"};
    // Declared after _tmp because members are initialised in order and this one reads _tmp.
    const fs::path _root = _tmp.path();
};

TEST_F(CustomUiE2eTest, MapPromptCoverflowAndShaders) {
    // The pinch goes from 100 apart (400 and 500) to 50 apart (425 and 475) around an unmoved
    // midpoint of 450, hence 0.50. The last tap follows from the coverflow: the second card stands
    // 60 degrees round a radius of 300, so 300 * sin 60 = 260 right of the middle, 480 + 260 =
    // 740, and 540 + 50 = 590.
    RunResult r = run(R"(# a tap on the castle's roof corner, outside its polygon: no press
3 touch began 0:340,260
4 touch ended 0:340,260
# inside the polygon: the prompt opens, its confirm button sends the opener's event
6 touch began 0:260,340
7 touch ended 0:260,340
9 touch began 0:350,175
10 touch ended 0:350,175
# one finger pans the map, then two fingers pinch it to half its size about their midpoint
12 touch began 0:500,400
13 touch moved 0:450,380
14 touch ended 0:450,380
16 touch began 0:400,300 1:500,300
17 touch moved 0:425,300 1:475,300
18 touch ended 0:425,300 1:475,300
# a tap on the second hero card's icon brings it to the front
20 touch began 0:740,590
21 touch ended 0:740,590
24 renderer-recreated
)");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.printed("e2e: notice 0 CustomRichText"));
    // This text is also the start of "error richtag br", so a count of one also covers the line
    // break in the text the script sets later.
    EXPECT_EQ(r.countContaining("error richtag b"), 1u);
    EXPECT_TRUE(inOrder(r.outLines, {"e2e: castle touch 0", "e2e: castle touch 2",
                                     "e2e: guide ui_prompt/ui_prompt.ExportJson", "e2e: confirmed castle"}))
        << r.out;
    EXPECT_EQ(std::count(r.outLines.begin(), r.outLines.end(), "e2e: castle touch 0"), 1)
        << "the roof is not the castle";
    EXPECT_TRUE(r.logged("__cancel_lv__51"));
    // The finger went from 500,400 to 450,380, and the ground moves by the same -50 and -20.
    EXPECT_TRUE(r.printed("e2e: ground -50 -20")) << r.out;
    EXPECT_TRUE(r.printed("e2e: zoom 0.50 map")) << r.out;
    // Indexes start at 0, so the second card reports 1.
    EXPECT_TRUE(r.printed("e2e: card 1 card")) << r.out;
    EXPECT_TRUE(r.printed("e2e: bar 75")) << r.out;
    EXPECT_EQ(r.countContaining("ShaderManager::reloadPrograms"), 1u);
}

}  // namespace
