/*
 * Opens the prompt through its show event and checks its text, layout, events and buttons. Each
 * test starts from a running city scene; open() dispatches the event with a bag of values and runs
 * a frame, after which lines() reads the labels made from the content. Taps go through the
 * engine's dispatcher, and a closed prompt is recognised by a null UI widget, since the controller
 * itself stays. An EventRecorder catches events, and a Lua script lists guide calls for guides()
 * to read back. parseHtml and getTextHight are also called directly, without opening the prompt.
 */
#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/lua/LuaEngine.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/TextMetrics.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "scene/PromptWidget.h"
#include "script/ScriptHelper.h"

namespace {

// onGuideShow is a global function that appends one entry of widget name and text per call; the
// list only grows during a test, so its length before and after a step can be compared.
const char* kGuide = R"(
guides = {}
function onGuideShow(widget, text) guides[#guides + 1] = widget:getName() .. " " .. text end
function guideText() return table.concat(guides, ";") end
)";

}  // namespace

class PromptTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        copyFixture("assets");
        std::filesystem::copy(
            std::filesystem::path(CITADEL_FIXTURES) / "ui", _dir,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(_dir.string() + "/");
        engine::FileUtils::getInstance()->setWritablePath(_dir.string() + "/data/");
        engine::FileUtils::getInstance()->purgeCachedEntries();
        // The script has to be on disk before the engine starts with it, and the engine is up
        // before the city scene opens, so guide calls find onGuideShow.
        writeAsset("script/guide.lua", kGuide);
        ASSERT_EQ(ScriptHelper::startScriptEngine("guide.lua"), 0);
        start("city");
    }
    static PromptWidget* prompt() {
        return dynamic_cast<PromptWidget*>(
            SceneManager::getInstance()->findWidgetController("ui_prompt/ui_prompt.ExportJson"));
    }
    // With the default of -1 the bag has no event_type at all, and confirming then dispatches
    // event 0. The building value is there to show that the opener's bag reaches the confirm
    // event.
    static void open(const std::string& content, int eventType = -1) {
        ExtraParams bag;
        bag.setValue("content", content);
        if (eventType >= 0) bag.setValue("event_type", eventType);
        bag.setValue("building", 12);
        SceneManager::getInstance()->dispatchEvent(EVENT_SHOW_PROMPT_WIDGET, bag);
        frame();
    }
    static std::vector<engine::Text*> lines() {
        std::vector<engine::Text*> out;
        auto* layer = prompt()->findWidget("content_layer");
        if (!layer) return out;
        for (engine::Node* child : layer->getChildren()) out.push_back(dynamic_cast<engine::Text*>(child));
        return out;
    }
    static engine::Color3B colorOf(engine::Text* t) {
        const auto c = t->getTextColor();
        return {c.r, c.g, c.b};
    }
    // A tap through the engine's dispatcher, as the host delivers it.
    static void tap(float x, float y) {
        auto* d = engine::Director::getInstance()->getEventDispatcher();
        d->dispatchTouches(engine::EventTouch::EventCode::BEGAN, {{0, x, y}});
        d->dispatchTouches(engine::EventTouch::EventCode::ENDED, {{0, x, y}});
        frame();
    }
    // The result comes back through the global guide_out, as executeString is used here for its
    // status only. The pop keeps the shared Lua stack level, and the null check is needed because
    // a std::string can't be built from a null pointer.
    std::string guides() {
        auto* engine = engine::LuaEngine::getInstance();
        EXPECT_EQ(engine->executeString("guide_out = guideText()"), 0);
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_getglobal(L, "guide_out");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
};

