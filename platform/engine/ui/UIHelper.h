#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {

class Sprite;
class SpriteFrame;

struct Helper {
    // Depth-first, the root first, children in draw order; null when none matches.
    static Widget* seekWidgetByName(Widget* root, const std::string& name);
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekActionWidgetByActionTag(Widget* root, int actionTag);

    // The frame an image reference stands for: a whole image file, or a frame of a loaded atlas. Null
    // when it cannot be found.
    static SpriteFrame* spriteFrameFor(const std::string& file, Widget::TextureResType type);
    // Shows `file` on `renderer` (an empty name clears it). False when the image cannot be found; the
    // renderer is then cleared too.
    static bool loadSprite(Sprite* renderer, const std::string& file, Widget::TextureResType type);
    // Number of UTF-8 characters.
    static size_t getUTF8Length(const std::string& text);
};

}  // namespace engine
