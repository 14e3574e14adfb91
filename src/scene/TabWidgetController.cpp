#include "scene/TabWidgetController.h"

#include "engine/ui/Widget.h"

namespace {

engine::Widget* childWidget(engine::Widget* container, int index) {
    if (!container || index < 0) return nullptr;
    const auto& children = container->getChildren();
    if (index >= static_cast<int>(children.size())) return nullptr;
    return dynamic_cast<engine::Widget*>(children[index]);
}

int childCount(engine::Widget* container) {
    return container ? static_cast<int>(container->getChildren().size()) : 0;
}

}  // namespace

namespace tabs {

void setTabOpen(engine::Widget* bar, engine::Widget* content, int index, bool open, bool lockOpenHeader) {
    // Indexes past the containers are a caller error; they change nothing.
    if (engine::Widget* header = childWidget(bar, index)) {
        header->setHighlighted(open);
        if (lockOpenHeader) header->setTouchEnabled(!open);
    }
    if (engine::Widget* page = childWidget(content, index)) page->setVisible(open);
}

}  // namespace tabs

void TabWidgetController::load(ExtraParams& params) {
    _currentTabIndex = -1;
    forgetContainers();
    WidgetController::load(params);
}

void TabWidgetController::show(ExtraParams& params) {
    engine::RefPtr<WidgetController> self(this);
    WidgetController::show(params);
    if (!getUIWidget()) return;
    _tabBar = getTabBarWidget();
    _tabContent = getTabContentWidget();
    _tabCount = childCount(_tabBar);
    showTab(params.getIntValue("tabIndex"));
}

void TabWidgetController::forgetContainers() {
    _tabCount = 0;
    _tabBar = _tabContent = nullptr;
}

void TabWidgetController::setTabOpen(int index, bool open) {
    // The containers went with an unloaded panel; a script may still switch tabs afterwards.
    if (getUIWidget()) tabs::setTabOpen(_tabBar, _tabContent, index, open, true);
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
    forgetContainers();
    WidgetController::load(params);
}

void CheckTabWidgetController::show(ExtraParams& params) {
    engine::RefPtr<WidgetController> self(this);
    WidgetController::show(params);
    if (!getUIWidget()) return;
    _tabBar = getTabBarWidget();
    _tabContent = getTabContentWidget();
    _tabCount = childCount(_tabBar);
    showTab(params.getIntValue("tabIndex"));
}

void CheckTabWidgetController::forgetContainers() {
    _tabCount = 0;
    _tabBar = _tabContent = nullptr;
}

void CheckTabWidgetController::setTabOpen(int index, bool open) {
    if (getUIWidget()) tabs::setTabOpen(_tabBar, _tabContent, index, open, false);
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
        _currentTabIndex = -1;
        setTabOpen(index, false);
        return;
    }
    if (_currentTabIndex >= 0) setTabOpen(_currentTabIndex, false);
    setTabOpen(index, true);
    _currentTabIndex = index;
}
