/*
 * Shows widgets on a circular arc and lets the user turn it by touch. layout clones the template
 * children into _items, and updateCoverflow places them from a centre index and a pixel offset.
 * Dragging adds to _offset; releasing picks a _targetIndex and schedules updateOffset, which
 * shrinks the offset to zero, then makes the target the selected item and reports it. A new
 * accepted touch stops that settling.
 */
#include "ui/Coverflow.h"

#include <cmath>

#include "data/Calendar.h"
#include "engine/base/Log.h"
#include "engine/base/Touch.h"

namespace {

// One key for schedule, unschedule and isScheduled: all must use it, or a running settle could not
// be found and stopped.
const char* const kSettleKey = "Coverflow::updateOffset";
constexpr double kPi = 3.14159265358979323846;

}  // namespace

Coverflow* Coverflow::create() {
    return engine::initialized(new Coverflow);
}

// The scheduled lambda captures this, so it is removed before the object goes away.
Coverflow::~Coverflow() {
    unschedule(kSettleKey);
    _listener = nullptr;
    releaseItems();
}

std::string Coverflow::getDescription() const {
    return "<Coverflow | name = " + _name + ">";
}

// Gives back the one reference layout took for each item.
void Coverflow::releaseItems() {
    for (engine::Widget* item : _items) item->release();
    _items.clear();
}

// Every pointer handed out carries an extra reference, so whoever takes the list owes one release
// per item. The vector itself is a copy.
std::vector<engine::Widget*> Coverflow::getItems() const {
    for (engine::Widget* item : _items) item->retain();
    return _items;
}

// The bound is kMaxItems + 1 because the count is truncated: a quotient just below it still gives
// kMaxItems. Zero and negative values are stored, and layout then makes no items.
void Coverflow::setIntervalDegree(float degree) {
    // layout makes 360 / degree items, truncated.
    if (degree > 0 && 360.f / degree >= float(kMaxItems + 1)) {
        engine::log("Coverflow: interval degree %g refused: more than %d items", double(degree), kMaxItems);
        return;
    }
    _intervalDegree = degree;
}

int Coverflow::nowMillis() const {
    return Calendar::getStartupTimeInMills();
}

bool Coverflow::isSettling() const {
    return isScheduled(kSettleKey);
}

void Coverflow::layout() {
    const std::vector<engine::Node*> templates = getChildren();
    const size_t n = templates.size();
    if (n < 1) return;
    // Only an interval above 0 and up to 360 degrees places items; any other gives none.
    const int count =
        (_intervalDegree > 0 && _intervalDegree <= 360) ? static_cast<int>(360.f / _intervalDegree) : 0;
    // Integer division rounds the interval to whole degrees that fit the count. An interval of 50
    // gives 7 items (7.2 truncated) and becomes 360 / 7 = 51.
    if (count > 0) _intervalDegree = static_cast<float>(360 / count);
    // Holds the templates until layout returns, so releasing old items or removing the children
    // cannot destroy one still in use.
    std::vector<engine::RefPtr<engine::Node>> keep(templates.begin(), templates.end());
    releaseItems();
    for (int i = 0; i < count; ++i) {
        // Templates repeat in turn: three of them fill seven places as 0, 1, 2, 0, 1, 2, 0.
        auto* widget = dynamic_cast<engine::Widget*>(templates[size_t(i) % n]);
        if (!widget) {
            engine::log("Coverflow::layout() child not widget");
            // A skipped place leaves no gap, so _items can be shorter than count.
            continue;
        }
        if (engine::Widget* copy = widget->clone()) {
            copy->retain();
            _items.push_back(copy);
        }
    }
    // The clones are added only after this, or they would be removed along with the templates.
    removeAllChildren();
    for (engine::Widget* item : _items) addChild(item);
    _offset = engine::Vec2(0, 0);
    // A negative index means nothing is selected yet; item 0 is then centred without becoming the
    // selection.
    updateCoverflow(_selectedIndex < 0 ? 0 : _selectedIndex, 0);
}

engine::Widget* Coverflow::getSelectedItem() const {
    if (_selectedIndex < 0 || size_t(_selectedIndex) >= _items.size()) return nullptr;
    return _items[size_t(_selectedIndex)];
}

void Coverflow::updateCoverflow(int index, float offset) {
    engine::log("offset = %f", offset);
    const float a = _intervalDegree * 0.017453292f;
    // A radius of 0 has no circumference to turn the offset into an angle with.
    const auto base = _radius != 0 ? static_cast<float>(double(offset) / (double(_radius) * kPi * 2)) : 0.f;
    const float width = getContentSize().width;
    for (size_t i = 0; i < _items.size(); ++i) {
        engine::Widget* item = _items[i];
        const float theta = base + static_cast<float>(static_cast<int>(i) - index) * a;
        const float s = std::sin(theta);
        const float c = std::cos(theta);
        item->setPositionX(_radius * s + width * 0.5f);
        // The front half of the circle is shown, at scale 1 in the centre and _minScale at the
        // sides. The back half is hidden, and hit tests and the nearest-item search skip it.
        if (c >= 0) {
            item->setVisible(true);
            item->setScale(_minScale + (1 - _minScale) * (1 - std::fabs(s)));
        } else {
            item->setVisible(false);
            item->setScale(_minScale * std::fabs(s));
        }
        item->setLocalZOrder(static_cast<int>(width - std::fabs(_radius * s)));
    }
}

bool Coverflow::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    const bool accepted = Layout::onTouchBegan(touch, event);
    if (accepted) {
        unschedule(kSettleKey);
        _touchStartTime = nowMillis();
    }
    return accepted;
}