TEST_F(PromptTest, LinesTakeTheirOwnColourAndStackFromTheTop) {
    ASSERT_NE(prompt(), nullptr);
    open("Upgrade <font color='#FF0000'>Barracks</font> now?");
    auto l = lines();
    ASSERT_EQ(l.size(), 3u);
    const engine::Color3B cream{255, 237, 202}, red{255, 0, 0};
    EXPECT_EQ(l[0]->getString(), "Upgrade ");
    EXPECT_EQ(colorOf(l[0]), cream);
    EXPECT_EQ(colorOf(l[1]), red);
    EXPECT_EQ(colorOf(l[2]), cream);
    int total = 0;
    for (auto* t : l) {
        EXPECT_EQ(t->getFontSize(), 25);
        EXPECT_EQ(t->getAnchorPoint(), engine::Vec2(0, 0));
        EXPECT_EQ(t->getContentSize().width, 540);
        total += int(t->getContentSize().height);
    }
    // Centred in the 260-point layer, first line on top.
    const int offset = (260 - total) / 2;
    // With the anchor at the bottom left, y is a line's lower edge. Three lines of 30 points would
    // total 90, leave an offset of 85 and sit at 145, 115 and 85.
    EXPECT_EQ(l[0]->getPositionY(), float(offset + total - int(l[0]->getContentSize().height)));
    EXPECT_GT(l[0]->getPositionY(), l[1]->getPositionY());
    EXPECT_GT(l[1]->getPositionY(), l[2]->getPositionY());
    EXPECT_EQ(l[2]->getPositionY(), float(offset));
    EXPECT_EQ(guides(), "ui_prompt/ui_prompt.ExportJson ui_prompt/ui_prompt.ExportJson");
}

// A colour is not inherited: an inner element without one takes the default passed in, not the
// green of its parent. The # before the hex digits may be left out.
TEST_F(PromptTest, OnlyTheInnerElementColours) {
    struct Case {
        const char* content;
        engine::Color3B color;
    } cases[] = {
        {"<a color='#00FF00'><b color='#0000FF'>x</b></a>", {0, 0, 255}},
        {"<a color='#00FF00'><b>x</b></a>", {255, 237, 202}},
        {"<p size='40' family='Mono' color='123456'>x</p>", {0x12, 0x34, 0x56}},
    };
    for (const Case& c : cases) {
        auto parsed = prompt()->parseHtml(c.content, "", {255, 237, 202}, 25);
        ASSERT_EQ(parsed.size(), 1u) << c.content;
        EXPECT_EQ(parsed[0].color, c.color) << c.content;
    }
    EXPECT_EQ(prompt()->parseHtml("<p size='40'>x</p>", "", {}, 25)[0].size, 40);
    for (const char* bad : {"a < b", "a & b", "<p>open", ""})
        EXPECT_TRUE(prompt()->parseHtml(bad, "", {}, 25).empty()) << bad;
    // The same depth limit as the rich text: 97 levels inside the wrapper.
    std::string deep;
    for (int i = 0; i < 98; ++i) deep += "<p>";
    deep += "x";
    for (int i = 0; i < 98; ++i) deep += "</p>";
    EXPECT_TRUE(prompt()->parseHtml(deep, "", {}, 25).empty());
    // Cutting 3 characters in front and 4 at the end removes one opening and one closing tag,
    // which leaves 97 nested levels, the deepest that still parses.
    EXPECT_EQ(prompt()->parseHtml(deep.substr(3, deep.size() - 7), "", {}, 25).size(), 1u);
}

TEST_F(PromptTest, WrappedTextGetsOneLineHeightPerLinePlusThree) {
    const float lineHeight = engine::TextMetrics::lineHeight("", 25);
    const std::string text = "the quick brown fox jumps";
    const float width = engine::TextMetrics::lineWidth(text, "", 25);
    // The height is cut to an integer after the multiplication and the 3 is added once: a line
    // height of 29.5 would give int(88.5) + 3 = 91 for three lines.
    EXPECT_EQ(prompt()->getTextHight(text, width / 2.5f, 25), int(3 * lineHeight) + 3);
    EXPECT_EQ(prompt()->getTextHight(text, width, 25), int(lineHeight) + 3);
    EXPECT_EQ(prompt()->getTextHight(text, 0, 25), int(lineHeight) + 3);  // no width: no division by 0
}

