#pragma once

#include <functional>
#include <string>

#include "engine/ui/Layout.h"

namespace engine {

// A clipping window onto a larger inner container. Children added to the view go into the container,
// which a drag moves along the scroll direction, always covering the view. A drag that starts on a child
// widget scrolls too once it has moved far enough.
class ScrollView : public Layout {
public:
    enum class Direction { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType { SCROLL_TO_TOP, SCROLL_TO_BOTTOM, SCROLL_TO_LEFT, SCROLL_TO_RIGHT, SCROLLING };
    using ScrollViewCallback = std::function<void(Ref*, EventType)>;
    // How far (in points) a child's touch moves before the view takes it as a scroll.
    static constexpr float SCROLL_THRESHOLD = 7.f;

    static ScrollView* create();
    static ScrollView* createInstance() { return create(); }
    ~ScrollView() override;
    bool init() override;
    std::string getDescription() const override;
    const char* getReaderName() const override { return "ScrollViewReader"; }

    Layout* getInnerContainer() const { return _innerContainer; }
    // Never smaller than the view.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);  // clamped to keep the view covered
    const Vec2& getInnerContainerPosition() const;
    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    void addEventListener(ScrollViewCallback callback) { _eventCallback = std::move(callback); }

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // 0 is the top (or left) end, 100 the other.
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    // The same moves spread over `time` seconds of frames (none or less: at once); attenuated slows
    // down toward the end. A drag, a jump or another scroll stops one under way.
    void scrollToTop(float time, bool attenuated);
    void scrollToBottom(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    bool isAutoScrolling() const { return _autoScrolling; }

    using Layout::addChild;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // The container's children (the view's own list holds only the container).
    const std::vector<Node*>& getInnerChildren() const;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event) override;

protected:
    ScrollView();
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void onSizeChanged() override;
    void scrollBy(const Vec2& delta);
    void emit(EventType type);
    Vec2 topPosition() const;
    Vec2 bottomPosition() const;
    Vec2 leftPosition() const;
    Vec2 rightPosition() const;
    Vec2 percentVerticalPosition(float percent) const;
    Vec2 percentHorizontalPosition(float percent) const;
    void jumpTo(const Vec2& position);
    void scrollTo(const Vec2& position, float time, bool attenuated);
    void stopAutoScroll();
    void stepAutoScroll(float dt);

    Layout* _innerContainer = nullptr;  // a child of the view
    Direction _direction = Direction::VERTICAL;
    bool _bounceEnabled = false;
    bool _inertiaScrollEnabled = true;
    bool _childTouchScrolling = false;
    ScrollViewCallback _eventCallback;
    bool _autoScrolling = false;
    bool _autoScrollAttenuated = false;
    float _autoScrollTime = 0.f;
    float _autoScrollElapsed = 0.f;
    Vec2 _autoScrollFrom;
    Vec2 _autoScrollTo;
};

}  // namespace engine
