/*
 * Gives UI nodes their touch handling, pressed and disabled looks, sizing, cloning and a separate
 * list of renderer children. A touch enters through the listener made by registerTouchListener and
 * runs through onTouchBegan, onTouchMoved and onTouchEnded or onTouchCancelled. Each phase is
 * offered to the parent widgets before the widget's own event method tells its listeners. State
 * changes reach subclasses through virtual hooks such as onPressStateChangedToNormal and
 * onSizeChanged. Protected children are owned here and follow the widget through enter, exit and
 * cleanup, although they are absent from the ordinary child list.
 */
#include "engine/ui/Widget.h"

#include <algorithm>
#include <unordered_set>

#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListener.h"
#include "engine/base/Touch.h"
#include "engine/ui/Layout.h"

namespace engine {

namespace {
// The set is allocated once and never freed, so widgets destroyed during static teardown can still
// take themselves out of it.
std::unordered_set<const Widget*>& liveWidgets() {
    static auto* live = new std::unordered_set<const Widget*>;
    return *live;
}
}  // namespace

Widget::Widget() {
    liveWidgets().insert(this);
}

bool Widget::isAlive(const Widget* widget, unsigned id) {
    // The pointer is looked up before it is followed, so a stale one is never dereferenced. The id
    // then tells the old widget from a new one built at the same address.
    return widget && liveWidgets().count(widget) && widget->_ID == id;
}

Widget* Widget::create() {
    return initialized(new Widget);
}

Widget::~Widget() {
    liveWidgets().erase(this);
    // The listener's callbacks hold a plain pointer to this widget, so it must be removed before
    // the widget is gone.
    dropTouchListener();
    for (Node* child : _protectedChildren) {
        child->setParent(nullptr);
        child->release();
    }
}

bool Widget::init() {
    // Renderers come first, because setBright below calls the look hooks that subclasses may use
    // to update them. The style starts as NONE, so this first setBright(true) does reach the
    // normal hook.
    initRenderer();
    setBright(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

std::string Widget::getDescription() const {
    return "<Widget | name = " + _name + ">";
}

void Widget::setEnabled(bool enabled) {
    _enabled = enabled;
    // Overwrites any brightness set separately; a caller that wants an enabled but dim widget must
    // call setBright afterwards.
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    _bright = bright;
    // Going dim sets the style to NONE, which fires no hook by itself. When the widget turns
    // bright again the style therefore differs, and the normal or pressed hook runs once more.
    setBrightStyle(bright ? (_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL) : BrightStyle::NONE);
    if (!bright) onPressStateChangedToDisabled();
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) return;
    _brightStyle = style;
    if (style == BrightStyle::NORMAL) onPressStateChangedToNormal();
    if (style == BrightStyle::HIGHLIGHT) onPressStateChangedToPressed();
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == _highlight) return;
    // The flag is kept even while the widget is dim, so a later setBright(true) picks the look
    // that matches it.
    _highlight = highlighted;
    if (_bright)
        setBrightStyle(highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    else
        onPressStateChangedToDisabled();
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    // Must be set before registering, since registerTouchListener gives up when touch is off.
    _touchEnabled = enabled;
    if (enabled)
        registerTouchListener();
    else
        dropTouchListener();
}

void Widget::dropTouchListener() {
    if (!_touchListener) return;
    getEventDispatcher()->removeEventListener(_touchListener);
    _touchListener->release();
    _touchListener = nullptr;
}

void Widget::registerTouchListener() {
    // Replaces an existing listener, so that one touch is not delivered twice.
    dropTouchListener();
    if (!_touchEnabled) return;
    _touchListener = EventListenerTouchOneByOne::create();
    // This reference is given back in dropTouchListener.
    _touchListener->retain();
    _touchListener->setSwallowTouches(_swallowTouches);
    _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Widget::setSwallowTouches(bool swallow) {
    _swallowTouches = swallow;
    // The listener has its own copy of the flag, so a change must be passed on to the one in use.
    if (_touchListener) _touchListener->setSwallowTouches(swallow);
}

bool Widget::hitTest(const Vec2& worldPoint) {
    // The test is made in the widget's own space, where the content box starts at the origin, so
    // the world point is converted first.
    const Vec2 p = convertToNodeSpace(worldPoint);
    return Rect(Vec2::ZERO, _contentSize).containsPoint(p);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) {
    for (Widget* parent = getWidgetParent(); parent; parent = parent->getWidgetParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout && layout->isClippingEnabled() && !layout->hitTest(worldPoint)) return false;
    }
    return true;
}

bool Widget::isAncestorsEnabled() const {
    for (Widget* w = getWidgetParent(); w; w = w->getWidgetParent())
        if (!w->isEnabled()) return false;
    return true;
}

Widget* Widget::getWidgetParent() const {
    // Null when the parent is a plain node. The walks up for clipping, enabled state and touch
    // interception therefore end at the first ancestor that is not a widget.
    return dynamic_cast<Widget*>(_parent);
}

bool Widget::onTouchBegan(Touch* touch, Event* event) {
    // Cleared before the early returns, so a subclass that reads it after a refused touch sees
    // false and not the result of the last touch.
    _hitted = false;
    if (!isVisible() || !isEnabled() || !isAncestorsEnabled()) return false;
    _touchBeganPosition = touch->getLocation();
    _hitted = hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition);
    if (!_hitted) return false;
    RefPtr<Widget> keep(this);  // a listener may remove this widget
    setHighlighted(true);
    propagateTouchEvent(TouchEventType::BEGAN, this, touch, event);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    _touchMovePosition = touch->getLocation();
    // Sliding off the widget drops the highlight and sliding back restores it. This comes before
    // the parents are told, so a parent that takes the touch over can still clear the highlight.
    setHighlighted(hitTest(_touchMovePosition));
    propagateTouchEvent(TouchEventType::MOVED, this, touch, event);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    _touchEndPosition = touch->getLocation();
    // The parents hear first, because one of them may clear the highlight and so turn this release
    // into a cancel.
    propagateTouchEvent(TouchEventType::ENDED, this, touch, event);
    // Released over the widget, and not taken over by a parent (a scroll) on the way.
    const bool inside = _highlight && hitTest(_touchEndPosition);
    // The result above is taken before this line, which would otherwise make every release count
    // as outside. On a 100 by 40 widget, a release at local (150, 10) fails the hit test and ends
    // in cancelUpEvent.
    setHighlighted(false);
    if (inside)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    setHighlighted(false);
    propagateTouchEvent(TouchEventType::CANCELED, this, touch, event);
    cancelUpEvent();
}

void Widget::propagateTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) {
    // Only the sending widget's flag is checked; from the parent up, interceptTouchEvent passes
    // the phase on without looking at it.
    if (!_propagateTouchEvents) return;
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch, event);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) {
    if (Widget* parent = getWidgetParent()) parent->interceptTouchEvent(type, sender, touch, event);
}

