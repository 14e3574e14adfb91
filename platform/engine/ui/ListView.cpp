/*
 * Arranges child widgets in a single column or row inside the scroll view's inner container.
 * addChild records each widget that lands in the container in _items and retains it, and the
 * removal methods undo both. Changes only mark the layout dirty; doLayout then measures the items,
 * sizes the container and places them, at the latest on entering the scene or before a visit.
 * Touches on items arrive through interceptTouchEvent, which turns them into a selected index and
 * a callback.
 */
#include "engine/ui/ListView.h"

#include <algorithm>

namespace engine {

ListView::ListView() = default;

ListView::~ListView() {
    // Balances the retain that addChild took for each entry still in the list.
    for (Widget* item : _items) item->release();
}

ListView* ListView::create() {
    return initialized(new ListView);
}

bool ListView::init() {
    if (!ScrollView::init()) return false;
    setDirection(Direction::VERTICAL);
    return true;
}

std::string ListView::getDescription() const {
    return "<ListView | name = " + _name + ">";
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    // The base call comes first because it decides the child's parent, and the test below accepts
    // only widgets that ended up in the inner container.
    ScrollView::addChild(child, localZOrder, name);
    auto* item = dynamic_cast<Widget*>(child);
    if (!item || child == _innerContainer || child->getParent() != _innerContainer) return;
    // A widget already listed is not added or retained twice, so one release per entry stays
    // correct.
    if (std::find(_items.begin(), _items.end(), item) != _items.end()) return;
    item->retain();
    _items.push_back(item);
    requestDoLayout();
}

void ListView::removeChild(Node* child, bool cleanup) {
    auto it = std::find(_items.begin(), _items.end(), child);
    if (it != _items.end()) {
        Widget* item = *it;
        // The entry goes first, so the list no longer names the item while the base class detaches
        // it. The list's own reference keeps the item alive until the release after that call.
        _items.erase(it);
        ScrollView::removeChild(item, cleanup);
        item->release();
        requestDoLayout();
        return;
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    for (Widget* item : _items) item->release();
    _items.clear();
    _curSelectedIndex = -1;
    requestDoLayout();
}

void ListView::pushBackCustomItem(Widget* item) {
    if (item) addChild(item, item->getLocalZOrder());
}

void ListView::insertCustomItem(Widget* item, int index) {
    // An item that already has a parent is refused, this list's own items included, so this cannot
    // be used to reorder.
    if (!item || item->getParent()) return;
    pushBackCustomItem(item);
    auto it = std::find(_items.begin(), _items.end(), item);
    if (it == _items.end()) return;
    _items.erase(it);
    // pushBackCustomItem put the item last, and here it moves to its place with its retain
    // untouched. The index is clamped after the erase: adding D to A, B, C at 1 gives A, D, B, C,
    // while 9 becomes 3 (the end) and -2 becomes 0.
    _items.insert(_items.begin() + std::clamp<ptrdiff_t>(index, 0, ptrdiff_t(_items.size())), item);
}

void ListView::removeItem(int index) {
    if (Widget* item = getItem(index)) removeChild(item, true);
}

void ListView::removeLastItem() {
    // On an empty list this asks for index -1, which getItem answers with null, so nothing
    // happens.
    removeItem(int(_items.size()) - 1);
}

void ListView::removeAllItems() {
    removeAllChildrenWithCleanup(true);
}

Widget* ListView::getItem(int index) const {
    if (index < 0 || size_t(index) >= _items.size()) return nullptr;
    return _items[size_t(index)];
}

int ListView::getIndex(Widget* item) const {
    auto it = std::find(_items.begin(), _items.end(), item);
    return it == _items.end() ? -1 : int(it - _items.begin());
}

void ListView::setGravity(Gravity gravity) {
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin) {
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setDirection(Direction direction) {
    // A list runs one way only.
    ScrollView::setDirection(direction == Direction::HORIZONTAL ? Direction::HORIZONTAL
                                                                : Direction::VERTICAL);
    requestDoLayout();
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    requestDoLayout();
}

void ListView::doLayout() {
    // The flag stops a nested call, should resizing the container or moving an item lead back
    // here, from changing _items under the loops below.
    if (_inLayout || !_innerContainer) return;
    _inLayout = true;
    // Items taken out of the container some other way are no longer items.
    for (auto it = _items.begin(); it != _items.end();) {
        if ((*it)->getParent() == _innerContainer) {
            ++it;
            continue;
        }
        (*it)->release();
        it = _items.erase(it);
    }
    const bool vertical = getDirection() != Direction::HORIZONTAL;
    float length = 0;
    for (size_t i = 0; i < _items.size(); ++i) {
        const Size s = _items[i]->getBoundingBox().size;
        // The margin stands only between items: three items 50 high with a margin of 10 need 50 +
        // 60 + 60 = 170.
        length += (vertical ? s.height : s.width) + (i ? _itemsMargin : 0.f);
    }
    setInnerContainerSize(vertical ? Size(_contentSize.width, length) : Size(length, _contentSize.height));
    // The size is read back because placement must follow what the container really has, which
    // need not equal the length asked for.
    const Size inner = getInnerContainerSize();
    float cursor = vertical ? inner.height : 0.f;
    for (Widget* item : _items) {
        const Size s = item->getBoundingBox().size;
        const Vec2 a = item->getAnchorPoint();
        Vec2 p;
        // Positions refer to the anchor point, hence the anchor terms. For an item 100 wide with
        // anchor 0.5 in a container 300 wide, left gives x = 50, right 250 and centre 150. A
        // gravity meant for the other axis falls to the default.
        if (vertical) {
            // Gravity across a column: left (the default), right or centre.
            p.x = _gravity == Gravity::RIGHT               ? inner.width - (1 - a.x) * s.width
                  : _gravity == Gravity::CENTER_HORIZONTAL ? inner.width / 2 - (0.5f - a.x) * s.width
                                                           : a.x * s.width;
            // y grows upwards, so a column starts at the container's height and counts down. With
            // height 170, items 50 high, anchor 0.5 and margin 10, the first sits at 145 and the
            // next at 85.
            p.y = cursor - (1 - a.y) * s.height;
            cursor -= s.height + _itemsMargin;
        } else {
            // Across a row: top (the default), bottom or centre.
            p.y = _gravity == Gravity::BOTTOM            ? a.y * s.height
                  : _gravity == Gravity::CENTER_VERTICAL ? inner.height / 2 - (0.5f - a.y) * s.height
                                                         : inner.height - (1 - a.y) * s.height;
            p.x = cursor + a.x * s.width;
            cursor += s.width + _itemsMargin;
        }
        item->setPosition(p);
    }
    // Clears the dirty flag last, so layout requests raised by the pass itself do not cause
    // another one.
    Layout::doLayout();
    _inLayout = false;
}

void ListView::onEnter() {
    if (isLayoutDirty()) doLayout();
    ScrollView::onEnter();
}

void ListView::onVisit() {
    if (isLayoutDirty()) doLayout();
    ScrollView::onVisit();
}

void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) {
    ScrollView::interceptTouchEvent(type, sender, touch, event);
    if (type != TouchEventType::BEGAN && type != TouchEventType::ENDED) return;
    // The item is the child of the container that holds the touched widget.
    Node* node = sender;
    while (node && node->getParent() != _innerContainer) node = node->getParent();
    // The climb ends with null when the sender is not inside the container. getIndex then returns
    // -1 and the selection stays as it was.
    const int index = getIndex(dynamic_cast<Widget*>(node));
    if (index < 0) return;
    // Stored before the callback, so the handler can already read the new index.
    _curSelectedIndex = index;
    if (_listViewCallback) {
        // The handler may drop the last outside reference to the list, so one is held until it
        // returns.
        RefPtr<Widget> keep(this);
        _listViewCallback(this, type == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START
                                                              : EventType::ON_SELECTED_ITEM_END);
    }
}

Widget* ListView::createCloneInstance() {
    return ListView::create();
}

void ListView::copySpecialProperties(Widget* model) {
    auto* view = dynamic_cast<ListView*>(model);
    if (!view) return;
    ScrollView::copySpecialProperties(model);
    setGravity(view->_gravity);
    setItemsMargin(view->_itemsMargin);
    _listViewCallback = view->_listViewCallback;
}

void ListView::copyClonedWidgetChildren(Widget* model) {
    auto* view = dynamic_cast<ListView*>(model);
    if (!view) return ScrollView::copyClonedWidgetChildren(model);
    // Copies follow _items rather than the child order, because insertCustomItem changes only the
    // former. Children that are not items are not copied here.
    for (Widget* item : view->_items) {
        if (Widget* copy = item->clone()) pushBackCustomItem(copy);
    }
}

}  // namespace engine
