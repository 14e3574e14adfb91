/*
 * Tests panel controllers written in C++ against layouts on disk. Recording controllers write each
 * hook they hear into one journal, so a test can show, hide or unload panels and then compare the
 * exact order of calls, also across several panels. Around that it checks the widget tree,
 * z-order, size and sprite sheets. The tab tests add the index seen inside each hook, and the last
 * tests take panels away by a scene change, a push or a destroy, after which no freed object may
 * be used.
 */
#include "scene/WidgetController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "SceneTestSupport.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/io/UserDefault.h"
#include "engine/nodes/Scene.h"
#include "engine/studio/ObjectFactory.h"
#include "engine/ui/Widget.h"
#include "scene/SceneController.h"
#include "scene/TabWidgetController.h"

namespace {

// Writes every hook it hears into a shared journal, prefixed with its tag.
template <typename Base>
class Recording : public Base {
public:
    Recording() = default;
    // Hooks that run before this call are not recorded. The journal is borrowed and must outlive
    // the hooks that write to it; an empty tag leaves the entries without a prefix.
    void watch(std::vector<std::string>* journal, std::string tag) {
        _journal = journal;
        _tag = std::move(tag);
    }
    void onLoad(ExtraParams) override { note("load"); }
    void onUnload() override { note("unload"); }
    void onShow(ExtraParams) override { note("show"); }
    void onHide() override { note("hide"); }

protected:
    void note(const std::string& what) {
        if (_journal) _journal->push_back(_tag.empty() ? what : _tag + ":" + what);
    }

private:
    std::vector<std::string>* _journal = nullptr;
    std::string _tag;
};

using Panel = Recording<WidgetController>;

// Starts every test in the city scene. All panels made by panel() write into the one `journal`, so
// entries of different panels stand in the order in which the hooks ran.
class WidgetTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        copyFixture("assets");
        engine::FileUtils::getInstance()->setWritablePath(_dir.string() + "/data/");
        start("city");
    }
    // Registers the controller as folder/folder.ExportJson. The pointer belongs to the scene
    // manager and dangles after destroy(). Asking for the same folder again replaces the entry
    // under that name.
    template <typename T = Panel>
    T* panel(const char* folder, std::string tag = "") {
        const std::string file = std::string(folder) + ".ExportJson";
        T* controller = manager()->initWidgetController<T>(folder, file.c_str());
        controller->watch(&journal, std::move(tag));
        return controller;
    }
    static SceneManager* manager() { return SceneManager::getInstance(); }
    // Goes through the city controller, so it must not be called once destroy() has removed that
    // controller.
    static engine::Scene* cityScene() { return manager()->findSceneController("city")->getScene(); }
    std::vector<std::string> journal;
};

using Steps = std::vector<std::string>;

TEST_F(WidgetTest, PanelLifecycle) {
    struct Case {
        const char* name;
        Steps ops;
        Steps hooks;
        bool loadedAfter;
    };
    // Hiding runs the hide hook and then unload, while unload() and a scene change run unload
    // alone. Hiding a panel that was not shown runs nothing, and a second show runs the show hook
    // without another load.
    const Case cases[] = {
        {"show twice", {"show", "show"}, {"load", "show", "show"}, true},
        {"hide never shown", {"hide"}, {}, false},
        {"show hide show",
         {"show", "hide", "show"},
         {"load", "show", "hide", "unload", "load", "show"},
         true},
        {"scene change", {"show", "battle"}, {"load", "show", "unload"}, false},
        {"unload", {"show", "unload"}, {"load", "show", "unload"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Panel* p = panel("ui_plain");
        // The scene change case ends in battle, so the city is brought back before the next panel
        // is shown. If the city is already current, this call fires nothing.
        manager()->showScene("city");
        frame();
        ExtraParams bag;
        // An op other than show, hide and unload is taken as the name of a scene to change to.
        for (const std::string& op : c.ops) {
            if (op == "show")
                p->show(bag);
            else if (op == "hide")
                p->hide(bag);
            else if (op == "unload")
                p->unload();
            else
                manager()->showScene(op), frame();
        }
        EXPECT_EQ(journal, c.hooks);
        EXPECT_EQ(p->getUIWidget() != nullptr, c.loadedAfter);
        if (p->getUIWidget()) {
            EXPECT_EQ(p->getUIWidget()->getParent(), cityScene());
        }
        // Takes the root out of the city before the next round registers a new controller under
        // the same name.
        p->unload();
    }
}

TEST_F(WidgetTest, HigherZOrderIsDrawnAboveWhateverTheShowOrder) {
    ExtraParams bag;
    Panel* top = panel("ui_top");
    Panel* plain = panel("ui_plain");
    Panel* unlisted = panel("ui_unknown");
    // Shown in the reverse of the expected order, so insertion cannot explain the result. Sorted
    // by 0, 10 and 100, unlisted comes first and top last, and a later child is drawn above an
    // earlier one.
    top->show(bag);
    plain->show(bag);
    unlisted->show(bag);
    EXPECT_EQ(top->getUIWidget()->getLocalZOrder(), 100);
    EXPECT_EQ(plain->getUIWidget()->getLocalZOrder(), 10);
    EXPECT_EQ(unlisted->getUIWidget()->getLocalZOrder(), 0);
    cityScene()->sortAllChildren();
    const auto& children = cityScene()->getChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], unlisted->getUIWidget());
    EXPECT_EQ(children[1], plain->getUIWidget());
    EXPECT_EQ(children[2], top->getUIWidget());
}

