#pragma once

#include "scene/WidgetController.h"

// The i-th header of the tab bar opens the i-th page of the tab content.
namespace tabs {
// The tab bar and content of the loaded panel; they belong to it and are forgotten when another loads.
struct Containers {
    int count = 0;
    engine::Widget* bar = nullptr;
    engine::Widget* content = nullptr;

    void attach(engine::Widget* tabBar, engine::Widget* tabContent);
    void forget() { *this = {}; }
    // Opens or closes one tab: the header is highlighted while open, the page visible while open. A
    // header that stays pressable while open lets the panel close its tab again (check tabs).
    void setOpen(int index, bool open, bool lockOpenHeader) const;
};
}  // namespace tabs

// A tabbed panel where exactly one page is open once shown; the open tab's header ignores touches.
class TabWidgetController : public WidgetController {
public:
    void load(ExtraParams& params) override;
    void show(ExtraParams& params) override;
    using WidgetController::show;

    virtual void onShowTab(int) {}
    virtual void onHideTab(int) {}
    virtual engine::Widget* getTabBarWidget() = 0;
    virtual engine::Widget* getTabContentWidget() = 0;

    void showTab(int index);
    int getCurrentTabIndex() const { return _currentTabIndex; }
    int getTabCount() const { return _tabs.count; }

private:
    void setTabOpen(int index, bool open);

    tabs::Containers _tabs;
    int _currentTabIndex = -1;
};

// A tabbed panel where pressing the open tab closes it, so that no page may be open.
class CheckTabWidgetController : public WidgetController {
public:
    void load(ExtraParams& params) override;
    void show(ExtraParams& params) override;
    using WidgetController::show;

    virtual void onShowTab(int) {}
    virtual void onHideTab(int) {}
    virtual void onCheckTab(int) {}
    virtual void onUncheckTab(int) {}
    virtual engine::Widget* getTabBarWidget() = 0;
    virtual engine::Widget* getTabContentWidget() = 0;

    void showTab(int index);
    int getCurrentTabIndex() const { return _currentTabIndex; }
    int getTabCount() const { return _tabs.count; }

private:
    void setTabOpen(int index, bool open);

    tabs::Containers _tabs;
    int _currentTabIndex = -1;
};
