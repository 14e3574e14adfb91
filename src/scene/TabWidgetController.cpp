/*
 * Keeps at most one tab open in a panel with a row of headers and a matching row of pages. load
 * resets the index, show fetches the containers from the loaded panel and passes the bag's
 * "tabIndex" to showTab, and showTab closes the old tab before it opens the new one. The plain
 * kind ignores a repeated choice, while the check kind closes the tab on it.
 */
#include "scene/TabWidgetController.h"

#include "engine/ui/Widget.h"

namespace {

engine::Widget* childWidget(engine::Widget* container, int index) {
    if (!container || index < 0) return nullptr;
    const auto& children = container->getChildren();
    if (index >= static_cast<int>(children.size())) return nullptr;
    // The cast gives null for a child that is not a widget, so callers treat it like a missing
    // one.
    return dynamic_cast<engine::Widget*>(children[index]);
}

int childCount(engine::Widget* container) {
    return container ? static_cast<int>(container->getChildren().size()) : 0;
}

}  // namespace

namespace tabs {

void Containers::attach(engine::Widget* tabBar, engine::Widget* tabContent) {
    bar = tabBar;
    content = tabContent;
    count = childCount(tabBar);
}

void Containers::setOpen(int index, bool open, bool lockOpenHeader) const {
    // Indexes past the containers are a caller error; they change nothing.
    if (engine::Widget* header = childWidget(bar, index)) {
        header->setHighlighted(open);
        // The plain kind locks its open header against touches; the check kind leaves it
        // touchable, so that the open tab can be chosen again.
        if (lockOpenHeader) header->setTouchEnabled(!open);
    }
    if (engine::Widget* page = childWidget(content, index)) page->setVisible(open);
}

}  // namespace tabs

void TabWidgetController::load(ExtraParams& params) {
    // With -1 no tab counts as open, so the first showTab after loading opens its tab even if the
    // same one was open before.
    _currentTabIndex = -1;
    _tabs.forget();
    WidgetController::load(params);
}

void TabWidgetController::show(ExtraParams& params) {
    engine::RefPtr<WidgetController> self(this);
    WidgetController::show(params);
    if (!getUIWidget()) return;
    _tabs.attach(getTabBarWidget(), getTabContentWidget());
    showTab(params.getIntValue("tabIndex"));
}

void TabWidgetController::setTabOpen(int index, bool open) {
    // The containers went with an unloaded panel; a script may still switch tabs afterwards.
    if (getUIWidget()) _tabs.setOpen(index, open, true);
    if (open)
        onShowTab(index);
    else
        onHideTab(index);
}

void TabWidgetController::showTab(int index) {
    engine::RefPtr<WidgetController> self(this);
    if (index == _currentTabIndex) return;
    if (_currentTabIndex >= 0) setTabOpen(_currentTabIndex, false);
    _currentTabIndex = index;
    setTabOpen(index, true);
}

void CheckTabWidgetController::load(ExtraParams& params) {
    _currentTabIndex = -1;
    _tabs.forget();
    WidgetController::load(params);
}

void CheckTabWidgetController::show(ExtraParams& params) {
    engine::RefPtr<WidgetController> self(this);
    WidgetController::show(params);
    if (!getUIWidget()) return;
    _tabs.attach(getTabBarWidget(), getTabContentWidget());
    showTab(params.getIntValue("tabIndex"));
}

void CheckTabWidgetController::setTabOpen(int index, bool open) {
    if (getUIWidget()) _tabs.setOpen(index, open, false);
    // Notified against the index as it stands now: -1 means no tab was (or will be) open.
    const bool none = _currentTabIndex == -1;
    if (open)
        none ? onCheckTab(index) : onShowTab(index);
    else
        none ? onUncheckTab(index) : onHideTab(index);
}

void CheckTabWidgetController::showTab(int index) {
    engine::RefPtr<WidgetController> self(this);
    if (index == _currentTabIndex) {
        // Cleared before the notice, so setTabOpen finds -1 and calls onUncheckTab rather than
        // onHideTab.
        _currentTabIndex = -1;
        setTabOpen(index, false);
        return;
    }
    if (_currentTabIndex >= 0) setTabOpen(_currentTabIndex, false);
    setTabOpen(index, true);
    // Set last: from -1, choosing tab 1 gives onCheckTab(1); choosing tab 2 next gives
    // onHideTab(1) and onShowTab(2), because the index is still 1 during both.
    _currentTabIndex = index;
}