// The configured z-order replaces the one the layout gives its root (0 when the panel is not listed); the
// root's children keep theirs.
TEST_F(WidgetTest, TheRootTakesTheConfiguredZOrderOrZero) {
    // Both panels get this same tree, so only the configuration can make them differ: the 7 of the
    // root becomes 10 for ui_plain and 0 for ui_zorder.
    const std::string tree = R"({"textures": [], "widgetTree": {"classname": "Panel", "children": [
        {"classname": "Panel", "children": [], "options": {"name": "inner", "ZOrder": 3}}],
        "options": {"name": "root", "ZOrder": 7, "width": 100, "height": 100}}})";
    writeAsset("publish/ui_plain/ui_plain.ExportJson", tree);
    writeAsset("publish/ui_zorder/ui_zorder.ExportJson", tree);
    ExtraParams bag;
    Panel* listed = panel("ui_plain");
    Panel* unlisted = panel("ui_zorder");
    listed->show(bag);
    unlisted->show(bag);
    EXPECT_EQ(listed->getUIWidget()->getLocalZOrder(), 10);
    EXPECT_EQ(unlisted->getUIWidget()->getLocalZOrder(), 0);
    EXPECT_EQ(unlisted->findWidget("inner")->getLocalZOrder(), 3);
}

TEST_F(WidgetTest, FragmentKeepsTheLayoutSize) {
    for (bool fragment : {false, true}) {
        Panel* p = panel("ui_plain");
        ExtraParams bag;
        // With the flag the root keeps the 600 by 400 of its layout; without it the root is
        // resized to 960 by 640.
        if (fragment) bag.setValue("fragment", true);
        p->show(bag);
        const engine::Size size = p->getUIWidget()->getContentSize();
        EXPECT_EQ(size.width, fragment ? 600 : 960);
        EXPECT_EQ(size.height, fragment ? 400 : 640);
        p->unload();
    }
}

TEST_F(WidgetTest, UnloadReleasesSheetsThatAreNotPreloaded) {
    const std::string own = "publish/ui_plain/ui_plain0.plist";
    const std::string preloaded = "publish/ui_plain/ui_plain_common0.plist";
    ASSERT_TRUE(manager()->getPreloads().count(preloaded));
    auto* frames = engine::SpriteFrameCache::getInstance();
    for (bool autoRelease : {true, false}) {
        SCOPED_TRACE(autoRelease);
        Panel* p = panel("ui_plain");
        // Decides whether a hide also drops the panel's own sheet. With false the sheet stays
        // loaded until releaseResources() is called.
        p->setisAutoRelease(autoRelease);
        ExtraParams bag;
        p->show(bag);
        EXPECT_EQ(p->getTextureFiles(), (std::vector<std::string>{own, preloaded}));
        EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(own));
        p->hide(bag);
        EXPECT_EQ(frames->isSpriteFramesWithFileLoaded(own), !autoRelease);
        EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(preloaded));
        p->releaseResources();
        // A repeated release has nothing left to drop and must still spare the preloaded sheet.
        p->releaseResources();
        EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(own));
        EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(preloaded));
    }
    // Destroying a controller unloads its panel, sheets included.
    ExtraParams bag;
    panel("ui_plain")->show(bag);
    ASSERT_TRUE(frames->isSpriteFramesWithFileLoaded(own));
    manager()->destroy();
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(own));
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(preloaded));
}

