/*
 * Finds widgets in a node tree and turns image references into sprite frames. The three searches
 * differ only in the test they hand to seek, while loadSprite builds on spriteFrameFor and adds
 * the clearing of the sprite.
 */
#include "engine/ui/UIHelper.h"

#include <functional>

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/nodes/Sprite.h"

namespace engine {

namespace {

Widget* seek(Node* node, const std::function<bool(Widget*)>& match) {
    if (!node) return nullptr;
    // Plain nodes never match, but their children are still searched, so a widget below a
    // non-widget node is found.
    if (auto* w = dynamic_cast<Widget*>(node); w && match(w)) return w;
    for (Node* child : node->getChildren())
        if (Widget* found = seek(child, match)) return found;
    return nullptr;
}

}  // namespace

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return seek(root, [&](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
    return seek(root, [&](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int actionTag) {
    return seek(root, [&](Widget* w) { return w->getActionTag() == actionTag; });
}

SpriteFrame* Helper::spriteFrameFor(const std::string& file, Widget::TextureResType type) {
    if (file.empty()) return nullptr;
    if (type == Widget::TextureResType::PLIST)
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(file);
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) return nullptr;
    // The frame spans the whole texture: a 64 by 32 image gives a rectangle at (0, 0) of 64 by 32.
    return SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Helper::loadSprite(Sprite* renderer, const std::string& file, Widget::TextureResType type) {
    if (!renderer) return false;
    SpriteFrame* frame = spriteFrameFor(file, type);
    if (!frame) {
        renderer->setSpriteFrame(SpriteFrame::createWithTexture(nullptr, Rect::ZERO));
        renderer->setTexture(nullptr);
        // Both cases clear the sprite, but an empty name was a request to do so and counts as
        // success.
        return file.empty();
    }
    renderer->setSpriteFrame(frame);
    return true;
}

size_t Helper::getUTF8Length(const std::string& text) {
    size_t n = 0;
    // Counts the bytes that start a character: "é" is C3 A9, and only C3 is counted.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace engine
