/*
 * Builds frame animations out of sprite frames and keeps them by name. An Animation retains its
 * AnimationFrames, which in turn retain their SpriteFrames, so releasing the animation lets go of
 * the whole chain. AnimationCache adds one reference per name and hands out plain pointers, which
 * a caller must retain to keep past a removal.
 */
#include "engine/assets/Animation.h"

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"

namespace engine {

AnimationFrame* AnimationFrame::create(SpriteFrame* frame, float delayUnits) {
    if (!frame) return nullptr;
    auto* f = new AnimationFrame;
    f->_frame = frame;
    frame->retain();
    f->_delayUnits = delayUnits;
    return autoreleased(f);
}

AnimationFrame::~AnimationFrame() {
    if (_frame) _frame->release();
}

Animation* Animation::create() {
    return autoreleased(new Animation);
}

// Null entries are skipped. Four frames at a delay of 0.1 per unit give 4 total units and a
// duration of 0.4.
Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* a = create();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->_delayPerUnit = delayPerUnit;
    a->_loops = loops;
    return a;
}

Animation::~Animation() {
    for (AnimationFrame* f : _frames) f->release();
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    AnimationFrame* f = AnimationFrame::create(frame, 1.f);
    if (!f) return;
    // The frame comes back autoreleased, so the list needs a reference of its own, which the
    // destructor gives up.
    f->retain();
    _frames.push_back(f);
}

bool Animation::addSpriteFrameWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) return false;
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize())));
    return true;
}

// The sum is in units, not time; getDuration() multiplies it by the delay per unit.
float Animation::getTotalDelayUnits() const {
    float total = 0;
    for (const AnimationFrame* f : _frames) total += f->getDelayUnits();
    return total;
}

AnimationCache* AnimationCache::getInstance() {
    static AnimationCache* instance = new AnimationCache;
    return instance;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) return;
    // Retaining before the old entry is released keeps the animation alive when it is stored again
    // under the name it already has.
    animation->retain();
    auto& slot = _animations[name];
    if (slot) slot->release();
    slot = animation;
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimation(const std::string& name) {
    auto it = _animations.find(name);
    if (it == _animations.end()) return;
    it->second->release();
    _animations.erase(it);
}

void AnimationCache::removeAllAnimations() {
    for (auto& e : _animations) e.second->release();
    _animations.clear();
}

}  // namespace engine
