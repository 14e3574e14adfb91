// What the node kinds draw: the director's draw step and each node's draw hook through the real
// rasteriser, checked pixel by pixel on small frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/Files.h"
#include "../support/UiTest.h"
#include "engine/base/GLView.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/software/SoftwareRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace enginetest {
namespace {

using testsupport::readFile;
using testsupport::UiTest;

using namespace engine;

constexpr uint32_t kBlack = 0x000000ff, kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff,
                   kWhite = 0xffffffff;

// A frame of 2 pixels per design unit: design 48x32 on a 96x64 frame.
class RenderNodesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GLView* view = GLView::create("test");
        view->setFrameSize(96, 64);
        view->setDesignResolutionSize(48, 32, ResolutionPolicy::SHOW_ALL);
        Director::getInstance()->setOpenGLView(view);
        std::string error;
        ASSERT_TRUE(renderer.setFrameSize(96, 64, error)) << error;
        Director::getInstance()->setRenderer(&renderer);
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        frame();
    }
    void draw() {
        Director::getInstance()->requestDraw();
        frame();
    }
    // A PNG of one colour per texel row band: `rows` colours from the top, each `band` texels high.
    std::string image(const std::string& rel, int w, const std::vector<uint32_t>& rows, int band = 1) {
        std::vector<uint8_t> px;
        for (uint32_t c : rows)
            for (int k = 0; k < band * w; ++k)
                px.insert(px.end(), {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        std::string error;
        assets.write(rel, "");
        EXPECT_TRUE(engine::writePng(assets.folder() + rel, w, int(rows.size()) * band, px.data(),
                                     size_t(w) * 4, error));
        return rel;
    }
    std::string solid(const std::string& rel, int w, int h, uint32_t c) {
        return image(rel, w, std::vector<uint32_t>(size_t(h), c));
    }
    // Frame pixel for a design point (the pixel whose top-left corner it is, y up in design).
    uint32_t at(float x, float y) const { return renderer.pixelAt(int(x * 2), int(64 - y * 2) - 1); }
    size_t count(uint32_t colour) const {
        size_t n = 0;
        for (int y = 0; y < renderer.height(); ++y)
            for (int x = 0; x < renderer.width(); ++x) n += renderer.pixelAt(x, y) == colour;
        return n;
    }
    // Columns (frame pixels) that hold anything but black.
    std::pair<int, int> inkColumns() const {
        int lo = renderer.width(), hi = -1;
        for (int y = 0; y < renderer.height(); ++y)
            for (int x = 0; x < renderer.width(); ++x)
                if (renderer.pixelAt(x, y) != kBlack) lo = std::min(lo, x), hi = std::max(hi, x);
        return {lo, hi};
    }
    Sprite* sprite(const std::string& file, float x, float y) {
        Sprite* s = Sprite::create(file);
        EXPECT_TRUE(s);
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(x, y);
        return s;
    }

    SoftwareRenderer renderer;
    Scene* scene = nullptr;
};

TEST_F(RenderNodesTest, DrawsOnlyWhenAskedAndMapsDesignUnitsToFramePixels) {
    scene->addChild(sprite(solid("red.png", 4, 4, kRed), 10, 5));
    renderer.clear(Color4B{0, 0, 255, 255});
    frame();
    EXPECT_EQ(Director::getInstance()->getDrawnFrames(), 0u);
    EXPECT_EQ(count(kBlue), 96u * 64u);  // untouched

    draw();
    EXPECT_EQ(Director::getInstance()->getDrawnFrames(), 1u);
    // Design (10..14, 5..9) is frame columns 20..27 and rows 46..53.
    EXPECT_EQ(count(kRed), 8u * 8u);
    EXPECT_EQ(renderer.pixelAt(20, 46), kRed);
    EXPECT_EQ(renderer.pixelAt(27, 53), kRed);
    EXPECT_EQ(renderer.pixelAt(19, 46), kBlack);
    EXPECT_EQ(renderer.pixelAt(20, 54), kBlack);
    frame();  // a request is for one frame
    EXPECT_EQ(Director::getInstance()->getDrawnFrames(), 1u);
}

TEST_F(RenderNodesTest, OrderVisibilityOpacityAndColourFollowTheTree) {
    const std::string white = solid("white.png", 4, 4, kWhite);
    Sprite* top = sprite(solid("red.png", 4, 4, kRed), 0, 0);
    Sprite* under = sprite(solid("green.png", 4, 4, kGreen), 2, 0);
    scene->addChild(top, 1);
    scene->addChild(under, 0);  // added later, but lower in z
    Node* faded = Node::create();
    faded->setOpacity(128);
    faded->setColor(Color3B{255, 0, 255});
    faded->addChild(sprite(white, 20, 20));
    scene->addChild(faded);
    Sprite* hidden = sprite(white, 30, 0);
    hidden->setVisible(false);
    scene->addChild(hidden);
    draw();
    EXPECT_EQ(at(3, 1), kRed);           // the higher z covers the overlap
    EXPECT_EQ(at(5, 1), kGreen);         // the rest of the lower one shows
    EXPECT_EQ(at(21, 21), 0x800080ffu);  // half opacity and the parent's colour reach the child
    EXPECT_EQ(at(31, 1), kBlack);
}

// An additive sprite adds its colour, at its opacity, to what is under it.
TEST_F(RenderNodesTest, AnAdditiveSpriteAddsToWhatIsUnderIt) {
    scene->addChild(sprite(solid("red.png", 4, 4, kRed), 0, 0));
    Sprite* light = sprite(solid("grey.png", 4, 4, 0x404040ffu), 2, 0);
    light->setBlendMode(BlendMode::Additive);
    light->setOpacity(128);
    scene->addChild(light);
    draw();
    EXPECT_EQ(at(3, 1), 0xff2020ffu);  // red plus half of 0x40, saturating
    EXPECT_EQ(at(5, 1), 0x202020ffu);  // over black
}

// A node kind of its own: a rectangle of one colour over its content size, drawn through the hook.
class Marker : public Node {
public:
    static Marker* create(const Color4B& colour) {
        auto* m = new Marker;
        m->_colour = colour;
        return autoreleased(m);
    }
    void draw(Renderer& renderer, const DrawState& state) override {
        const AffineTransform& t = state.transform;
        const Size& size = getContentSize();
        renderer.fillQuad(t.apply(Vec2(0, 0)), t.apply(Vec2(size.width, 0)), t.apply(Vec2(0, size.height)),
                          _colour, _colour, _colour, _colour);
    }

private:
    Color4B _colour;
};

TEST_F(RenderNodesTest, ANodeKindDrawsThroughItsHookUnderItsTransformAndBetweenItsChildren) {
    Node* parent = Node::create();
    parent->setScale(2);
    scene->addChild(parent);
    Marker* marker = Marker::create(Color4B{0, 0, 255, 255});
    marker->setContentSize(Size(4, 2));
    marker->setPosition(10, 10);
    marker->setRotation(90);  // clockwise about its corner: world x 20..24, y 12..20
    parent->addChild(marker);
    Sprite* below = sprite(solid("red.png", 1, 1, kRed), 0, 0);
    Sprite* above = sprite(solid("green.png", 1, 1, kGreen), 0, -1);
    marker->addChild(below, -1);
    marker->addChild(above, 1);
    draw();
    EXPECT_EQ(at(21, 13), kBlue);
    EXPECT_EQ(at(23.5f, 19.5f), kBlue);
    EXPECT_EQ(at(25, 13), kBlack);
    EXPECT_EQ(at(21, 21), kBlack);
    EXPECT_EQ(count(kRed), 0u);         // under the marker's own drawing
    EXPECT_EQ(count(kGreen), 4u * 4u);  // over it: 1 unit, 2 by 2 of the parent's, at 2 pixels a unit
}

// Drawing keeps its own stack too: a marker at the end of a very deep chain is drawn under the
// transform of every node above it.
TEST_F(RenderNodesTest, DeepTreesDrawWithoutNativeRecursion) {
    std::vector<Node*> chain{Node::create()};
    chain[0]->retain();
    for (int i = 1; i < 50000; ++i) {
        chain.push_back(Node::create());
        chain.back()->setPosition(i % 2000 == 0 ? 1.f : 0.f, 0);
        chain[size_t(i) - 1]->addChild(chain.back());
    }
    Marker* marker = Marker::create(Color4B{0, 0, 255, 255});
    marker->setContentSize(Size(2, 2));
    chain.back()->addChild(marker);
    renderer.clear(Color4B{0, 0, 0, 255});
    DrawState root;
    root.transform = AffineTransform{2.f, 0.f, 0.f, -2.f, 0.f, 64.f};
    chain[0]->visitDraw(renderer, root);
    EXPECT_EQ(count(kBlue), 4u * 4u);
    EXPECT_EQ(at(24.5f, 1), kBlue);  // 24 units to the right, one per two thousand nodes
    chain[0]->release();
}

// A tree far deeper than the native stack could take lives in a running scene for a few frames: it
// enters, is visited and drawn, ranks a touch for the button at its end, leaves and is freed from its
// top. Every hundredth node is a panel, so the widgets' own walks are in it too.
TEST_F(RenderNodesTest, DeepTreesLiveInARunningScene) {
    Node* top = Node::create();
    Node* last = top;
    for (int i = 1; i < 50000; ++i) {
        Node* n = i % 100 == 0 ? static_cast<Node*>(Layout::create()) : Node::create();
        n->setPosition(i % 2000 == 0 ? 1.f : 0.f, 0);
        last->addChild(n);
        last = n;
    }
    Marker* marker = Marker::create(Color4B{0, 0, 255, 255});
    marker->setContentSize(Size(2, 2));
    last->addChild(marker);
    Layout* button = Layout::create();
    button->setContentSize(Size(2, 2));
    button->setTouchEnabled(true);
    int began = 0;
    button->addTouchEventListener([&began](Ref*, Widget::TouchEventType t) {
        if (t == Widget::TouchEventType::BEGAN) ++began;
    });
    last->addChild(button);
    scene->addChild(top);
    EXPECT_TRUE(marker->isRunning());
    EXPECT_TRUE(button->isRunning());
    frame();
    frame();
    renderer.clear(Color4B{0, 0, 0, 255});
    draw();
    EXPECT_EQ(count(kBlue), 4u * 4u);
    EXPECT_EQ(at(24.5f, 1), kBlue);  // 24 units to the right, one per two thousand nodes
    touch(EventTouch::EventCode::BEGAN, 25, 1);
    touch(EventTouch::EventCode::ENDED, 25, 1);
    EXPECT_EQ(began, 1);
    top->removeFromParent();  // the scene held the last reference
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    frame();
    draw();
    EXPECT_EQ(count(kBlue), 0u);
}

TEST_F(RenderNodesTest, PanelsDrawColoursAndClipTheirChildren) {
    Layout* solidPanel = Layout::create();
    solidPanel->setContentSize(Size(10, 10));
    solidPanel->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    solidPanel->setBackGroundColor(Color3B{0, 0, 255});
    solidPanel->setBackGroundColorOpacity(255);
    scene->addChild(solidPanel);

    Layout* gradient = Layout::create();
    gradient->setPosition(20, 0);
    gradient->setContentSize(Size(10, 20));
    gradient->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    gradient->setBackGroundColor(Color3B{255, 0, 0}, Color3B{0, 0, 255});  // start at the top
    gradient->setBackGroundColorVector(Vec2(0, -1));
    scene->addChild(gradient);

    Layout* clip = Layout::create();
    clip->setPosition(34, 0);
    clip->setContentSize(Size(6, 6));
    clip->setClippingEnabled(true);
    clip->addChild(sprite(solid("green.png", 10, 10, kGreen), 2, 2));
    scene->addChild(clip);
    draw();

    EXPECT_EQ(at(5, 5), kBlue);
    EXPECT_EQ(at(11, 5), kBlack);
    const uint32_t high = at(25, 19), low = at(25, 0);
    EXPECT_GT(high >> 24, 200u);         // red near the top
    EXPECT_GT((low >> 8) & 0xff, 200u);  // blue near the bottom
    EXPECT_EQ(at(39, 5), kGreen);        // inside the panel
    EXPECT_EQ(at(41, 5), kBlack);        // outside it, though the sprite reaches there
    EXPECT_EQ(at(37, 7), kBlack);
}

TEST_F(RenderNodesTest, ButtonsShowTheirStateAndBarsTheirPercent) {
    Button* button =
        Button::create(solid("n.png", 4, 4, kRed), solid("p.png", 4, 4, kGreen), solid("d.png", 4, 4, kBlue));
    ASSERT_TRUE(button);
    button->setPosition(4, 4);
    scene->addChild(button);
    LoadingBar* bar = LoadingBar::create(solid("bar.png", 20, 2, kWhite), 25);
    bar->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    bar->setPosition(20, 20);
    scene->addChild(bar);
    draw();
    EXPECT_EQ(at(4, 4), kRed);
    EXPECT_EQ(count(kWhite), 10u * 4u);  // a quarter of 20 units, 2 high, at 2 pixels a unit
    EXPECT_EQ(at(20, 20), kWhite);
    EXPECT_EQ(at(25.5f, 20), kBlack);

    button->setHighlighted(true);
    bar->setPercent(100);
    draw();
    EXPECT_EQ(at(4, 4), kGreen);
    EXPECT_EQ(count(kWhite), 40u * 4u);
    button->setEnabled(false);
    draw();
    EXPECT_EQ(at(4, 4), kBlue);
}

TEST_F(RenderNodesTest, AtlasFramesDrawUprightWhetherStoredTurnedOrNotAndFlip) {
    // The same 4x2 frame (left half red, right half blue): plainly at the top of the sheet, and
    // turned a quarter clockwise below it (2 wide, 4 high: red on top).
    std::vector<uint8_t> px(8 * 8 * 4, 0);
    auto put = [&](int x, int y, uint32_t c) {
        uint8_t* p = &px[(size_t(y) * 8 + x) * 4];
        p[0] = uint8_t(c >> 24), p[1] = uint8_t(c >> 16), p[2] = uint8_t(c >> 8), p[3] = uint8_t(c);
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) put(x, y, x < 2 ? kRed : kBlue);
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 2; ++x) put(x, y, y < 6 ? kRed : kBlue);
    std::string error;
    assets.write("sheet.png", "");
    ASSERT_TRUE(engine::writePng(assets.folder() + "sheet.png", 8, 8, px.data(), 32, error));
    atlas("sheet.plist", "sheet.png", {{"plain", 0, 0, 4, 2, false}, {"turned", 0, 4, 4, 2, true}});
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");

    Sprite* plain = Sprite::createWithSpriteFrameName("plain");
    Sprite* turned = Sprite::createWithSpriteFrameName("turned");
    Sprite* flipped = Sprite::createWithSpriteFrameName("turned");
    ASSERT_TRUE(plain && turned && flipped);
    flipped->setFlippedX(true);
    int y = 2;
    for (Sprite* s : {plain, turned, flipped}) {
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(2, float(y));
        y += 6;
        scene->addChild(s);
    }
    draw();
    for (float row : {2.f, 8.f}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(at(2, row), kRed);
        EXPECT_EQ(at(5.5f, row + 1.5f), kBlue);
        EXPECT_EQ(at(6, row), kBlack);
    }
    EXPECT_EQ(at(2, 14), kBlue);
    EXPECT_EQ(at(5.5f, 15.5f), kRed);
}

