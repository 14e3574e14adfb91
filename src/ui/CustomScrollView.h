#pragma once

#include "engine/ui/Layout.h"

// A window onto oversized content (a map): its first child is the container, panned with one finger
// and zoomed about the fingers' midpoint with two, always covering the window. Every change of zoom is
// announced as EVENT_MAP_ZOOM with the new "scale" and the view's "name".
class CustomScrollView : public engine::Layout {
public:
    static CustomScrollView* create();
    static engine::Ref* createInstance() { return create(); }
    ~CustomScrollView() override;
    std::string getDescription() const override;

    // Binds the first child as the container and computes the zoom limits from its content size.
    void initScrollView();
    void scrollBy(float dx, float dy);
    void scrollBySmooth(float dx, float dy, float duration);
    void scrollToCenter();
    void scrollToTarget(engine::Node* target);
    void scrollToTargetSmooth(engine::Node* target, float duration);
    void zoomTo(float scale);
    void zoomBy(float factor);
    void zoomToMin();
    float getMinZoomValue() const { return _minZoom; }
    float getMaxZoomValue() const { return _maxZoom; }
    // The bound container while it is still the view's child, else null.
    engine::Node* getContainer() const;

    void interceptTouchEvent(TouchEventType type, engine::Widget* sender, engine::Touch* touch,
                             engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;

protected:
    CustomScrollView() = default;
    engine::Vec2 _computeScroll(float x, float y) const;
    void _scrollTo(float x, float y);
    void _scrollToSmooth(float x, float y, float duration);
    void _adjust(const engine::Vec2& p, const engine::Vec2& q);

private:
    engine::Node* _container = nullptr;  // not retained: the view's first child
    float _minZoom = 1.f;
    float _maxZoom = 1.f;
};
