#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/lua/Handler.h"
#include "engine/ui/Layout.h"

// A carousel: copies of the template children stand on a horizontal circle seen from above; the front
// item is centred at full size, the others shrink towards the sides and the back half is hidden. Drag
// to turn it, flick to step one item, tap an item's "icon" to bring it to the front. Every release
// settles on one item and reports the new selected index to the listener and the script handler.
class Coverflow : public engine::Layout {
public:
    using SelectedListener = std::function<void(engine::Widget*, int)>;
    // One item a degree: past that the items only stack at the front, and an interval given in
    // radians by mistake would clone hundreds of thousands of them.
    static constexpr int kMaxItems = 360;

    static Coverflow* create();
    static engine::Ref* createInstance() { return create(); }
    ~Coverflow() override;
    std::string getDescription() const override;

    virtual int getSelectedIndex() const { return _selectedIndex; }
    virtual void setSelectedIndex(int index) { _selectedIndex = index; }
    virtual float getRadius() const { return _radius; }
    virtual void setRadius(float radius) { _radius = radius; }
    virtual float getIntervalDegree() const { return _intervalDegree; }
    // Refused, with a log line, when it would give more than kMaxItems items: the previous one stays.
    virtual void setIntervalDegree(float degree);
    virtual float getMinScale() const { return _minScale; }
    virtual void setMinScale(float scale) { _minScale = scale; }
    // A copy of the item list; each item carries one more reference, for the caller to release.
    virtual std::vector<engine::Widget*> getItems() const;

    // Turns the template children into the items, once the templates and the properties are set.
    void layout();
    engine::Widget* getSelectedItem() const;
    void addEventListener(SelectedListener listener) { _listener = std::move(listener); }
    // Replaces (and so gives back) the one before.
    void addScriptEventHandler(engine::lua::Handler handler) { _scriptHandler = std::move(handler); }
    int getScriptEventHandler() const { return _scriptHandler.ref(); }
    bool isSettling() const;
    int getTargetIndex() const { return _targetIndex; }
    float getOffsetX() const { return _offset.x; }

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

protected:
    Coverflow() = default;
    // Milliseconds since start-up.
    virtual int nowMillis() const;

    void updateCoverflow(int index, float offset);
    void updateOffset(float dt);
    int checkSelectedItem();
    void scrollToIndex(int index);
    void handleClick(engine::Touch* touch);
    void handleTouchUp(engine::Touch* touch);

private:
    void releaseItems();

    int _selectedIndex = -1;
    float _radius = 2000.f;
    float _intervalDegree = 30.f;
    float _minScale = 0.5f;
    std::vector<engine::Widget*> _items;  // retained
    int _touchStartTime = -1;             // -1 until the first touch
    float _settleSpeed = 2000.f;
    int _targetIndex = -1;  // -1 until the first release
    engine::Vec2 _offset;
    engine::lua::Handler _scriptHandler;
    SelectedListener _listener;
};