TEST_F(RenderNodesTest, TexturesAreQuantisedToTheirFormatAndBadOnesDrawNothingOnce) {
    Configuration::getInstance()->setValue("texture.pixel_format_for_png", "rgba4444");
    scene->addChild(sprite(solid("odd.png", 2, 2, 0x127fe8ffu), 0, 0));
    // A good header over broken pixel data: it loads, but cannot be decoded.
    const std::string good = solid("broken.png", 8, 8, kRed);
    std::string bytes = readFile(assets.folder() + good);
    bytes.resize(bytes.size() - 20);
    assets.write(good, bytes);
    scene->addChild(sprite(good, 10, 10));
    scene->addChild(sprite(good, 20, 10));
    LogCapture log;
    draw();
    draw();
    EXPECT_EQ(at(0, 0), 0x1177eeffu);
    EXPECT_EQ(count(kRed), 0u);
    EXPECT_EQ(log.count("render: cannot decode " + assets.folder() + good), 1u);
}

TEST_F(RenderNodesTest, TextDrawsItsGlyphsInItsColourWhereTheLayoutPutsIt) {
    Text* left = Text::create("Hello", "", 8);
    left->setTextColor(Color4B{0, 255, 0, 255});
    left->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    left->setPosition(2, 2);
    scene->addChild(left);
    draw();
    const auto [lo, hi] = inkColumns();
    // The ink lies within the measured text, and fills most of it.
    const Size size = left->getContentSize();
    EXPECT_GE(lo, 4 - 1);
    EXPECT_LE(hi, int((2 + size.width) * 2) + 1);
    EXPECT_GT(hi - lo, int(size.width * 2 * 0.8f));
    EXPECT_GT(count(kGreen), 10u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const uint32_t p = renderer.pixelAt(x, y);
            ASSERT_TRUE(p == kBlack || ((p >> 24) == 0 && ((p >> 8) & 0xff) == 0)) << std::hex << p;
        }

    // Centred in a wider area: the same ink moves right by half the room.
    left->setTextAreaSize(Size(40, 10));
    left->setTextHorizontalAlignment(TextHAlignment::CENTER);
    draw();
    const auto [clo, chi] = inkColumns();
    const int shift = int((40 - size.width) / 2 * 2);
    EXPECT_NEAR(clo - lo, shift, 2);
    EXPECT_NEAR(chi - hi, shift, 2);
}

TEST_F(RenderNodesTest, RichTextRunsKeepTheirColours) {
    RichText* rich = RichText::create();
    rich->pushBackElement(RichElementText::create(1, Color3B{255, 0, 0}, 255, "Red", "", 8));
    rich->pushBackElement(RichElementText::create(2, Color3B{0, 0, 255}, 255, "Blue", "", 8));
    rich->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    rich->setPosition(1, 10);
    scene->addChild(rich);
    draw();
    int lastRed = -1, firstBlue = 1000;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const uint32_t p = renderer.pixelAt(x, y);
            if (p == kRed) lastRed = std::max(lastRed, x);
            if (p == kBlue) firstBlue = std::min(firstBlue, x);
        }
    ASSERT_GE(lastRed, 0);
    ASSERT_LT(firstBlue, 1000);
    EXPECT_LT(lastRed, firstBlue);
}

}  // namespace
}  // namespace enginetest
