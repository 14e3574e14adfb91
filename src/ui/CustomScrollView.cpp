/*
 * Scrolls and zooms one large child, the container, inside a window the size of this view.
 * initScrollView picks the first child and works out the zoom limits, so the content has to be
 * added and sized before it is called. Drags, scroll calls and zooms pass their position through
 * _computeScroll, which keeps the content's edges from coming inside the window. Touches reach
 * onTouchMoved directly or, when they begin on a child widget, through interceptTouchEvent; one
 * finger drags and two fingers zoom about their midpoint.
 */
#include "ui/CustomScrollView.h"

#include <algorithm>
#include <cmath>

#include "core/EventChannel.h"
#include "core/ExtraParams.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Event.h"
#include "engine/base/Log.h"
#include "engine/base/Touch.h"

CustomScrollView* CustomScrollView::create() {
    return engine::initialized(new CustomScrollView);
}

CustomScrollView::~CustomScrollView() {
    engine::log("CustomScrollView release ");
}

std::string CustomScrollView::getDescription() const {
    return "<CustomScrollView | name = " + _name + ">";
}

engine::Node* CustomScrollView::getContainer() const {
    if (!_container) return nullptr;
    const auto& children = getChildren();
    // The stored pointer is only compared, not followed, until it is found among the children. A
    // container that was removed therefore reads as null, and callers must check for that.
    return std::find(children.begin(), children.end(), _container) != children.end() ? _container : nullptr;
}

void CustomScrollView::initScrollView() {
    const auto& children = getChildren();
    _container = children.empty() ? nullptr : children.front();
    if (!_container) {
        engine::log("CustomScrollView::initScrollView %s has no content", _name.c_str());
        return;
    }
    const engine::Size& window = getContentSize();
    const engine::Size& content = _container->getContentSize();
    // Content without a size cannot be fitted to the window: it stays at scale 1.
    _minZoom = (content.width > 0 && content.height > 0)
                   ? std::max(window.width / content.width, window.height / content.height)
                   : 1.f;
    _maxZoom = 1.f;
}

// Here x and y are where the anchor point should go, and the box has the scaled size. With a
// window 800 wide, a box 1600 wide and anchor 0.5, x may run from 0 to 800: 900 becomes 800 and
// -50 becomes 0. The range exists only while the box is at least as large as the window.
engine::Vec2 CustomScrollView::_computeScroll(float x, float y) const {
    engine::Node* c = getContainer();
    if (!c) return {x, y};
    const engine::Rect box = c->getBoundingBox();
    const engine::Vec2& anchor = c->getAnchorPoint();
    const engine::Size& window = getContentSize();
    engine::Vec2 result(x, y);
    if (x + (1 - anchor.x) * box.size.width < window.width)
        result.x = window.width - (1 - anchor.x) * box.size.width;
    else if (x - anchor.x * box.size.width > 0)
        result.x = anchor.x * box.size.width;
    if (y + (1 - anchor.y) * box.size.height < window.height)
        result.y = window.height - (1 - anchor.y) * box.size.height;
    else if (y - anchor.y * box.size.height > 0)
        result.y = anchor.y * box.size.height;
    return result;
}

void CustomScrollView::_scrollTo(float x, float y) {
    if (engine::Node* c = getContainer()) c->setPosition(_computeScroll(x, y));
}

void CustomScrollView::_scrollToSmooth(float x, float y, float duration) {
    engine::Node* c = getContainer();
    if (!c) return;
    const engine::Vec2 target = _computeScroll(x, y);
    // A move still running would go on setting the position against the new one. The target is
    // clamped beforehand because the action itself does not check the edges.
    c->stopAllActions();
    c->runAction(engine::EaseSineOut::create(engine::MoveTo::create(duration, target)));
}

void CustomScrollView::scrollBy(float dx, float dy) {
    if (engine::Node* c = getContainer()) _scrollTo(c->getPositionX() + dx, c->getPositionY() + dy);
}

void CustomScrollView::scrollBySmooth(float dx, float dy, float duration) {
    if (engine::Node* c = getContainer())
        _scrollToSmooth(c->getPositionX() + dx, c->getPositionY() + dy, duration);
}

