/*
 * Shows child layouts side by side, one view width apart, and turns them by dragging. addChild
 * lists and retains the pages, and placePages positions them from two shared values, _curPageIndex
 * and _dragOffset. Drags come either from touches on the view itself or, through
 * interceptTouchEvent, from touches on widgets inside it; both feed dragBy and finish in endDrag.
 * endDrag picks the target and scrollToPage settles on it at once, without animation, and reports
 * a change of page.
 */
#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Touch.h"
#include "engine/ui/ScrollView.h"

namespace engine {

PageView::PageView() = default;

PageView::~PageView() {
    // Gives back the reference that addChild took for each page.
    for (Layout* page : _pages) page->release();
}

PageView* PageView::create() {
    return initialized(new PageView);
}

bool PageView::init() {
    if (!Layout::init()) return false;
    // Neighbouring pages lie outside the view's rectangle, and clipping is what hides them.
    setClippingEnabled(true);
    setTouchEnabled(true);
    return true;
}

std::string PageView::getDescription() const {
    return "<PageView | name = " + _name + ">";
}

void PageView::addChild(Node* child, int localZOrder, const std::string& name) {
    Layout::addChild(child, localZOrder, name);
    auto* page = dynamic_cast<Layout*>(child);
    // Other kinds of children stay ordinary children: they are not listed and do not move with the
    // pages.
    if (!page || child->getParent() != this) return;
    if (std::find(_pages.begin(), _pages.end(), page) != _pages.end()) return;
    page->retain();
    _pages.push_back(page);
    requestDoLayout();
}

void PageView::forgetPage(Layout* page) {
    auto it = std::find(_pages.begin(), _pages.end(), page);
    if (it == _pages.end()) return;
    _pages.erase(it);
    page->release();
    // Keeps the index on an existing page: with three pages and index 2, losing one gives 1. The
    // inner max makes the upper bound 0 for an empty list, as clamp needs bounds in order.
    _curPageIndex = std::clamp(_curPageIndex, 0, std::max(0, int(_pages.size()) - 1));
    requestDoLayout();
}

void PageView::removeChild(Node* child, bool cleanup) {
    // The base call may drop the last reference to a child that is not a page, and the cast after
    // it still needs a live object.
    RefPtr<Node> keep(child);
    Layout::removeChild(child, cleanup);
    if (auto* page = dynamic_cast<Layout*>(child)) forgetPage(page);
}

void PageView::removeAllChildrenWithCleanup(bool cleanup) {
    Layout::removeAllChildrenWithCleanup(cleanup);
    for (Layout* page : _pages) page->release();
    _pages.clear();
    _curPageIndex = 0;
}

void PageView::addPage(Layout* page) {
    if (page) addChild(page, page->getLocalZOrder());
}

void PageView::insertPage(Layout* page, int index) {
    if (!page || page->getParent()) return;
    addPage(page);
    auto it = std::find(_pages.begin(), _pages.end(), page);
    if (it == _pages.end()) return;
    _pages.erase(it);
    // The page was appended by addPage and moves here with its retain intact. Clamping after the
    // erase makes the page count the largest index, which means the end.
    _pages.insert(_pages.begin() + std::clamp<ptrdiff_t>(index, 0, ptrdiff_t(_pages.size())), page);
}

void PageView::removePage(Layout* page) {
    if (page && page->getParent() == this) removeChild(page, true);
}

void PageView::removePageAtIndex(int index) {
    removePage(getPage(index));
}

void PageView::removeAllPages() {
    // Works on a copy because each removal erases from _pages through removeChild and forgetPage,
    // which would upset a loop over the member.
    const std::vector<Layout*> pages = _pages;
    for (Layout* page : pages) removePage(page);
}

Layout* PageView::getPage(int index) const {
    if (index < 0 || size_t(index) >= _pages.size()) return nullptr;
    return _pages[size_t(index)];
}

void PageView::scrollToPage(int index) {
    if (_pages.empty()) return;
    const int target = std::clamp(index, 0, int(_pages.size()) - 1);
    const bool changed = target != _curPageIndex;
    _curPageIndex = target;
    // Cleared before doLayout, so the target page lands exactly in the view.
    _dragOffset = 0;
    doLayout();
    // Asking for the page already shown places the pages again but raises no event.
    if (changed && _pageViewCallback) {
        RefPtr<Widget> keep(this);
        _pageViewCallback(this, EventType::TURNING);
    }
}

void PageView::placePages(float dragOffset) {
    // Pages taken out of the view some other way are no longer pages.
    for (auto it = _pages.begin(); it != _pages.end();) {
        if ((*it)->getParent() == this) {
            ++it;
            continue;
        }
        (*it)->release();
        it = _pages.erase(it);
    }
    // The loop above may have shortened the list, so the index is checked again before positions
    // are derived from it.
    _curPageIndex = std::clamp(_curPageIndex, 0, std::max(0, int(_pages.size()) - 1));
    const float width = _contentSize.width;
    for (size_t i = 0; i < _pages.size(); ++i) {
        Layout* page = _pages[i];
        const Size s = page->getBoundingBox().size;
        const Vec2 a = page->getAnchorPoint();
        // With a width of 300, index 1 and an offset of -50, the left edges of pages 0, 1 and 2
        // are at -350, -50 and 250. The anchor terms turn these edges into positions.
        page->setPosition(float(int(i) - _curPageIndex) * width + dragOffset + a.x * s.width, a.y * s.height);
    }
}

void PageView::doLayout() {
    // Passing the current offset keeps pages where the finger has them when a layout happens
    // during a drag.
    placePages(_dragOffset);
    Layout::doLayout();
}

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    requestDoLayout();
}

