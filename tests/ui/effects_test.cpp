/*
 * Covers three helpers: an action that moves a loading bar over time, a cache of shader programs
 * by name, and animations built from a config file and an atlas. The shader and animation tests
 * write their assets first, load them through the helper and then look at the result and the log.
 * Time passes through calls of `frame`, given in seconds. The caches are singletons that outlive a
 * test, so tests remove what they add where a later one could trip over it.
 */
#include <gtest/gtest.h>

#include "../support/UiTest.h"
#include "engine/assets/GLProgram.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/base/Event.h"
#include "engine/ui/LoadingBar.h"
#include "ui/AnimationHelper.h"
#include "ui/ProgressToAction.h"
#include "ui/ShaderManager.h"

class ProgressTest : public testsupport::ScreenTest {};

TEST_F(ProgressTest, MovesTheBarBetweenItsAmounts) {
    engine::LoadingBar* bar = engine::LoadingBar::create();
    scene->addChild(bar);
    // The arguments are duration, bar, total, start and end. Amounts become percentages of the
    // total: 30 / 200 is 15 and 150 / 200 is 75. Halfway, at 90, the bar shows 45.
    ProgressToAction* action = ProgressToAction::create(2, bar, 200, 30, 150);
    ASSERT_NE(action, nullptr);
    bar->runAction(action);
    frame(0.5f);  // the first step shows the start
    EXPECT_FLOAT_EQ(bar->getPercent(), 15);
    // The first frame's half second is not counted, so this is one second out of two.
    frame(1);
    EXPECT_FLOAT_EQ(bar->getPercent(), 45);
    frame(1);
    EXPECT_FLOAT_EQ(bar->getPercent(), 75);
    // One more frame after the end: the bar keeps its final value and the action has been removed.
    frame(1);
    EXPECT_FLOAT_EQ(bar->getPercent(), 75);
    EXPECT_EQ(bar->getNumberOfRunningActions(), 0u);

    EXPECT_EQ(ProgressToAction::create(1, nullptr, 100, 0, 1), nullptr);
    // The total is what amounts are divided by, so zero and negative totals give no action.
    EXPECT_EQ(ProgressToAction::create(1, bar, 0, 0, 1), nullptr);
    EXPECT_EQ(ProgressToAction::create(1, bar, -5, 0, 1), nullptr);
    // Copying and reversing are not supported and give null, so callers must not build on the
    // result.
    EXPECT_EQ(ProgressToAction::create(1, bar, 10, 0, 1)->clone(), nullptr);
    EXPECT_EQ(ProgressToAction::create(1, bar, 10, 0, 1)->reverse(), nullptr);
}

TEST_F(ProgressTest, ABarThatIsGoneIsLeftAlone) {
    // The action runs on a separate node, because the bar is to be destroyed while the action goes
    // on.
    engine::Node* runner = engine::Node::create();
    scene->addChild(runner);
    engine::LoadingBar* bar = engine::LoadingBar::create();
    bar->retain();
    runner->runAction(ProgressToAction::create(1, bar, 100, 0, 100));
    // Takes the action's first step while the bar is still alive.
    frame(0.1f);
    bar->release();  // the action does not keep it
    frame(0.5f);
    frame(0.5f);
    // The action still ends at its normal time, after the remaining second, without its bar.
    EXPECT_EQ(runner->getNumberOfRunningActions(), 0u);
}

class ShaderTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ShaderManager::getInstance()->init();
    }
    // The manager is shared by all tests, so "glow" is removed before the base fixture is taken
    // down. A test may have deleted it already; doing it again does no harm.
    void TearDown() override {
        ShaderManager::getInstance()->deleteProgram("glow");
        ScreenTest::TearDown();
    }
};

TEST_F(ShaderTest, ProgramsAreCachedAndReadAgainWhenTheRendererIsRecreated) {
    auto* shaders = ShaderManager::getInstance();
    writeAsset("shader/glow.vert", "void main() { /* v1 */ }");
    writeAsset("shader/glow.frag", "void main() { /* f1 */ }");
    // The name stands for a pair of files, shader/glow.vert and shader/glow.frag.
    engine::GLProgram* program = shaders->getOrCreateProgram("glow");
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->isUsable());
    EXPECT_EQ(shaders->getOrCreateProgram("glow"), program);
    EXPECT_EQ(shaders->getProgramCount(), 1u);

    writeAsset("shader/glow.frag", "void main() { /* f2 */ }");
    engine::LogCapture log;
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
        engine::EVENT_RENDERER_RECREATED);
    // `init` runs in the set-up of each test; if it registered another listener each time, the
    // reload could be logged more than once.
    EXPECT_EQ(log.count("ShaderManager::reloadPrograms"), 1u);
    EXPECT_TRUE(program->isUsable());
    // The sources are read from the files again into the same object, so pointers handed out
    // earlier stay valid and see the new text.
    EXPECT_EQ(program->getFragmentShaderSource(), "void main() { /* f2 */ }");
    EXPECT_EQ(program->getFragmentShaderFile(), "shader/glow.frag");

    shaders->deleteProgram("glow");
    EXPECT_EQ(shaders->getProgramCount(), 0u);
}

