#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/GLView.h"
#include "engine/base/Log.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/LoadingBar.h"
#include "ui/CustomButton.h"
#include "ui/ShaderManager.h"

using namespace scripttest;

// Adds a screen, a running scene and a started script engine to the base fixture, so a test body
// can go straight to run().
class UiBindingsTest : public ScriptTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it resets the Director, on which the view and the
        // scene are then installed.
        ScriptTest::SetUp();
        auto* view = engine::GLView::create("test");
        view->setFrameSize(960, 640);
        // The design size equals the frame size, so touch positions and scene positions share one
        // scale of 960 by 640.
        view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::FIXED_HEIGHT);
        engine::Director::getInstance()->setOpenGLView(view);
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        // One frame passes with the scene in place before the script layer starts, since the
        // snippets begin by asking for getRunningScene().
        frame();
        start();
    }
    // A fixed step makes animations advance by the number of frames, not by how fast the machine
    // runs.
    static void frame(float dt = 1.f / 60) { engine::Director::getInstance()->mainLoop(dt); }
    static void touch(engine::EventTouch::EventCode phase, float x, float y) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouches(phase, {{0, x, y}});
    }
};

TEST_F(UiBindingsTest, MapViewMethodsCheckTheirArguments) {
    engine::LogCapture log;
    // Asserted rather than expected: after a script error the globals read below might never have
    // been set. The zoom handler is registered after initScrollView(), so it counts only events
    // from the two zoomTo calls.
    ASSERT_EQ(run(R"(
        scene = engine.Director:getInstance():getRunningScene()
        map = CustomScrollView:create()
        map:setContentSize(960, 640)
        local content = Coverflow:create()  -- any panel will do as the content
        content:setContentSize(2000, 1000)
        content:setAnchorPoint(0, 0)
        map:addChild(content)
        scene:addChild(map)
        map:initScrollView()
        zooms = {}
        SceneManager:getInstance():registerEvent(EVENT_MAP_ZOOM, function(bag) zooms[#zooms + 1] = bag:getFloatValue("scale") end)
        map:zoomTo()
        map:zoomTo(0.1)
        minZoom = map:getMinZoomValue()
        count = #zooms
        found = scene:getChildren()[1]
        foundMin = found:getMinZoomValue()
    )"),
              0);
    EXPECT_TRUE(log.contains("zoomTo has wrong number of arguments: 0, was expecting 1 "));
    // The smallest zoom is 640 / 1000 = 0.64, the height ratio of view to content; the width
    // ratio, 960 / 2000 = 0.48, is lower and would leave the view's height uncovered. The odd
    // digits come from printing the float 0.64 as a double.
    EXPECT_EQ(global("minZoom"), "0.63999998569489");
    // The call without an argument was refused, so only zoomTo(0.1) sent an event.
    EXPECT_EQ(global("count"), "1");
    EXPECT_EQ(global("foundMin"), global("minZoom"));  // a widget found again keeps its own class
    // Calling with a dot passes a Coverflow as self. The binding raises a Lua error for the wrong
    // type, and eval() returns it as text, searched for the part that names the function.
    EXPECT_NE(eval("CustomScrollView.zoomTo(Coverflow:create(), 1)")
                  .find("error in function 'lua_framework_CustomScrollView_zoomTo'."),
              std::string::npos);
}

TEST_F(UiBindingsTest, CoverflowReportsToTheScriptFunction) {
    // Three cards at 60 degrees apart fill 360 / 60 = 6 places, so each card appears twice. Card
    // names count from 1 but item indexes from 0, which is why item 1 is called hero2.
    ASSERT_EQ(run(R"(
        local scene = engine.Director:getInstance():getRunningScene()
        flow = Coverflow:create()
        flow:setContentSize(960, 400)
        flow:setTouchEnabled(true)
        flow:setRadius(400)
        flow:setIntervalDegree(60)
        flow:setMinScale(0.4)
        for i = 1, 3 do
            local card = Coverflow:create()  -- any panel will do as a card
            card:setName("hero" .. i)
            card:setContentSize(100, 100)
            card:setAnchorPoint(0.5, 0.5)
            card:setPosition(0, 200)
            local icon = Coverflow:create()
            icon:setName("icon")
            icon:setContentSize(100, 100)
            card:addChild(icon)
            flow:addChild(card)
        end
        scene:addChild(flow)
        flow:layout()
        reports = ""
        flow:addEventListener(function(sender, index) reports = reports .. sender:getSelectedItem():getName() .. "@" .. index .. ";" end)
    )"),
              0);
    EXPECT_EQ(eval("return flow:getIntervalDegree() .. ' ' .. flow:getChildrenCount()"), "60 6");
    // Item 1 stands at 480 + 400 * sin 60°.
    touch(engine::EventTouch::EventCode::BEGAN, 826, 200);
    // Released at the point where it began, so the gesture counts as a tap on the icon and not as
    // a drag.
    touch(engine::EventTouch::EventCode::ENDED, 826, 200);
    // 120 steps of 1/60 make two seconds of engine time for the carousel to settle, after which it
    // reports. A second report would lengthen the string compared below.
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_EQ(global("reports"), "hero2@1;");
    EXPECT_EQ(eval("return flow:getSelectedIndex()"), "1");
}

TEST_F(UiBindingsTest, ButtonsRichTextAndEffects) {
    engine::LogCapture log;
    assets.write("shader/glow.vert", "v");
    assets.write("shader/glow.frag", "f");
    // The base fixture does not reset ShaderManager, so a program of this name cached by an
    // earlier test is dropped first.
    ShaderManager::getInstance()->deleteProgram("glow");
    // The bar and the button are created natively and looked up by name in the script, which must
    // then be able to call the methods of their own classes on them.
    engine::LoadingBar* bar = engine::LoadingBar::create();
    bar->setName("bar");
    engine::Director::getInstance()->getRunningScene()->addChild(bar);
    CustomButton* poly = CustomButton::createCustomButton("", "", "", 0);
    poly->setName("poly");
    poly->ignoreContentAdaptWithSize(false);
    poly->setContentSize({100, 100});
    // With the anchor at the corner and the default position, the button covers 0 to 100 on both
    // axes, so the hitTest points can be read as points within it.
    poly->setAnchorPoint({0, 0});
    engine::Director::getInstance()->getRunningScene()->addChild(poly);
    ASSERT_EQ(run(R"(
        local scene = engine.Director:getInstance():getRunningScene()
        b = scene:getChildByName("poly")
        b:setClickRectArray({{x = 0, y = 0}, {x = 100, y = 0}, {x = 0, y = 100}})
        inside = b:hitTest(10, 90)
        outside = b:hitTest(90, 10)
        f = FixedPriorityButton:createCustomButton("", "", "", 0)
        plain = CustomButton:createCustomButton("", "", "", 0) ~= nil
        short = CustomButton:createCustomButton("") == nil
        f:setFixedPriority(-2)

        rich = CustomRichText:create()
        rich:setFontColor({r = 1, g = 2, b = 3})
        rich:setFontSize(30)
        rich:setString("a<br/>b")
        local c = rich:getFontColor()
        color = c.r .. "," .. c.g .. "," .. c.b .. " " .. rich:getFontSize()

        bar = scene:getChildByName("bar")
        bar:runAction(ProgressToAction:create(1, bar, 200, 50, 150))
        noBar = ProgressToAction:create(1, nil, 200, 50, 150) == nil

        local shaders = ShaderManager:getInstance()
        sameProgram = shaders:getOrCreateProgram("glow") == shaders:getOrCreateProgram("glow")
        shaders:reloadProgram("glow", bar)
        shaders:deleteProgram("glow")
        missingAnim = AnimationHelper:loadAnimation("none/config.anim") == nil
    )"),
              0);
    EXPECT_EQ(global("inside"), "true");
    // If the corners ran upward like the scene, both points would lie on the slanted edge, as 10 +
    // 90 and 90 + 10 are both 100. The differing answers fit corners measured down from the top
    // edge, where the points become (10, 10), inside the triangle, and (90, 90), outside it.
    EXPECT_EQ(global("outside"), "false");
    EXPECT_EQ(global("color"), "1,2,3 30");
    EXPECT_EQ(global("noBar"), "true");
    EXPECT_EQ(global("plain"), "true");
    // The images and the texture source are all required, as the native creator takes them.
    EXPECT_EQ(global("short"), "true");
    EXPECT_TRUE(log.contains("createCustomButton has wrong number of arguments: 1, was expecting 4 "));
    EXPECT_EQ(global("sameProgram"), "true");
    EXPECT_EQ(global("missingAnim"), "true");
    // The script only attached the progress action; this frame gives it its first step. The 25
    // percent expected next is 50 / 200, the bar's starting value, with 150 / 200 = 75 still
    // ahead.
    frame();
    EXPECT_EQ(eval("return bar:getPercent()"), "25");
}

// A coverflow's script function is given back when another replaces it.
TEST_F(UiBindingsTest, CoverflowGivesBackAReplacedScriptFunction) {
    ASSERT_EQ(run(R"(
        held = setmetatable({}, {__mode = 'k'})
        flow = Coverflow:create()
        for _, tag in ipairs({'first', 'second'}) do
            local f = function(sender, index) got = tag .. '@' .. index end
            held[f] = tag
            flow:addEventListener(f)
        end
    )"),
              0);
    EXPECT_EQ(stillHeld(), "second");
}
