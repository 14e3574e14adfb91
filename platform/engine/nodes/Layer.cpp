/*
 * Builds a window-sized node whose position places its origin, while its anchor stays in the
 * middle, so scaling and rotation turn about the centre.
 */
#include "engine/nodes/Layer.h"

#include "engine/base/Director.h"

namespace engine {

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    _anchorPoint = Vec2::ANCHOR_MIDDLE;
}

Layer* Layer::create() {
    return initialized(new Layer);
}

bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    return "<Layer | tag = " + std::to_string(_tag) + ">";
}

}  // namespace engine