void CustomScrollView::scrollToCenter() {
    if (engine::Node* c = getContainer())
        c->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

namespace {

// The target may sit at any depth below the view and its position is relative to its own parent,
// so it is converted by way of world space.
engine::Vec2 inViewSpace(const engine::Node* view, const engine::Node* target) {
    const engine::Node* parent = target->getParent();
    const engine::Vec2 world =
        parent ? parent->convertToWorldSpace(target->getPosition()) : target->getPosition();
    return view->convertToNodeSpace(world);
}

}  // namespace

void CustomScrollView::scrollToTarget(engine::Node* target) {
    if (!target) return;
    const engine::Vec2 p = inViewSpace(this, target);
    // In a window of 800 x 600, a target seen at (500, 200) scrolls the content by (-100, 100),
    // which puts it at (400, 300) unless an edge stops it earlier.
    scrollBy(getContentSize().width / 2 - p.x, getContentSize().height / 2 - p.y);
}

void CustomScrollView::scrollToTargetSmooth(engine::Node* target, float duration) {
    if (!target) return;
    const engine::Vec2 p = inViewSpace(this, target);
    scrollBySmooth(getContentSize().width / 2 - p.x, getContentSize().height / 2 - p.y, duration);
}

void CustomScrollView::_adjust(const engine::Vec2& p, const engine::Vec2& q) {
    engine::Node* c = getContainer();
    if (!c) return;
    const engine::Vec2 m((p.x + q.x) / 2, (p.y + q.y) / 2);
    const engine::Rect b = c->getBoundingBox();
    // A container without area has no point to pivot about.
    if (b.size.width == 0 || b.size.height == 0) return;
    // Anchor and position move to the same point, so the content stays where it is while the next
    // setScale pivots about that point. For a box at (-200, 0) of 1600 x 1000 and a midpoint of
    // (400, 300), the anchor becomes (0.375, 0.3).
    c->setAnchorPoint(engine::Vec2((m.x - b.origin.x) / b.size.width, (m.y - b.origin.y) / b.size.height));
    c->setPosition(m);
}

void CustomScrollView::zoomTo(float scale) {
    engine::Node* c = getContainer();
    // NaN would pass through the min and max below unchanged and end up as the scale.
    if (!c || std::isnan(scale)) return;
    // The upper limit is applied last, so content smaller than the window, whose _minZoom is above
    // 1, stays at _maxZoom.
    const float s = std::min(std::max(scale, _minZoom), _maxZoom);
    if (c->getScale() == s && c->getScaleY() == s) return;
    c->setScale(s);
    // Shrinking can pull an edge inside the window, so the position is clamped again before
    // listeners hear of the zoom. They get the limited scale, not the requested one.
    _scrollTo(c->getPositionX(), c->getPositionY());
    ExtraParams params;
    params.setValue("scale", s);
    params.setValue("name", getName());
    EventChannel::getInstance()->dispatchEvent(EVENT_MAP_ZOOM, params);
}

void CustomScrollView::zoomBy(float factor) {
    if (engine::Node* c = getContainer()) zoomTo(c->getScale() * factor);
}

void CustomScrollView::zoomToMin() {
    zoomTo(_minZoom);
}

void CustomScrollView::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    // The base handler and the zoom event run other code that may release this view; the reference
    // keeps it alive until the end.
    engine::RefPtr<CustomScrollView> keep(this);
    // A finger takes over from a smooth scroll still under way.
    if (engine::Node* c = getContainer()) c->stopAllActions();
    Layout::onTouchMoved(touch, event);
    auto* touchEvent = dynamic_cast<engine::EventTouch*>(event);
    if (!touchEvent || !touch) return;
    const auto& touches = touchEvent->getTouches();
    if (touches.size() == 1) {
        const engine::Vec2 d = touch->getLocation() - touch->getPreviousLocation();
        _adjust(touch->getLocation(), touch->getLocation());
        scrollBy(d.x, d.y);
    } else if (touches.size() >= 2 && touches.front() == touch) {
        // This handler runs for one touch at a time, so only the first touch of the event applies
        // the pinch, once. Fingers going from 100 to 120 apart multiply the scale by 1.2.
        engine::Touch* a = touches[0];
        engine::Touch* b = touches[1];
        const engine::Vec2 cur = a->getLocation() - b->getLocation();
        const engine::Vec2 prev = a->getPreviousLocation() - b->getPreviousLocation();
        const float prevLength = std::hypot(prev.x, prev.y);
        if (prevLength > 0) {
            _adjust(a->getLocation(), b->getLocation());
            zoomBy(std::hypot(cur.x, cur.y) / prevLength);
        }
    }
}

void CustomScrollView::interceptTouchEvent(TouchEventType type, engine::Widget* sender, engine::Touch* touch,
                                           engine::Event* event) {
    // With touch off, the base class is not told either.
    if (!isTouchEnabled()) return;
    engine::RefPtr<CustomScrollView> keep(this);
    Layout::interceptTouchEvent(type, sender, touch, event);
    // A drag that starts on a child widget still moves the content this way.
    if (type == TouchEventType::MOVED) onTouchMoved(touch, event);
}