void PageView::onEnter() {
    if (isLayoutDirty()) doLayout();
    Layout::onEnter();
}

void PageView::onVisit() {
    if (isLayoutDirty()) doLayout();
    Layout::onVisit();
}

void PageView::dragBy(float dx) {
    if (_pages.empty()) return;
    const float width = _contentSize.width;
    // The first page cannot move right of the view, nor the last left of it.
    const float maxOffset = float(_curPageIndex) * width;
    // Both limits depend on the current page. With three pages 300 wide, page 0 allows -600 to 0
    // and page 1 allows -300 to 300.
    const float minOffset = -float(int(_pages.size()) - 1 - _curPageIndex) * width;
    _dragOffset = std::clamp(_dragOffset + dx, minOffset, maxOffset);
    placePages(_dragOffset);
}

void PageView::endDrag() {
    const float width = _contentSize.width;
    int target = _curPageIndex;
    if (width > 0) {
        // Far enough: as many pages as the drag covered, at least one.
        const float pages = -_dragOffset / width;
        // A drag must pass a quarter of the width to turn the page. At width 300, an offset of -80
        // is 0.27 pages, rounds to 0 and is raised to one page forward; -460 is 1.53 and turns
        // two; 60 turns none.
        if (std::fabs(_dragOffset) > width / 4)
            target +=
                pages > 0 ? std::max(1, int(std::lround(pages))) : std::min(-1, int(std::lround(pages)));
    }
    // The drag state is reset before scrollToPage, whose callback may look at or scroll the view
    // again.
    _dragOffset = 0;
    _dragging = false;
    const int before = _curPageIndex;
    scrollToPage(target);
    if (_curPageIndex == before) doLayout();
}

bool PageView::onTouchBegan(Touch* touch, Event* event) {
    // A touch the base class refuses must not start a drag.
    if (!Layout::onTouchBegan(touch, event)) return false;
    _dragging = true;
    _dragOffset = 0;
    return true;
}

void PageView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    if (_dragging) dragBy(touch->getDelta().x);
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    // Handlers run by the base call may release the view, and _dragging is read after it.
    RefPtr<Widget> keep(this);
    Layout::onTouchEnded(touch, event);
    if (_dragging) endDrag();
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    Layout::onTouchCancelled(touch, event);
    if (_dragging) endDrag();
}

void PageView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) {
    RefPtr<Widget> keep(this);
    switch (type) {
        case TouchEventType::BEGAN:
            _childTouchDragging = false;
            _dragOffset = 0;
            break;
        case TouchEventType::MOVED:
            // Small movements leave the press to the child widget. Once the threshold is passed
            // the flag stays set, even if the finger comes back, until the touch ends or a new one
            // begins.
            if (touch->getLocation().distance(touch->getStartLocation()) > ScrollView::SCROLL_THRESHOLD)
                _childTouchDragging = true;
            if (_childTouchDragging) {
                // The press on a page's widget turned into a page drag.
                if (sender && sender != this) sender->setHighlighted(false);
                // Only the latest step is added, so the pages do not jump by the distance covered
                // before the threshold.
                dragBy(touch->getDelta().x);
            }
            break;
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            // A cancelled touch settles like a finished one, so pages are not left between two
            // positions.
            if (_childTouchDragging) endDrag();
            _childTouchDragging = false;
            break;
    }
    Layout::interceptTouchEvent(type, sender, touch, event);
}

Widget* PageView::createCloneInstance() {
    return PageView::create();
}

void PageView::copySpecialProperties(Widget* model) {
    auto* view = dynamic_cast<PageView*>(model);
    if (!view) return;
    Layout::copySpecialProperties(model);
    _pageViewCallback = view->_pageViewCallback;
}

void PageView::copyClonedWidgetChildren(Widget* model) {
    Layout::copyClonedWidgetChildren(model);
    // Set after the pages are cloned, since placePages clamps the index to the pages present and
    // would pull it to 0 in an empty view.
    if (auto* view = dynamic_cast<PageView*>(model)) _curPageIndex = view->_curPageIndex;
    requestDoLayout();
}

}  // namespace engine