TEST_F(WidgetTest, BadLayoutsFailToLoadOrLoadWithoutTheirBadPart) {
    struct Case {
        const char* folder;
        bool loads;
        const char* survivor;  // a widget that must still be there
    };
    // The first three leave the panel without a root, and no hook runs. The other three load, keep
    // the named survivor and end up with an empty texture list.
    const Case cases[] = {
        {"ui_missing", false, nullptr}, {"ui_notjson", false, nullptr},  {"ui_notree", false, nullptr},
        {"ui_unknown", true, "known"},  {"ui_wrongtype", true, "wrong"}, {"ui_badtextures", true, "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        journal.clear();
        Panel* p = panel(c.folder);
        engine::LogCapture cap;
        ExtraParams bag;
        p->show(bag);
        const std::string error =
            std::string("widget load error publish/") + c.folder + "/" + c.folder + ".ExportJson";
        EXPECT_EQ(cap.count(error), c.loads ? 0u : 1u);
        EXPECT_EQ(journal, c.loads ? (Steps{"load", "show"}) : Steps());
        EXPECT_EQ(p->getUIWidget() != nullptr, c.loads);
        if (c.survivor) {
            EXPECT_NE(p->findWidget(c.survivor), nullptr);
        }
        if (c.loads) {
            EXPECT_TRUE(p->getTextureFiles().empty());
        }
        // Hiding must also work for a panel whose load failed and which has no root to remove.
        p->hide(bag);
    }
}

TEST_F(WidgetTest, SoundEffectsRespectTheMuteSetting) {
    auto* audio = engine::SimpleAudioEngine::getInstance();
    Panel* p = panel("ui_plain");
    for (bool muted : {false, true}) {
        audio->reset();
        engine::UserDefault::getInstance()->setBoolForKey("sound_mute", muted);
        p->playSoundEffect("sound/click.ogg");
        EXPECT_EQ(audio->getEffectCount(), muted ? 0u : 1u);
    }
}

TEST_F(WidgetTest, RegisteredPanelFillsItsPlaceholderAsAFragment) {
    Panel* host = panel("ui_host", "host");
    Panel* top = panel("ui_top", "top");
    auto* factory = engine::ObjectFactory::getInstance();
    for (const char* name :
         {"CustomWidgetReader", "ui_top/ui_top.ExportJson", "ui_top/ui_top.ExportJsonReader"})
        EXPECT_TRUE(factory->isRegistered(name)) << name;
    ExtraParams bag;
    host->show(bag);
    // The fragment is loaded and shown while the host is still loading, so its two hooks come
    // before the host's own.
    EXPECT_EQ(journal, (Steps{"top:load", "top:show", "host:load", "host:show"}));
    engine::Widget* slot = host->findWidget("w://ui_top/ui_top.ExportJson#slot");
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(top->getUIWidget(), nullptr);
    EXPECT_EQ(top->getUIWidget()->getParent(), slot);
    // 300 is the width from the fragment's layout: a panel in a placeholder is shown as a fragment
    // and is not resized to the screen.
    EXPECT_EQ(top->getUIWidget()->getContentSize().width, 300);
    // No panel is registered under this name, so the placeholder stays in the tree without
    // children.
    engine::Widget* empty = host->findWidget("w://nobody/none.ExportJson");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getChildren().empty());
    // The fragment leaves the scene with its host.
    journal.clear();
    host->hide(bag);
    // The fragment leaves by unload alone, without its hide hook, and does so between the host's
    // hide and unload.
    EXPECT_EQ(journal, (Steps{"host:hide", "top:unload", "host:unload"}));
    EXPECT_EQ(top->getUIWidget(), nullptr);
}

