/*
 * Implements two buttons that differ from the engine's in how they receive touches. CustomButton
 * narrows the hit test to a polygon, while FixedPriorityButton replaces the listener registration
 * so that the dispatcher calls it by number. Both are cloned in two steps: createCloneInstance
 * makes an empty button of the same class, then copySpecialProperties brings over the polygon or
 * the priority.
 */
#include "ui/CustomButton.h"

#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListener.h"

namespace {

engine::Widget::TextureResType textureType(int texType) {
    // Any value other than 1 means image files.
    return texType == 1 ? engine::Widget::TextureResType::PLIST : engine::Widget::TextureResType::LOCAL;
}

}  // namespace

CustomButton* CustomButton::createCustomButton(const std::string& normal, const std::string& pressed,
                                               const std::string& disabled, int texType) {
    return engine::initialized(new CustomButton, normal, pressed, disabled, textureType(texType));
}

std::string CustomButton::getDescription() const {
    return "<CustomButton | name = " + _name + ">";
}

bool CustomButton::hitTest(const engine::Vec2& worldPoint) {
    const engine::Vec2 p = convertToNodeSpace(worldPoint);
    // The rectangle is tested first, so polygon points outside it never widen the touch area.
    if (!engine::Rect(engine::Vec2(0, 0), _contentSize).containsPoint(p)) return false;
    if (_clickRect.empty()) return true;
    // Node space has y growing upwards and the polygon has it growing downwards: in a button 100
    // high, a touch at y = 30 is tested at 70.
    return validateRoom(_clickRect, engine::Vec2(p.x, _contentSize.height - p.y));
}

bool CustomButton::validateRoom(const std::vector<engine::Vec2>& points, const engine::Vec2& q) {
    bool inside = false;
    if (points.empty()) return inside;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const engine::Vec2& a = points[i];
        const engine::Vec2& b = points[j];
        // An edge counts when its ends lie on different sides of q.y and it crosses that height to
        // the right of q. The first test also skips horizontal edges, so b.y - a.y is never 0 in
        // the division. For the square (0,0) (10,0) (10,10) (0,10), the point (5,5) has one
        // crossing, at x = 10, and is inside; (15,5) has none and is outside.
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

engine::Widget* CustomButton::createCloneInstance() {
    return createCustomButton("", "", "", 0);
}

void CustomButton::copySpecialProperties(engine::Widget* model) {
    Button::copySpecialProperties(model);
    if (auto* button = dynamic_cast<CustomButton*>(model)) _clickRect = button->_clickRect;
}

FixedPriorityButton* FixedPriorityButton::createCustomButton(const std::string& normal,
                                                             const std::string& pressed,
                                                             const std::string& disabled, int texType) {
    return engine::initialized(new FixedPriorityButton, normal, pressed, disabled, textureType(texType));
}

std::string FixedPriorityButton::getDescription() const {
    return "<FixedPriorityButton | name = " + _name + ">";
}

void FixedPriorityButton::setFixedPriority(int priority) {
    const bool enabled = _touchEnabled;
    _fixedPriority = priority;
    // Clearing the flag by hand makes setTouchEnabled(true) a change from off to on, so that the
    // listener is registered again under the new priority.
    _touchEnabled = false;
    setTouchEnabled(enabled);
}

void FixedPriorityButton::registerTouchListener() {
    if (_fixedPriority == 0) {
        Button::registerTouchListener();
        return;
    }
    // Dropping comes before the enabled check, so switching touch off removes the listener and
    // registering twice never leaves two.
    dropTouchListener();
    if (!_touchEnabled) return;
    _touchListener = engine::EventListenerTouchOneByOne::create();
    _touchListener->retain();
    _touchListener->setSwallowTouches(true);
    // The callbacks hold a bare this, so the listener has to leave the dispatcher before the
    // button is destroyed.
    _touchListener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    _touchListener->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
    _touchListener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    _touchListener->onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher()->addEventListenerWithFixedPriority(_touchListener, _fixedPriority);
}

// A fixed-priority listener hears touches wherever its node is; a button that is not on the running
// scene (a panel taken off, never shown) takes none.
bool FixedPriorityButton::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    if (!isRunning()) return false;
    // isVisible tells only a node's own flag, so a hidden ancestor has to be looked for up to the
    // root.
    for (engine::Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return Button::onTouchBegan(touch, event);
}

engine::Widget* FixedPriorityButton::createCloneInstance() {
    return createCustomButton("", "", "", 0);
}

void FixedPriorityButton::copySpecialProperties(engine::Widget* model) {
    Button::copySpecialProperties(model);
    // Goes through the setter, not the field, so a clone that already listens is registered again
    // with the copied priority.
    if (auto* button = dynamic_cast<FixedPriorityButton*>(model)) setFixedPriority(button->_fixedPriority);
}
