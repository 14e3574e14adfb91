/*
 * Fills a panel with repeated copies of one image, and builds and clones a second panel type that
 * carries spacings. Setting the image records its name and kind; entering the scene then runs
 * initBackground, which lays a grid of CustomSprite tiles under one renderer node and hands that
 * node to the Layout as its background. The grid is worked out from the content size at that
 * moment, so a panel resized later keeps its number of tiles until initBackground runs again.
 */
#include "ui/CustomBackground.h"

#include <cmath>

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/SpriteBatchNode.h"

namespace {

// The engine draws one pixel per point.
constexpr float kContentScaleFactor = 1.f;
constexpr size_t kBatchCapacity = 29;

}  // namespace

CustomSprite* CustomSprite::create(engine::SpriteFrame* frame) {
    if (!frame) return nullptr;
    return engine::initialized(new CustomSprite, &CustomSprite::initWithSpriteFrame, frame);
}

// A rotated frame lies on its side in the texture, so its height runs along the texture's x axis
// and its width along y. With x = 10, height = 8 and W = 100, left is 21/200 = 0.105 and right is
// 0.105 + 14/200 = 0.175: texels 10.5 to 17.5 instead of 10 to 18. An upright frame uses its full
// edges.
void CustomSprite::setTextureCoords(const engine::Rect& rect) {
    const float x = rect.origin.x * kContentScaleFactor;
    const float y = rect.origin.y * kContentScaleFactor;
    const float width = rect.size.width * kContentScaleFactor;
    const float height = rect.size.height * kContentScaleFactor;
    engine::Texture2D* texture = getCoordsTexture();
    // The sizes are divisors below; without a usable texture the coordinates stay as they were.
    if (!texture || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0) return;
    const auto W = static_cast<float>(texture->getPixelsWide());
    const auto H = static_cast<float>(texture->getPixelsHigh());
    float left, right, top, bottom;
    if (_rectRotated) {
        left = (2 * x + 1) / (2 * W);
        right = left + (2 * height - 2) / (2 * W);
        top = (2 * y + 1) / (2 * H);
        bottom = top + (2 * width - 2) / (2 * H);
    } else {
        left = x / W;
        right = (x + width) / W;
        top = y / H;
        bottom = (y + height) / H;
    }
    setTextureCoordsFromEdges(left, right, top, bottom);
}

CustomBackground* CustomBackground::create() {
    return engine::initialized(new CustomBackground);
}

CustomBackground::~CustomBackground() {
    engine::log("CustomBackground release ");
}

std::string CustomBackground::getDescription() const {
    return "<CustomBackground | name = " + _name + ">";
}

engine::Widget* CustomBackground::createCloneInstance() {
    return CustomBackground::create();
}

void CustomBackground::setBackGroundImage(const std::string& fileName, TextureResType type) {
    Layout::setBackGroundImage(fileName, type);
    // An empty name goes to the base class but does not replace the name and type stored here. On
    // a panel already on stage, a new name shows as tiles only after initBackground or the next
    // onEnter.
    if (fileName.empty()) return;
    _backGroundImageFileName = fileName;
    _bgImageTexType = type;
}

void CustomBackground::onEnter() {
    Layout::onEnter();
    initBackground();
}

void CustomBackground::initBackground() {
    const std::string name = _backGroundImageFileName;
    if (name.empty()) return;
    // Cleared before anything is loaded, so each early return below leaves the panel without a
    // renderer instead of with outdated tiles.
    setBackGroundImageRenderer(nullptr);

    engine::Node* renderer = nullptr;
    engine::SpriteFrame* tile = nullptr;
    engine::Size tileSize;
    if (_bgImageTexType == TextureResType::LOCAL) {
        engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(name);
        if (!texture) {
            engine::log("CustomBackground: no image %s", name.c_str());
            return;
        }
        // All tiles of a file image share this one texture, which a batch node requires of its
        // children.
        renderer = engine::SpriteBatchNode::createWithTexture(texture, kBatchCapacity);
        tileSize = texture->getContentSize();
        tile = engine::SpriteFrame::createWithTexture(texture, engine::Rect(engine::Vec2(0, 0), tileSize));
    } else {
        tile = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (!tile) {
            engine::log("CustomBackground: no frame %s", name.c_str());
            return;
        }
        renderer = engine::Layer::create();
        tileSize = tile->getOriginalSize();
    }
    // Both sizes are divisors in the tile counts below.
    if (tileSize.width <= 0 || tileSize.height <= 0) return;

    // Rounding up leaves no gap at the right and top edges. A 250 x 100 panel with 64 x 64 tiles
    // gets 4 columns and 2 rows, which cover 256 x 128. A panel without area gets a renderer with
    // no tiles.
    const int columns = static_cast<int>(std::ceil(getContentSize().width / tileSize.width));
    const int rows = static_cast<int>(std::ceil(getContentSize().height / tileSize.height));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            CustomSprite* sprite = CustomSprite::create(tile);
            if (!sprite) continue;
            // With the anchor in the corner, tile (j, i) starts exactly at j widths and i heights,
            // without half-tile offsets.
            sprite->setAnchorPoint(engine::Vec2(0, 0));
            sprite->setPosition(static_cast<float>(j) * tileSize.width,
                                static_cast<float>(i) * tileSize.height);
            renderer->addChild(sprite);
        }
    }
    renderer->setPosition(0, 0);
    renderer->setAnchorPoint(engine::Vec2(0, 0));
    setBackGroundImageRenderer(renderer);
}

CustomGridView* CustomGridView::create() {
    return engine::initialized(new CustomGridView);
}

std::string CustomGridView::getDescription() const {
    return "<CustomGridView | name = " + _name + ">";
}

engine::Widget* CustomGridView::createCloneInstance() {
    return CustomGridView::create();
}

void CustomGridView::copySpecialProperties(engine::Widget* model) {
    Layout::copySpecialProperties(model);
    // A model of another class hands over only what Layout copies; the spacings then keep their
    // own values.
    if (auto* grid = dynamic_cast<CustomGridView*>(model)) {
        _vSpace = grid->_vSpace;
        _hSpace = grid->_hSpace;
    }
}

void CustomGridView::onEnter() {
    Layout::onEnter();
    initGridView(5, 5);
}