void Coverflow::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    // The base call may run listeners that drop the last reference; this one keeps the object
    // alive until the method ends.
    engine::RefPtr<Coverflow> keep(this);
    Layout::onTouchMoved(touch, event);
    _offset = _offset + touch->getDelta();
    float v = _offset.x;
    // asin is defined only from -1 to 1, hence the range test, which a radius of 0 fails before it
    // could divide. With radius 200, a drag of 100 becomes 400 * asin(0.5), about 209.
    if (-_radius < v && v < _radius) v = 2 * _radius * std::asin(v / _radius);
    updateCoverflow(_selectedIndex < 0 ? 0 : _selectedIndex, v);
}

void Coverflow::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    engine::RefPtr<Coverflow> keep(this);
    handleTouchUp(touch);
    Layout::onTouchEnded(touch, event);
}

void Coverflow::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    engine::RefPtr<Coverflow> keep(this);
    handleTouchUp(touch);
    Layout::onTouchCancelled(touch, event);
}

void Coverflow::handleTouchUp(engine::Touch* touch) {
    // Nothing to settle on, or a release without a touch of ours before it.
    if (_items.empty() || _touchStartTime < 0 || !touch) return;
    const float d = static_cast<float>(nowMillis() - _touchStartTime);
    // A touch of up to 50 ms counts as a click, which also keeps a duration of 0 away from the
    // division below.
    if (d <= 50) {
        handleClick(touch);
    } else {
        // Sets the nearest item as the target first; a flick or click below may replace it, and a
        // slow drag keeps it.
        const int k = checkSelectedItem();
        const auto dx = static_cast<int>(touch->getLocation().x - touch->getStartLocation().x);
        // Pixels per second: 120 pixels to the right in 100 ms give 1200, above 1000, so the
        // target is k + 1.
        const float velocity = static_cast<float>(dx * 1000) / d;
        if (velocity > 1000)
            scrollToIndex(k + 1);
        else if (velocity < -1000)
            scrollToIndex(k - 1);
        else if (d < 600)
            handleClick(touch);
    }
    // A click that hit nothing may leave no target at all; the nearest item then serves.
    if (_targetIndex < 0) checkSelectedItem();
    _settleSpeed = 2000.f;
    schedule([this](float dt) { updateOffset(dt); }, kSettleKey);
}

// Finds the visible item nearest the centre, and also stores its distance in _offset.x and its
// index in _targetIndex for the settle.
int Coverflow::checkSelectedItem() {
    if (_items.empty()) return _selectedIndex;
    int k = (_selectedIndex < 0 || size_t(_selectedIndex) >= _items.size()) ? 0 : _selectedIndex;
    const float half = getContentSize().width * 0.5f;
    float c = _items[size_t(k)]->getPositionX() - half;
    if (!(std::fabs(c) < std::fabs(_radius))) c = _radius;
    for (size_t i = 0; i < _items.size(); ++i) {
        if (!_items[i]->isVisible()) continue;
        const float e = _items[i]->getPositionX() - half;
        if (std::fabs(e) < std::fabs(c)) {
            c = e;
            k = static_cast<int>(i);
        }
    }
    _offset.x = c;
    _targetIndex = k;
    return k;
}

void Coverflow::scrollToIndex(int index) {
    const int count = static_cast<int>(_items.size());
    if (count == 0) return;
    // Wraps by one lap: with seven items, 7 becomes 0 and -1 becomes 6. An index further out
    // changes nothing.
    if (index < 0)
        index += count;
    else if (index >= count)
        index -= count;
    if (index < 0 || index >= count) return;
    _offset.x = _items[size_t(index)]->getPositionX() - getContentSize().width * 0.5f;
    _targetIndex = index;
}

// Only a child named "icon" reacts, and the first hit in index order wins. The selection changes
// at once, but listeners hear of it when the settle ends.
void Coverflow::handleClick(engine::Touch* touch) {
    const engine::Vec2 p = touch->getLocation();
    for (size_t i = 0; i < _items.size(); ++i) {
        engine::Widget* item = _items[i];
        if (!item->isVisible()) continue;
        auto* icon = dynamic_cast<engine::Widget*>(item->getChildByName("icon"));
        if (icon && icon->hitTest(p)) {
            scrollToIndex(static_cast<int>(i));
            _selectedIndex = static_cast<int>(i);
            return;
        }
    }
}

void Coverflow::updateOffset(float dt) {
    engine::RefPtr<Coverflow> keep(this);
    if (_targetIndex < 0 || size_t(_targetIndex) >= _items.size()) {
        unschedule(kSettleKey);
        return;
    }
    // Moves towards 0 and stops there: from 30, a step of 0.02 s at speed 2000 would overshoot by
    // 10, so the offset becomes 0.
    float o = _offset.x;
    if (o > 0) {
        o -= dt * _settleSpeed;
        if (o < 0) o = 0;
    } else if (o < 0) {
        o += dt * _settleSpeed;
        if (o > 0) o = 0;
    }
    _offset.x = o;
    if (std::fabs(o) < 1) {
        _offset = engine::Vec2(0, 0);
        _selectedIndex = _targetIndex;
        // Unscheduled before the callbacks, so isSettling is already false when they run.
        unschedule(kSettleKey);
        if (_listener) _listener(this, _selectedIndex);
        _scriptHandler.call(static_cast<engine::Widget*>(this), _selectedIndex);
    }
    updateCoverflow(_targetIndex, _offset.x);
    // Within 10 pixels of the centre the speed halves each frame, down to 3, so the last stretch
    // eases out.
    if (std::fabs(_offset.x) < 10) _settleSpeed = std::max(_settleSpeed * 0.5f, 3.f);
}
