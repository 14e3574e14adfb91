/*
 * Checks how a CustomBackground covers its content size with copies of one image, named either as
 * a file (LOCAL) or as an atlas frame (PLIST). The fixture prepares a panel outside the scene;
 * each test then adds it to the scene, where its tiles are built, and reads them back as the
 * children of the background renderer. The atlas test also looks at the texture coordinates of
 * single CustomSprite tiles, and the last test covers the spacings of a cloned CustomGridView.
 */
#include "ui/CustomBackground.h"

#include <gtest/gtest.h>

#include "../support/UiTest.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/nodes/SpriteBatchNode.h"

class BackgroundTest : public testsupport::ScreenTest {
protected:
    // Sets the size first and leaves the panel out of the scene, so the caller decides when the
    // tiles are built. An empty image name skips setBackGroundImage, which gives a panel without a
    // renderer.
    CustomBackground* panel(float w, float h, const std::string& image, engine::Widget::TextureResType type) {
        CustomBackground* bg = CustomBackground::create();
        bg->setContentSize({w, h});
        if (!image.empty()) bg->setBackGroundImage(image, type);
        return bg;
    }
    // Gives an empty list when there is no renderer, so a test can count tiles without a null
    // check. The pointers belong to the current renderer, so call this again after the panel has
    // re-entered the scene.
    static std::vector<engine::Node*> tiles(CustomBackground* bg) {
        engine::Node* renderer = bg->getBackGroundImageRenderer();
        return renderer ? renderer->getChildren() : std::vector<engine::Node*>{};
    }
};