// A layout that embeds itself, directly or through another, would load without end.
TEST_F(WidgetTest, PanelsThatEmbedThemselvesLoadOnce) {
    auto placeholder = [](const char* target) {
        return std::string(R"({"classname": "Panel", "children": [], "options": {"name": "w://)") + target +
               R"(#1", "width": 10, "height": 10}})";
    };
    auto layout = [&](const char* target) {
        return R"({"textures": [], "widgetTree": {"classname": "Panel", "children": [)" +
               placeholder(target) + R"(], "options": {"name": "root", "width": 100, "height": 100}}})";
    };
    // ui_a embeds itself, while ui_b embeds ui_c, which embeds ui_b again. Showing b loads c
    // inside it and refuses the placeholder inside c, so the second message names ui_b although it
    // arises in the layout of ui_c.
    writeAsset("publish/ui_a/ui_a.ExportJson", layout("ui_a/ui_a.ExportJson"));
    writeAsset("publish/ui_b/ui_b.ExportJson", layout("ui_c/ui_c.ExportJson"));
    writeAsset("publish/ui_c/ui_c.ExportJson", layout("ui_b/ui_b.ExportJson"));
    Panel* a = panel("ui_a", "a");
    Panel* b = panel("ui_b", "b");
    Panel* c = panel("ui_c", "c");
    ExtraParams bag;
    engine::LogCapture cap;
    a->show(bag);
    b->show(bag);
    // The outer panels load; only the refused inner placeholders are named.
    EXPECT_EQ(cap.count("widget embeds itself: publish/ui_a/ui_a.ExportJson"), 1u);
    EXPECT_EQ(cap.count("widget embeds itself: publish/ui_b/ui_b.ExportJson"), 1u);
    EXPECT_EQ(cap.count("widget load error"), 0u);
    EXPECT_EQ(journal, (Steps{"a:load", "a:show", "c:load", "c:show", "b:load", "b:show"}));
    EXPECT_EQ(a->getUIWidget()->getParent(), cityScene());
    EXPECT_TRUE(a->findWidget("w://ui_a/ui_a.ExportJson#1")->getChildren().empty());
    EXPECT_EQ(c->getUIWidget()->getParent(), b->findWidget("w://ui_c/ui_c.ExportJson#1"));
}

// Tab panels over the fixture's four headers and pages.
template <typename Base>
class Tabs : public Recording<Base> {
public:
    engine::Widget* getTabBarWidget() override { return this->findWidget("tab_header"); }
    engine::Widget* getTabContentWidget() override { return this->findWidget("tab_content"); }
    void onShowTab(int i) override { tab("showTab", i); }
    void onHideTab(int i) override { tab("hideTab", i); }

protected:
    // Adds the index the controller reports while the hook runs, as in showTab(3)@3. The this-> is
    // required: the base class depends on the template parameter, so the compiler does not look up
    // plain names in it.
    void tab(const char* what, int i) {
        this->note(std::string(what) + "(" + std::to_string(i) + ")@" +
                   std::to_string(this->getCurrentTabIndex()));
    }
};

// Adds the hooks for opening a tab when none is open and for pressing the open tab again, which
// closes it.
class CheckTabs : public Tabs<CheckTabWidgetController> {
public:
    void onCheckTab(int i) override { tab("checkTab", i); }
    void onUncheckTab(int i) override { tab("uncheckTab", i); }
};

using TabPanel = Tabs<TabWidgetController>;

// Pages visible and headers highlighted / touchable, as "v" / "h" / "t" flags per tab.
template <typename P>
std::vector<std::string> tabStates(P* p) {
    std::vector<std::string> states;
    auto* bar = p->getTabBarWidget();
    auto* content = p->getTabContentWidget();
    // Header i is paired with page i, so the content needs at least as many children as the bar.
    // The cast is valid only while every header is a Widget.
    for (size_t i = 0; i < bar->getChildren().size(); ++i) {
        auto* header = static_cast<engine::Widget*>(bar->getChildren()[i]);
        std::string s;
        if (content->getChildren()[i]->isVisible()) s += "v";
        if (header->isHighlighted()) s += "h";
        if (header->isTouchEnabled()) s += "t";
        states.push_back(s);
    }
    return states;
}

struct TabCase {
    const char* name;
    std::vector<int> showTabs;  // after the panel's show (which opens "tabIndex", default 0)
    Steps hooks;                // after load and show
    int current;
    std::vector<std::string> states;
};

// Each case on a fresh panel from make(); shown(p) checks the panel right after its show.
template <size_t N, typename Make, typename Shown>
void playTabCases(Steps& journal, const TabCase (&cases)[N], Make make, Shown shown) {
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        auto* p = make();
        ExtraParams bag;
        p->show(bag);
        shown(p);
        for (int i : c.showTabs) p->showTab(i);
        Steps expected{"load", "show"};
        expected.insert(expected.end(), c.hooks.begin(), c.hooks.end());
        EXPECT_EQ(journal, expected);
        EXPECT_EQ(p->getCurrentTabIndex(), c.current);
        EXPECT_EQ(tabStates(p), c.states);
        p->hide(bag);
    }
}