TEST_F(ShaderTest, UnreadableOrOverlongNamesGiveNoProgram) {
    auto* shaders = ShaderManager::getInstance();
    engine::LogCapture log;
    EXPECT_EQ(shaders->getOrCreateProgram("absent"), nullptr);
    // An empty vertex file counts as unreadable, even though the fragment file has content.
    writeAsset("shader/empty.vert", "");
    writeAsset("shader/empty.frag", "x");
    EXPECT_EQ(shaders->getOrCreateProgram("empty"), nullptr);
    const std::string longName(88, 'n');  // "shader/" + 88 + ".vert" does not fit 100 bytes
    writeAsset("shader/" + longName + ".vert", "x");
    writeAsset("shader/" + longName + ".frag", "x");
    EXPECT_EQ(shaders->getOrCreateProgram(longName.c_str()), nullptr);
    EXPECT_TRUE(log.contains("shader name too long"));
    // With 87 letters the longer path has 7 + 87 + 5 = 99 characters, and the terminating zero
    // fills the 100 bytes.
    const std::string fits(87, 'n');
    writeAsset("shader/" + fits + ".vert", "x");
    writeAsset("shader/" + fits + ".frag", "x");
    EXPECT_NE(shaders->getOrCreateProgram(fits.c_str()), nullptr);
    // TearDown removes just "glow", so this program has to be deleted here. The count of zero
    // afterwards also shows that the failed names left no entries.
    shaders->deleteProgram(fits.c_str());
    EXPECT_EQ(shaders->getProgramCount(), 0u);
    EXPECT_EQ(shaders->getOrCreateProgram(nullptr), nullptr);
}

class AnimationTest : public testsupport::ScreenTest {
protected:
    // Writes the atlas files afresh for each test but does not load them; that is left to the
    // helper under test. Frame names are the animation's name, a slash and a two-digit number from
    // 01.
    void SetUp() override {
        ScreenTest::SetUp();
        png("anim/hero/texture.png", 64, 32);
        atlas("anim/hero/texture.plist", "texture.png",
                   {{"hero_walk/01.png", 0, 0, 16, 16, false},
                    {"hero_walk/02.png", 16, 0, 16, 16, false},
                    {"hero_walk/03.png", 32, 0, 16, 16, true}});
    }
    // Overwrites the same path each time, which lets a test change the config between two loads.
    void config(const std::string& text) { writeAsset("anim/hero/config.anim", text); }
};

TEST_F(AnimationTest, FramesComeFromTheAtlasByNameAndNumber) {
    config("name=hero_walk\r\nframes=4\r\ndelay=0.125\r\n");
    engine::LogCapture log;
    // Given the config's path, it also puts the frames of the atlas beside it into the frame
    // cache, with the texture stored in 16-bit RGBA4444.
    ASSERT_TRUE(AnimationHelper::preloadAnimation("anim/hero/config.anim"));
    engine::SpriteFrame* first =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_walk/01.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTexture()->getPixelFormat(), engine::Texture2D::PixelFormat::RGBA4444);

    engine::Animation* a = AnimationHelper::loadAnimation("anim/hero/config.anim");
    ASSERT_NE(a, nullptr);
    // A missing frame is logged and left out, so the list can be shorter than the config's count
    // and holds no null in its place.
    ASSERT_EQ(a->getFrames().size(), 3u);  // the fourth is not in the atlas
    EXPECT_EQ(a->getFrames()[0]->getSpriteFrame(), first);
    EXPECT_FLOAT_EQ(a->getDelayPerUnit(), 0.125f);
    EXPECT_TRUE(log.contains("frame:hero_walk/04.png missing"));

    // Cached under the path as given: the file is not read again.
    config("name=other\r\nframes=1\r\ndelay=1\r\n");
    EXPECT_EQ(AnimationHelper::loadAnimation("anim/hero/config.anim"), a);

    // The plist path is enough to drop the animation cached under the config path as well as the
    // atlas frames.
    EXPECT_TRUE(AnimationHelper::unloadAnimation("anim/hero/texture.plist"));
    EXPECT_TRUE(log.contains("AnimationHelper::unloadAnimation anim/hero/texture.plist"));
    EXPECT_EQ(engine::AnimationCache::getInstance()->getAnimation("anim/hero/config.anim"), nullptr);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_walk/01.png"), nullptr);
}

TEST_F(AnimationTest, TheTwoPathFormLoadsTheAtlasFirst) {
    config("name=hero_walk\r\nframes=2\r\ndelay=0.1\r\n");
    engine::Animation* a = AnimationHelper::loadAnimation("anim/hero/texture.plist", "anim/hero/config.anim");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getFrames().size(), 2u);
    // It works from the other path too: naming the config also unloads the atlas.
    AnimationHelper::unloadAnimation("anim/hero/config.anim");
    EXPECT_EQ(engine::AnimationCache::getInstance()->getAnimation("anim/hero/config.anim"), nullptr);
    EXPECT_FALSE(
        engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("anim/hero/texture.plist"));
}

TEST_F(AnimationTest, BadConfigsAreRefused) {
    engine::LogCapture log;
    EXPECT_EQ(AnimationHelper::loadAnimation("anim/none/config.anim"), nullptr);
    EXPECT_TRUE(log.contains("animation anim/none/config.anim: not found"));
    // One below zero, one above ten thousand, and the largest 32-bit int, where adding one would
    // overflow. The log repeats the refused number.
    for (const char* count : {"-1", "10001", "2147483647"}) {
        config(std::string("name=hero_walk\r\nframes=") + count + "\r\ndelay=0.1\r\n");
        EXPECT_EQ(AnimationHelper::loadAnimation("anim/hero/config.anim"), nullptr) << count;
        EXPECT_TRUE(
            log.contains(std::string("animation anim/hero/config.anim: frame count ") + count + " refused"));
    }
    config("name=hero_walk\r\nframes=0\r\n");
    // Zero frames is a valid config and gives an empty animation, not null. It loads from a path
    // refused three times before, so a refusal is not remembered.
    engine::Animation* empty = AnimationHelper::loadAnimation("anim/hero/config.anim");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getFrames().empty());
}