TEST_F(BackgroundTest, AnImageFileIsTiledFromTheLowerLeftCorner) {
    png("bg/grass.png", 128, 128);
    // The position of the last tile is its lower-left corner, so 4 columns and 3 rows of 128 end
    // at (3 * 128, 2 * 128) = (384, 256).
    struct Case {
        float w, h;
        size_t tiles;
        engine::Vec2 last;
    } cases[] = {
        {500, 300, 12, {384, 256}},  // 4 by 3, the last ones reaching to 512 and 384
        {512, 384, 12, {384, 256}},  // an exact multiple: no partial tiles
        {100, 100, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        CustomBackground* bg = panel(c.w, c.h, "bg/grass.png", engine::Widget::TextureResType::LOCAL);
        scene->addChild(bg);
        auto t = tiles(bg);
        ASSERT_EQ(t.size(), c.tiles) << c.w;
        EXPECT_NE(dynamic_cast<engine::SpriteBatchNode*>(bg->getBackGroundImageRenderer()), nullptr);
        EXPECT_EQ(t.front()->getPosition(), engine::Vec2(0, 0));
        EXPECT_EQ(t.front()->getAnchorPoint(), engine::Vec2(0, 0));
        EXPECT_EQ(t.back()->getPosition(), c.last);
        EXPECT_NE(dynamic_cast<CustomSprite*>(t.back()), nullptr);
        // Entering again rebuilds the tiles in place of the old renderer.
        bg->retain();
        // The reference taken just before keeps the panel alive while it has no parent; it is
        // given back once the scene holds the panel again.
        bg->removeFromParent();
        scene->addChild(bg);
        bg->release();
        EXPECT_EQ(tiles(bg).size(), c.tiles);
        // A count of one shows that the old renderer was removed and not left beneath the new one.
        EXPECT_EQ(bg->getProtectedChildren().size(), 1u);
    }
}

TEST_F(BackgroundTest, AtlasFramesTileAtTheirUntrimmedSizeWithHalfTexelInsets) {
    png("bg/sheet.png", 256, 128);
    // Each entry gives name, x, y, width, height and whether the frame is stored rotated. The
    // rotated 10 by 20 stone therefore takes up 20 by 10 texels of the sheet.
    atlas("bg/sheet.plist", "sheet.png",
               {{"stone.png", 0, 0, 10, 20, true}, {"sand.png", 64, 32, 32, 16, false}});
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bg/sheet.plist"));

    CustomBackground* bg = panel(25, 25, "stone.png", engine::Widget::TextureResType::PLIST);
    scene->addChild(bg);
    auto t = tiles(bg);
    ASSERT_EQ(t.size(), 3u * 2u);  // 10 by 20 tiles over 25 by 25
    auto* sprite = dynamic_cast<CustomSprite*>(t[0]);
    ASSERT_NE(sprite, nullptr);
    const auto& quad = sprite->getQuad();
    // Rotation changes which corner holds which edge, so the smallest and largest values are
    // compared instead of fixed corners. The 20 texels across lose half a texel at either side:
    // from 0.5/256 = 1/512 to 19.5/256 = 39/512.
    float us[] = {quad.tl.texCoords.u, quad.bl.texCoords.u, quad.tr.texCoords.u, quad.br.texCoords.u};
    EXPECT_FLOAT_EQ(*std::min_element(std::begin(us), std::end(us)), 1.f / 512);
    EXPECT_FLOAT_EQ(*std::max_element(std::begin(us), std::end(us)), 1.f / 512 + 38.f / 512);
    float vs[] = {quad.tl.texCoords.v, quad.bl.texCoords.v, quad.tr.texCoords.v, quad.br.texCoords.v};
    EXPECT_FLOAT_EQ(*std::min_element(std::begin(vs), std::end(vs)), 1.f / 256);
    EXPECT_FLOAT_EQ(*std::max_element(std::begin(vs), std::end(vs)), 1.f / 256 + 18.f / 256);

    // An unrotated frame keeps the plain edges, flips swap them.
    CustomSprite* sand =
        CustomSprite::create(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("sand.png"));
    ASSERT_NE(sand, nullptr);
    EXPECT_FLOAT_EQ(sand->getQuad().bl.texCoords.u, 64.f / 256);
    EXPECT_FLOAT_EQ(sand->getQuad().tr.texCoords.u, 96.f / 256);
    EXPECT_FLOAT_EQ(sand->getQuad().tr.texCoords.v, 32.f / 128);
    sand->setFlippedX(true);
    // After the flip the bottom-left corner reads the frame's right edge, 64 + 32 = 96.
    EXPECT_FLOAT_EQ(sand->getQuad().bl.texCoords.u, 96.f / 256);
    EXPECT_EQ(CustomSprite::create(nullptr), nullptr);
}

TEST_F(BackgroundTest, NoImageOrAMissingFrameBuildsNoTiles) {
    engine::LogCapture log;
    CustomBackground* plain = panel(300, 300, "", engine::Widget::TextureResType::LOCAL);
    scene->addChild(plain);
    EXPECT_EQ(plain->getBackGroundImageRenderer(), nullptr);

    CustomBackground* missing = CustomBackground::create();
    missing->setContentSize({300, 300});
    missing->setBackGroundImage("nowhere.png", engine::Widget::TextureResType::PLIST);
    scene->addChild(missing);
    EXPECT_TRUE(tiles(missing).empty());
    EXPECT_TRUE(log.contains("CustomBackground: no frame nowhere.png"));

    plain->removeFromParent();
    // The scene has let go of the panel; a frame is run before the log is read, so that a
    // reference still held by the pool is dropped too.
    frame();
    EXPECT_TRUE(log.contains("CustomBackground release "));
}

TEST_F(BackgroundTest, GridViewKeepsItsSpacings) {
    CustomGridView* grid = CustomGridView::create();
    // The two spacings differ, so a clone that mixed them up would fail.
    grid->setHSpace(12);
    grid->setVSpace(8);
    scene->addChild(grid);
    auto* copy = dynamic_cast<CustomGridView*>(grid->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getHSpace(), 12);
    EXPECT_EQ(copy->getVSpace(), 8);
}
