/*
 * Shows part of a larger inner container by moving that container behind a clipping view. The
 * container's position is at most 0 on both axes: y = 0 shows the bottom end, and the top end is
 * the view's height minus the container's. Drags, jumps and timed scrolls all end in
 * setInnerContainerPosition, whose clamping keeps the view covered. Drags go through scrollBy,
 * which respects the direction and tells the listener; jumps and timed scrolls do neither. A
 * touch, a jump or a new timed scroll first stops the one under way.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>

#include "engine/base/Touch.h"

namespace engine {

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create() {
    return initialized(new ScrollView);
}

bool ScrollView::init() {
    if (!Layout::init()) return false;
    // addChild, removeChild and onSizeChanged allow for a null container and so can run before
    // this point; the scrolling methods need it set.
    _innerContainer = Layout::create();
    _innerContainer->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    Layout::addChild(_innerContainer, 1, _innerContainer->getName());
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

std::string ScrollView::getDescription() const {
    return "<ScrollView | name = " + _name + ">";
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    // The container itself, or anything added before it exists, becomes a direct child of the
    // view.
    if (!_innerContainer || child == _innerContainer)
        Layout::addChild(child, localZOrder, name);
    else
        _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    // The parent check sends only real children of the container there; everything else is left to
    // Layout.
    if (child && _innerContainer && child != _innerContainer && child->getParent() == _innerContainer)
        _innerContainer->removeChild(child, cleanup);
    else
        Layout::removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    // Empties the container but keeps it in place, since sizes, positions and scrolling all depend
    // on it.
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

const std::vector<Node*>& ScrollView::getInnerChildren() const {
    return _innerContainer->getChildren();
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size inner(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height));
    // A copy, not a reference, because the next line changes the size it is compared with.
    const Size old = _innerContainer->getContentSize();
    _innerContainer->setContentSize(inner);
    // Keep the top edge where it was, as the content grows downwards.
    Vec2 p = _innerContainer->getPosition();
    // With a view 100 high and a container of 300 at y = -200, the top is showing. Growing to 400
    // moves y to -300, which is the top again. The new size must be set first, as the clamping
    // uses it.
    p.y -= inner.height - old.height;
    setInnerContainerPosition(p);
}

const Size& ScrollView::getInnerContainerSize() const {
    return _innerContainer->getContentSize();
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    const Size& inner = _innerContainer->getContentSize();
    // For a view of 100 and a container of 300 the range is -200 to 0, so -250 becomes -200 and 20
    // becomes 0. Taking the minimum with 0 keeps the lower bound from passing the upper one, which
    // std::clamp requires; a container no larger than the view is pinned at 0.
    const float minX = std::min(0.f, _contentSize.width - inner.width);
    const float minY = std::min(0.f, _contentSize.height - inner.height);
    _innerContainer->setPosition(std::clamp(position.x, minX, 0.f), std::clamp(position.y, minY, 0.f));
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    return _innerContainer->getPosition();
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    if (!_innerContainer) return;
    const Size& inner = _innerContainer->getContentSize();
    const Size grown(std::max(inner.width, _contentSize.width), std::max(inner.height, _contentSize.height));
    if (!(grown == inner)) _innerContainer->setContentSize(grown);
    // Runs after the container has grown, so the top is worked out from the final sizes. Any
    // resize thus ends a timed scroll and returns to the top, while x is kept as far as the
    // clamping allows.
    jumpToTop();
}

namespace {
// Names the scheduled step; scrollTo and stopAutoScroll must use the same key.
constexpr const char* kAutoScrollKey = "engine.scrollview.auto";
}

Vec2 ScrollView::topPosition() const {
    // Like the other end positions, changes one axis and keeps the current value of the other.
    return Vec2(getInnerContainerPosition().x, _contentSize.height - getInnerContainerSize().height);
}

Vec2 ScrollView::bottomPosition() const {
    return Vec2(getInnerContainerPosition().x, 0.f);
}

Vec2 ScrollView::leftPosition() const {
    return Vec2(0.f, getInnerContainerPosition().y);
}

Vec2 ScrollView::rightPosition() const {
    return Vec2(_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y);
}

Vec2 ScrollView::percentVerticalPosition(float percent) const {
    const float range = getInnerContainerSize().height - _contentSize.height;
    // Percent counts down from the top while y counts up from the bottom: with a range of 200, 25
    // gives -200 + 50 = -150.
    return Vec2(getInnerContainerPosition().x, -range + range * std::clamp(percent, 0.f, 100.f) / 100.f);
}

Vec2 ScrollView::percentHorizontalPosition(float percent) const {
    const float range = getInnerContainerSize().width - _contentSize.width;
    // x runs from 0 at the left end to -range at the right, so 25 percent of 200 gives -50.
    return Vec2(-range * std::clamp(percent, 0.f, 100.f) / 100.f, getInnerContainerPosition().y);
}

void ScrollView::jumpTo(const Vec2& position) {
    // Without this, the next step of a running scroll would overwrite the new position.
    stopAutoScroll();
    setInnerContainerPosition(position);
}

void ScrollView::jumpToTop() {
    jumpTo(topPosition());
}

void ScrollView::jumpToBottom() {
    jumpTo(bottomPosition());
}

void ScrollView::jumpToLeft() {
    jumpTo(leftPosition());
}

void ScrollView::jumpToRight() {
    jumpTo(rightPosition());
}

void ScrollView::jumpToPercentVertical(float percent) {
    jumpTo(percentVerticalPosition(percent));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    jumpTo(percentHorizontalPosition(percent));
}

void ScrollView::scrollToTop(float time, bool attenuated) {
    scrollTo(topPosition(), time, attenuated);
}

void ScrollView::scrollToBottom(float time, bool attenuated) {
    scrollTo(bottomPosition(), time, attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated) {
    scrollTo(leftPosition(), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated) {
    scrollTo(rightPosition(), time, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
    scrollTo(percentVerticalPosition(percent), time, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
    scrollTo(percentHorizontalPosition(percent), time, attenuated);
}

void ScrollView::scrollTo(const Vec2& position, float time, bool attenuated) {
    // NaN fails the comparison too, and moves at once.
    if (!(time > 0.f)) return jumpTo(position);
    stopAutoScroll();
    _autoScrolling = true;
    _autoScrollAttenuated = attenuated;
    _autoScrollTime = time;
    _autoScrollElapsed = 0.f;
    _autoScrollFrom = getInnerContainerPosition();
    // The target is fixed here. If the container changes size on the way, each step is still
    // clamped to the range valid at that moment.
    _autoScrollTo = position;
    schedule([this](float dt) { stepAutoScroll(dt); }, kAutoScrollKey);
}

void ScrollView::stopAutoScroll() {
    if (!_autoScrolling) return;
    _autoScrolling = false;
    unschedule(kAutoScrollKey);
}

void ScrollView::stepAutoScroll(float dt) {
    _autoScrollElapsed += dt;
    // scrollTo lets only times above zero through, so the division holds. Capping at 1 keeps a
    // long last frame from running past the target.
    const float t = std::min(1.f, _autoScrollElapsed / _autoScrollTime);
    // The cubic curve covers most of the way early: at t = 0.5 it gives 1 - 0.125 = 0.875, so a
    // move from 0 to -200 is already at -175.
    const float eased = _autoScrollAttenuated ? 1.f - (1.f - t) * (1.f - t) * (1.f - t) : t;
    setInnerContainerPosition(_autoScrollFrom + (_autoScrollTo - _autoScrollFrom) * eased);
    if (t >= 1.f) stopAutoScroll();
}

void ScrollView::scrollBy(const Vec2& delta) {
    Vec2 d = delta;
    // NONE blocks dragging only; jumps and timed scrolls don't look at the direction.
    if (_direction == Direction::NONE) return;
    if (_direction == Direction::VERTICAL) d.x = 0;
    if (_direction == Direction::HORIZONTAL) d.y = 0;
    // Both positions are copies, as the getter returns a reference that would follow the move.
    const Vec2 before = getInnerContainerPosition();
    setInnerContainerPosition(before + d);
    const Vec2 after = getInnerContainerPosition();
    // Pulling further at an end leaves the position clamped where it was, so no event is sent.
    if (after == before) return;
    emit(EventType::SCROLLING);
    const Size& inner = getInnerContainerSize();
    // The exact comparison works because clamping assigns this very difference. From y = -190 with
    // a lower limit of -200, a drag of -30 stops at -200 and sends SCROLLING, then SCROLL_TO_TOP.
    // An end is reported only if its own axis moved, so resting at the top while dragging sideways
    // doesn't repeat it.
    if (after.y != before.y && after.y == _contentSize.height - inner.height) emit(EventType::SCROLL_TO_TOP);
    if (after.y != before.y && after.y == 0.f) emit(EventType::SCROLL_TO_BOTTOM);
    if (after.x != before.x && after.x == 0.f) emit(EventType::SCROLL_TO_LEFT);
    if (after.x != before.x && after.x == _contentSize.width - inner.width) emit(EventType::SCROLL_TO_RIGHT);
}

void ScrollView::emit(EventType type) {
    if (_eventCallback) _eventCallback(this, type);
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    // Stops the motion under the finger even when Layout then declines the touch.
    stopAutoScroll();
    return Layout::onTouchBegan(touch, event);
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    // A touch on the view itself scrolls from the first move; the threshold applies only to
    // touches that reach it through a child.
    scrollBy(touch->getDelta());
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
}

void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) {
    switch (type) {
        case TouchEventType::BEGAN:
            stopAutoScroll();
            _childTouchScrolling = false;
            break;
        case TouchEventType::MOVED:
            // Measures the straight distance from the start, and once passed the flag stays set
            // until the touch ends, even if the finger comes back.
            if (touch->getLocation().distance(touch->getStartLocation()) > SCROLL_THRESHOLD)
                _childTouchScrolling = true;
            if (_childTouchScrolling) {
                // The press turned into a drag: the child lets go of it and will not count it as a tap.
                if (sender && sender != this) sender->setHighlighted(false);
                // Applies only the latest move; the distance covered before the threshold is not
                // made up. With moves of 3 points in one line, the first two do nothing and the
                // third, at 9, scrolls by 3.
                scrollBy(touch->getDelta());
            }
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            _childTouchScrolling = false;
            break;
    }
    Layout::interceptTouchEvent(type, sender, touch, event);
}

Widget* ScrollView::createCloneInstance() {
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(Widget* model) {
    auto* view = dynamic_cast<ScrollView*>(model);
    if (!view) return;
    Layout::copySpecialProperties(model);
    // Size comes before position, because the position is clamped against the container's size.
    setInnerContainerSize(view->getInnerContainerSize());
    setInnerContainerPosition(view->getInnerContainerPosition());
    setDirection(view->_direction);
    setBounceEnabled(view->_bounceEnabled);
    setInertiaScrollEnabled(view->_inertiaScrollEnabled);
    // The listener is shared with the model, but emit passes the copy as the sender.
    _eventCallback = view->_eventCallback;
}

void ScrollView::copyClonedWidgetChildren(Widget* model) {
    auto* view = dynamic_cast<ScrollView*>(model);
    if (!view) return Layout::copyClonedWidgetChildren(model);
    // Copies go into the container that init made for the clone. Children that are not widgets are
    // left out, as is a widget whose clone comes back null.
    for (Node* child : view->getInnerChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone()) addChild(copy, copy->getLocalZOrder());
        }
    }
}

}  // namespace engine