TEST_F(PromptTest, ALongTextWrapsInsideItsLabel) {
    const std::string text =
        "Upgrading the Barracks to level 5 takes two hours and costs 1,200 gold and 800 wood; "
        "your builders stay busy until it is done, and you cannot train soldiers there meanwhile.";
    open(text);
    auto l = lines();
    ASSERT_EQ(l.size(), 1u);
    const engine::Label* label = l[0]->getLabelRenderer();
    // One label, wrapped at word boundaries into centred lines across the 540-point layer.
    EXPECT_EQ(label->getLines(), engine::TextMetrics::wrapLines(text, "", 25, 540));
    ASSERT_EQ(label->getStringNumLines(), 5);
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::CENTER);
    EXPECT_EQ(label->getSystemFontSize(), 25);
    EXPECT_EQ(l[0]->getContentSize().width, 540);
    EXPECT_EQ(l[0]->getContentSize().height, int(5 * engine::TextMetrics::lineHeight("", 25)) + 3);
}

TEST_F(PromptTest, ConfirmDispatchesTheOpenersEventThenCloses) {
    struct Case {
        int eventType;  // -1: none in the bag
        std::vector<int> events;
        bool buildGuide;
    } cases[] = {
        {172, {172, 170}, true},
        {363, {363, 170}, false},
        {-1, {0, 170}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eventType);
        EventRecorder rec({0, 172, 363, 170});
        engine::LogCapture log;
        open("Build?", c.eventType);
        ASSERT_NE(prompt()->getUIWidget(), nullptr);
        // Read after open(), which adds an entry of its own, so growth from here on comes from the
        // confirm button. Entries from earlier cases stay in the list, which is why the length is
        // compared.
        const std::string before = guides();
        tap(350, 175);  // confirm_btn
        EXPECT_EQ(rec.codes, c.events);
        ASSERT_FALSE(rec.bags.empty());
        EXPECT_EQ(rec.bags[0].getIntValue("building"), 12);
        EXPECT_EQ(prompt()->getUIWidget(), nullptr);
        EXPECT_TRUE(log.contains("__cancel_lv__" + std::to_string(c.eventType < 0 ? 0 : c.eventType)));
        const bool guided = guides().size() > before.size();
        EXPECT_EQ(guided, c.buildGuide);
        if (c.buildGuide) {
            EXPECT_NE(guides().find("ui_buildworker/ui_buildworker_new.ExportJson"), std::string::npos);
        }
    }
}

TEST_F(PromptTest, CancelOnlyClosesAndASecondShowKeepsTheFirstText) {
    EventRecorder rec({172, 170});
    open("first", 172);
    // The prompt is still up, so this show changes neither the labels nor the stored params; it
    // has to be closed before new content is taken.
    open("second", 172);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0]->getString(), "first");
    EXPECT_EQ(prompt()->getParams().getStringValue("content"), "first");
    tap(100, 600);  // outside both buttons: nothing
    EXPECT_NE(prompt()->getUIWidget(), nullptr);
    tap(610, 175);  // cancel_btn
    EXPECT_EQ(rec.codes, (std::vector<int>{170}));
    EXPECT_EQ(prompt()->getUIWidget(), nullptr);
}

// XML 1.0 allows neither 0, 0x1B, the surrogate 0xD800 nor 0x110000, which is one past the last
// code point, so each reference makes the whole content unusable, even inside a well-formed
// element.
TEST_F(PromptTest, MalformedContentShowsNoLinesButTheButtonsWork) {
    // An unclosed tag, and references to what is no XML character: the text would be cut at the NUL
    // or carry bytes that are no UTF-8.
    for (const char* content : {"<font>broken", "Gold &#0;100", "Gold &#x110000;",
                                "<font color='#FF0000'>&#xD800;</font>", "&#x1B;[31m"}) {
        SCOPED_TRACE(content);
        EventRecorder rec({170});
        open(content, 172);
        EXPECT_TRUE(lines().empty());
        // Cancel also readies the next round, since a prompt left open would keep the old content.
        tap(610, 175);
        EXPECT_EQ(rec.codes, (std::vector<int>{170}));
    }
}
