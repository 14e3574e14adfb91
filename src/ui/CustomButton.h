#pragma once

#include <string>
#include <vector>

#include "engine/ui/Button.h"

// A button whose touch area is a polygon inside its rectangle (irregular buildings on the map). The
// polygon is in the button's unscaled content space with the origin at the top-left corner and y
// growing downwards; an empty polygon is the whole rectangle.
class CustomButton : public engine::Button {
public:
    // texType: 0 image files, 1 sprite-frame names. Null when the images cannot be loaded.
    static CustomButton* createCustomButton(const std::string& normal, const std::string& pressed,
                                            const std::string& disabled, int texType);
    std::string getDescription() const override;

    void setClickRectArray(const std::vector<engine::Vec2>& points) { _clickRect = points; }
    const std::vector<engine::Vec2>& getClickRectArray() const { return _clickRect; }
    bool hitTest(const engine::Vec2& worldPoint) override;
    // The even-odd crossing test; the polygon closes from its last point to its first.
    static bool validateRoom(const std::vector<engine::Vec2>& points, const engine::Vec2& point);

protected:
    CustomButton() = default;
    engine::Widget* createCloneInstance() override;
    void copySpecialProperties(engine::Widget* model) override;

private:
    std::vector<engine::Vec2> _clickRect;
};

// A button whose touch listener runs at a fixed dispatch priority instead of the scene-graph order,
// so it hears touches before (below 0) or after (above 0) everything on screen. While the priority is
// 0, which the dispatcher keeps for the scene graph, it listens like any other button.
class FixedPriorityButton : public engine::Button {
public:
    static FixedPriorityButton* createCustomButton(const std::string& normal, const std::string& pressed,
                                                   const std::string& disabled, int texType);
    std::string getDescription() const override;

    void setFixedPriority(int priority);
    int getFixedPriority() const { return _fixedPriority; }
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

protected:
    FixedPriorityButton() = default;
    void registerTouchListener() override;
    engine::Widget* createCloneInstance() override;
    void copySpecialProperties(engine::Widget* model) override;

private:
    int _fixedPriority = 0;
};