void Widget::emitTouchEvent(TouchEventType type) {
    if (_touchEventCallback) _touchEventCallback(this, type);
}

void Widget::pushDownEvent() {
    emitTouchEvent(TouchEventType::BEGAN);
}

void Widget::moveEvent() {
    emitTouchEvent(TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    // Listeners get ENDED first and then the click, which comes only with a release inside the
    // widget.
    emitTouchEvent(TouchEventType::ENDED);
    if (_clickEventCallback) _clickEventCallback(this);
}

void Widget::cancelUpEvent() {
    emitTouchEvent(TouchEventType::CANCELED);
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    _ignoreSize = ignore;
    // Calls the Node version because the override would overwrite _customSize. The custom size
    // survives while it is ignored and is used again when ignoring is turned off.
    Node::setContentSize(ignore ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::setContentSize(const Size& size) {
    // Remembered even when it has no effect yet. With ignoring on and an 80 by 20 renderer,
    // setting 200 by 50 leaves the content at 80 by 20 until ignoring is turned off.
    _customSize = size;
    Node::setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    onSizeChanged();
}

void Widget::updateContentSizeWithRendererSize(const Size& rendererSize) {
    Node::setContentSize(_ignoreSize ? rendererSize : _customSize);
    onSizeChanged();
}

void Widget::setFlippedX(bool flipped) {
    // Only records the flag; a subclass that draws something has to override this to flip it.
    _flippedX = flipped;
}

void Widget::setFlippedY(bool flipped) {
    _flippedY = flipped;
}

Widget* Widget::createCloneInstance() {
    return Widget::create();
}

Widget* Widget::clone() {
    // The virtual call chooses the class, so a subclass that does not override it is cloned as its
    // base class. Null means the instance could not be made.
    Widget* copy = createCloneInstance();
    if (!copy) return nullptr;
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

void Widget::copyClonedWidgetChildren(Widget* model) {
    for (Node* child : model->getChildren()) {
        // Children that are not widgets are skipped. Each widget child clones its own subtree in
        // turn.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone()) addChild(copy, copy->getLocalZOrder());
        }
    }
}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // Must follow setEnabled, which also sets the brightness; otherwise an enabled but dim model
    // would give a bright copy.
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setSwallowTouches(model->isSwallowTouches());
    setPropagateTouchEvents(model->isPropagateTouchEvents());
    _touchEventCallback = model->_touchEventCallback;
    _clickEventCallback = model->_clickEventCallback;
    setName(model->getName());
    setTag(model->getTag());
    setActionTag(model->getActionTag());
    setCallbackName(model->getCallbackName());
    setCustomProperty(model->getCustomProperty());
    setUserData(model->getUserData());
    setLocalZOrder(model->getLocalZOrder());
    setGlobalZOrder(model->getGlobalZOrder());
    setAnchorPoint(model->getAnchorPoint());
    setPosition(model->getPosition());
    setScale(model->getScaleX(), model->getScaleY());
    setRotation(model->getRotation());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _ignoreSize = model->_ignoreSize;
    // Class-specific properties first: renderers decide what "ignore size" measures.
    copySpecialProperties(model);
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    // Set after the class-specific copy, whose setters may have sized the widget with the copy's
    // own custom size. The final size is then worked out again from the model's values.
    _customSize = model->_customSize;
    Node::setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
    onSizeChanged();
}

void Widget::addProtectedChild(Node* child, int localZOrder, int tag) {
    // A child that already has a parent is refused, so a node is never in two lists.
    if (!child || child->getParent()) return;
    child->retain();
    child->setLocalZOrder(localZOrder);
    if (tag != INVALID_TAG) child->setTag(tag);
    // Finds the first child with a higher z-order, so equal ones keep the order in which they were
    // added. Adding 0 to orders -1, 0, 2 puts it between 0 and 2.
    auto pos = std::upper_bound(_protectedChildren.begin(), _protectedChildren.end(), localZOrder,
                                [](int z, Node* n) { return z < n->getLocalZOrder(); });
    _protectedChildren.insert(pos, child);
    // The parent is set before onEnter, so the child enters already linked to the scene.
    child->setParent(this);
    EventDispatcher::sceneGraphChanged();  // renderers are ranked for touches as they are drawn
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Widget::removeProtectedChild(Node* child, bool cleanup) {
    auto it = std::find(_protectedChildren.begin(), _protectedChildren.end(), child);
    if (it == _protectedChildren.end()) return;
    if (child->isRunning()) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit and cleanup calls may change the list, which makes the first iterator unusable. If
    // the child was removed meanwhile, its reference is already given back and must not be
    // released again.
    it = std::find(_protectedChildren.begin(), _protectedChildren.end(), child);
    if (it == _protectedChildren.end()) return;
    _protectedChildren.erase(it);
    child->setParent(nullptr);
    EventDispatcher::sceneGraphChanged();
    child->release();
}

// Takes the last child anew on each pass instead of holding an iterator, since every removal
// changes the list.
void Widget::removeAllProtectedChildren(bool cleanup) {
    while (!_protectedChildren.empty()) removeProtectedChild(_protectedChildren.back(), cleanup);
}

Node* Widget::getProtectedChildByTag(int tag) const {
    for (Node* child : _protectedChildren)
        if (child->getTag() == tag) return child;
    return nullptr;
}

void Widget::removeChild(Node* child, bool cleanup) {
    // Lets callers remove a renderer through the usual call, although it is kept in a different
    // list from ordinary children.
    if (std::find(_protectedChildren.begin(), _protectedChildren.end(), child) != _protectedChildren.end())
        removeProtectedChild(child, cleanup);
    else
        Node::removeChild(child, cleanup);
}

void Widget::onEnter() {
    // Listeners dropped by an earlier cleanup come back when the widget is shown again.
    if (_touchEnabled && (!_touchListener || !_touchListener->isRegistered())) registerTouchListener();
    Node::onEnter();
}

void Widget::onExit() {
    for (const RefPtr<Node>& child : retained(_protectedChildren)) {
        // Checked for each child, because the exit of an earlier one may have removed this one or
        // already taken it out.
        if (child->getParent() == this && child->isRunning()) child->onExit();
    }
    Node::onExit();
}

// The renderers enter after the children, and the listener hears once the whole subtree is in or out.
void Widget::onChildrenWalked(LifecycleCall call) {
    if (call == kEnterCall) {
        for (const RefPtr<Node>& child : retained(_protectedChildren)) {
            if (child->getParent() == this && !child->isRunning()) child->onEnter();
        }
    }
    if (_nodeEventListener && (call == kEnterCall || call == kExitCall)) {
        // The listener may drop the last reference to the widget while its own std::function, a
        // member, is still running.
        RefPtr<Widget> keep(this);
        _nodeEventListener(this, call == kEnterCall ? NodeEvent::ENTER : NodeEvent::EXIT);
    }
}

void Widget::cleanup() {
    Node::cleanup();
    for (const RefPtr<Node>& child : retained(_protectedChildren)) {
        // Cleanup does not depend on the running state, so only the parent is checked; a child
        // removed by an earlier cleanup is skipped.
        if (child->getParent() == this) child->cleanup();
    }
}

}  // namespace engine
