#pragma once

#include <functional>
#include <vector>

#include "engine/ui/Layout.h"

namespace engine {

// Pages side by side, one shown at a time: every child panel is a page, placed one view width to
// the right of the one before; the current page fills the view. A horizontal drag moves the pages
// with the finger, and letting go turns to the next or previous page once the drag passed a quarter
// of the width (else the current page comes back). The view clips what lies outside it.
class PageView : public Layout {
public:
    enum class EventType { TURNING = 0 };
    using PageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();
    static PageView* createInstance() { return create(); }
    ~PageView() override;
    bool init() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "PageViewReader"; }

    void addPage(Layout* page);
    void insertPage(Layout* page, int index);
    void removePage(Layout* page);
    void removePageAtIndex(int index);
    void removeAllPages();
    const std::vector<Layout*>& getPages() const { return _pages; }
    // Null when out of range.
    Layout* getPage(int index) const;
    int getCurPageIndex() const { return _curPageIndex; }
    // Shows the page at once (clamped to the pages there are); tells the listener when it changes.
    void scrollToPage(int index);
    void setCurPageIndex(int index) { scrollToPage(index); }
    void addEventListener(PageViewCallback callback) { _pageViewCallback = std::move(callback); }

    void doLayout() override;

    using Layout::addChild;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) override;
    void onEnter() override;

protected:
    void onVisit() override;
    PageView();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void onSizeChanged() override;
    void placePages(float dragOffset);
    void dragBy(float dx);
    void endDrag();
    void forgetPage(Layout* page);

    std::vector<Layout*> _pages;  // retained, in page order
    int _curPageIndex = 0;
    float _dragOffset = 0.f;
    bool _dragging = false;
    bool _childTouchDragging = false;
    PageViewCallback _pageViewCallback;
};

}  // namespace engine
