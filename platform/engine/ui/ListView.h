#pragma once

#include <functional>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

// A scroll view whose child widgets (its items) stand in one column (vertical) or one row
// (horizontal), in the order they were added, `itemsMargin` apart, starting at the top (or left)
// end. The inner container grows to hold them all. Gravity places each item across the list.
class ListView : public ScrollView {
public:
    enum class Gravity { LEFT = 0, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    enum class EventType { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    using ListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();
    static ListView* createInstance() { return create(); }
    ~ListView() override;
    bool init() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "ListViewReader"; }

    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, int index);
    void removeItem(int index);
    void removeLastItem();
    void removeAllItems();
    // Null when out of range.
    Widget* getItem(int index) const;
    const std::vector<Widget*>& getItems() const { return _items; }
    // -1 when the widget is not an item of this list.
    int getIndex(Widget* item) const;
    int getCurSelectedIndex() const { return _curSelectedIndex; }

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setDirection(Direction direction) override;
    void addEventListener(ListViewCallback callback) { _listViewCallback = std::move(callback); }

    // Lays the items out now (it also happens before drawing and on entering the scene).
    void refreshView() { doLayout(); }
    void doLayout() override;

    using ScrollView::addChild;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) override;
    void onEnter() override;

protected:
    void onVisit() override;
    ListView();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void onSizeChanged() override;

    std::vector<Widget*> _items;  // the container's child widgets, in list order
    Gravity _gravity = Gravity::LEFT;
    float _itemsMargin = 0.f;
    int _curSelectedIndex = -1;
    bool _inLayout = false;
    ListViewCallback _listViewCallback;
};

}  // namespace engine