TEST_F(WidgetTest, TabTransitions) {
    // A move touches only the tab left and the tab opened: in "0 to 3" pages 1 and 2 stay visible
    // as the layout made them, though neither was opened. The open header loses its touch flag,
    // and the index has already changed when showTab runs.
    const TabCase cases[] = {
        {"show opens tab 0", {}, {"showTab(0)@0"}, 0, {"vh", "vt", "vt", "vt"}},
        {"open tab again", {0}, {"showTab(0)@0"}, 0, {"vh", "vt", "vt", "vt"}},
        {"0 to 3", {3}, {"showTab(0)@0", "hideTab(0)@0", "showTab(3)@3"}, 3, {"t", "vt", "vt", "vh"}},
    };
    playTabCases(journal, cases, [&] { return panel<TabPanel>("ui_tabs"); },
                 [](TabPanel* p) { EXPECT_EQ(p->getTabCount(), 4); });
}

TEST_F(WidgetTest, CheckTabTransitions) {
    // During showTab the index is still the old one, as in showTab(3)@0, and during checkTab and
    // uncheckTab it is -1. The open header keeps its touch flag, since pressing it again has a
    // meaning here. In the third case 0 gives way to 2, the second press on 2 leaves -1, and tab 1
    // then opens through checkTab with no hideTab before it.
    const TabCase cases[] = {
        {"show checks tab 0", {}, {"checkTab(0)@-1"}, 0, {"vht", "vt", "vt", "vt"}},
        {"0 to 3", {3}, {"checkTab(0)@-1", "hideTab(0)@0", "showTab(3)@0"}, 3, {"t", "vt", "vt", "vht"}},
        {"press open tab twice, then another",
         {2, 2, 1},
         {"checkTab(0)@-1", "hideTab(0)@0", "showTab(2)@0", "uncheckTab(2)@-1", "checkTab(1)@-1"},
         1,
         {"t", "vht", "t", "vt"}},
    };
    playTabCases(journal, cases, [&] { return panel<CheckTabs>("ui_tabs"); }, [](CheckTabs*) {});
}

TEST_F(WidgetTest, ShowWithTabIndexAndReshowAfterHideStartsOver) {
    auto* p = panel<CheckTabs>("ui_tabs");
    ExtraParams bag;
    bag.setValue("tabIndex", 2);
    p->show(bag);
    p->show(bag);  // still shown: the open tab is pressed again
    // The first show opened tab 2 from the bag; the second pressed tab 2 again and closed it,
    // which leaves -1.
    EXPECT_EQ(p->getCurrentTabIndex(), -1);
    p->hide(bag);
    journal.clear();
    p->show(bag);
    EXPECT_EQ(journal, (Steps{"load", "show", "checkTab(2)@-1"}));
}

// Scripts keep their panel objects and may switch tabs after a hide or a scene change freed the panel.
TEST_F(WidgetTest, SwitchingTabsOfAnUnloadedPanelTouchesNothingFreed) {
    // Both use one folder, so the registry keeps only the second under that name, while the first
    // still works through its pointer.
    auto* tabs = panel<TabPanel>("ui_tabs", "tabs");
    auto* checks = panel<CheckTabs>("ui_tabs", "checks");
    ExtraParams bag;
    tabs->show(bag);
    checks->show(bag);
    tabs->hide(bag);
    manager()->showScene("battle");
    frame();
    ASSERT_EQ(checks->getUIWidget(), nullptr);
    journal.clear();
    tabs->showTab(1);
    checks->showTab(1);
    // The hooks run and the index moves even without widgets. Both panels had tab 0 open when they
    // were unloaded, and the @ parts differ as they do in the transition tests.
    EXPECT_EQ(journal, (Steps{"tabs:hideTab(0)@0", "tabs:showTab(1)@1", "checks:hideTab(0)@0",
                              "checks:showTab(1)@0"}));
    // The next show works on the new panel.
    journal.clear();
    // Opens tab 0 with no hideTab(1) before it: the switch made while the panel was unloaded has
    // no effect on the next show.
    tabs->show(bag);
    EXPECT_EQ(journal, (Steps{"tabs:load", "tabs:show", "tabs:showTab(0)@0"}));
    EXPECT_EQ(tabStates(tabs), (std::vector<std::string>{"vh", "vt", "vt", "vt"}));
}

// A panel whose unload handler shuts the scene manager down, as a script's way out of the game may.
class DestroyingPanel : public Panel {
public:
    // The note comes first because destroy() frees this very object, so nothing here may use it
    // after that call.
    void onUnload() override {
        Panel::onUnload();
        SceneManager::getInstance()->destroy();
    }
};

// However the panel leaves, the rest of its exit path must not touch the freed controllers, nor the
// panels that their destruction freed while the scene graph was still walking them.
TEST_F(WidgetTest, AnUnloadHandlerMayDestroyTheSceneManager) {
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    // Each way out ends in the unload hook of a DestroyingPanel. The last one captures `this`
    // because panel() belongs to the fixture, and its new ui_top takes over the name under which
    // the sibling was registered.
    const Case cases[] = {
        {"scene change",
         [] {
             manager()->showScene("battle");
             frame();
         }},
        {"root removed by a script",
         [] {
             manager()
                 ->findWidgetController("ui_plain/ui_plain.ExportJson")
                 ->getUIWidget()
                 ->removeFromParent();
         }},
        {"fragment whose host goes away",
         [this] {
             Panel* host = panel("ui_host", "host");
             panel<DestroyingPanel>("ui_top", "fragment");
             ExtraParams bag;
             host->show(bag);
             host->hide(bag);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before has destroyed the scene controllers, so each round has to start the
        // city again.
        start("city");
        journal.clear();
        ExtraParams bag;
        // Drawn after the doomed panel, so the scene's exit walk reaches it after the destroy.
        panel("ui_top", "sibling")->show(bag);
        panel<DestroyingPanel>("ui_plain", "doomed")->show(bag);
        c.leave();
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "sibling:unload"), 0);
        // The one unload heard is that of the panel that called destroy(). destroy() itself
        // triggers no further unload entry: in the fragment round the doomed panel is freed as
        // well, yet it stays silent.
        EXPECT_TRUE(std::count(journal.begin(), journal.end(), "doomed:unload") +
                        std::count(journal.begin(), journal.end(), "fragment:unload") ==
                    1)
            << ::testing::PrintToString(journal);
        EXPECT_EQ(manager()->findWidgetController("ui_top/ui_top.ExportJson"), nullptr);
        EXPECT_EQ(manager()->getCurrentSceneController(), nullptr);
        frame();
    }
}

// Covering a scene unloads its panels for good: nothing of them comes back at the pop, and the next
// show loads a single fresh root.
TEST_F(WidgetTest, PanelsOfACoveredSceneAreGoneAfterThePop) {
    Panel* p = panel("ui_plain");
    ExtraParams bag;
    p->show(bag);
    // Keeps the old root alive, so its parent can still be asked for after the panel has let go of
    // it.
    engine::RefPtr<engine::Widget> oldRoot(p->getUIWidget());
    journal.clear();
    manager()->pushScene("battle");
    frame();
    EXPECT_EQ(journal, Steps{"unload"});
    EXPECT_EQ(p->getUIWidget(), nullptr);
    EXPECT_EQ(oldRoot->getParent(), nullptr);
    manager()->popScene();
    frame();
    EXPECT_EQ(journal, Steps{"unload"}) << "the pop runs no hook";
    EXPECT_TRUE(cityScene()->getChildren().empty());
    p->show(bag);
    EXPECT_EQ(journal, (Steps{"unload", "load", "show"}));
    // A count of one shows that the old root was not put back beside the new one.
    ASSERT_EQ(cityScene()->getChildren().size(), 1u);
    EXPECT_EQ(cityScene()->getChildren()[0], p->getUIWidget());
    p->hide(bag);
    EXPECT_TRUE(cityScene()->getChildren().empty()) << "hide removes the one root";
}

TEST_F(WidgetTest, DestroyQuietsTheHandlersOfFreedControllers) {
    Panel* p = panel("ui_plain");
    const auto showCode = static_cast<EventType>(90101);
    // The handler holds a bare pointer to its own controller, so it has to go when the controller
    // goes. If it stayed, the dispatch at the end would call show() on a freed object.
    p->registerEvent(showCode, [p](ExtraParams params) { p->show(params); });
    manager()->dispatchEvent(showCode);
    ASSERT_EQ(journal, (Steps{"load", "show"}));
    // Taken before the destroy, because cityScene() looks the scene up through the city
    // controller.
    engine::Scene* scene = cityScene();
    manager()->destroy();
    EXPECT_EQ(manager()->findWidgetController("ui_plain/ui_plain.ExportJson"), nullptr);
    // The panel went with its controller; the event now reaches nobody.
    EXPECT_TRUE(scene->getChildren().empty());
    journal.clear();
    manager()->dispatchEvent(showCode);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
