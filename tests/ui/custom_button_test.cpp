/*
 * Checks which touches reach the custom buttons and in what order. The helper `placed` puts a 100
 * by 100 button into the scene and records its touch phases, `tap` sends a press and a release,
 * and the tests compare the recorded phases with what should have arrived. CustomButton narrows
 * the touch area to a polygon, while FixedPriorityButton moves the button before or after the
 * scene-graph order.
 */
#include "ui/CustomButton.h"

#include <gtest/gtest.h>

#include "../support/UiTest.h"
#include "engine/ui/Layout.h"

namespace {

using Phases = std::vector<engine::Widget::TouchEventType>;

// Returns the button with its own type, so creation and placing fit in one expression. Adapting to
// the content is switched off before the size is set, because these buttons have no images to take
// a size from. The listener keeps the raw `phases` pointer, so the vector must outlive every touch
// sent to the button; null installs no listener.
template <typename B>
B* placed(B* button, engine::Node* parent, float x, float y, Phases* phases) {
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize({100, 100});
    button->setAnchorPoint({0, 0});
    button->setPosition(x, y);
    if (phases)
        button->addTouchEventListener(
            [phases](engine::Ref*, engine::Widget::TouchEventType t) { phases->push_back(t); });
    parent->addChild(button);
    return button;
}

}  // namespace

class CustomButtonTest : public testsupport::ScreenTest {
protected:
    // One finger goes down and up at the same point, so a button that takes the tap records two
    // phases.
    void tap(float x, float y) {
        touch(Phase::BEGAN, {{0, x, y}});
        touch(Phase::ENDED, {{0, x, y}});
    }
};

TEST_F(CustomButtonTest, OnlyThePolygonTakesTouches) {
    Phases phases;
    CustomButton* b = placed(CustomButton::createCustomButton("", "", "", 0), scene, 200, 200, &phases);
    // Polygon points count from the button's top-left corner with y downwards. Screen point (210,
    // 290) on a button spanning 200 to 300 becomes (10, 300 - 290) = (10, 10), inside this
    // triangle.
    b->setClickRectArray({{0, 0}, {100, 0}, {0, 100}});
    EXPECT_TRUE(b->hitTest({210, 290}));   // polygon point (10, 10)
    EXPECT_FALSE(b->hitTest({290, 210}));  // polygon point (90, 90)
    EXPECT_FALSE(b->hitTest({150, 250}));  // outside the rectangle
    tap(290, 210);
    EXPECT_TRUE(phases.empty());
    tap(210, 290);
    EXPECT_EQ(phases, (Phases{engine::Widget::TouchEventType::BEGAN, engine::Widget::TouchEventType::ENDED}));

    b->setClickRectArray({});  // the whole rectangle, edges included
    EXPECT_TRUE(b->hitTest({290, 210}));
    EXPECT_TRUE(b->hitTest({300, 300}));
    EXPECT_FALSE(b->hitTest({301, 300}));

    auto* copy = dynamic_cast<CustomButton*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getClickRectArray().empty());
    // Empty image names made a usable button above, but a name that cannot be loaded gives null.
    EXPECT_EQ(CustomButton::createCustomButton("missing.png", "", "", 0), nullptr);
}

TEST_F(CustomButtonTest, TheCrossingTestHandlesConcaveShapes) {
    // An L-shaped building: the notch at the top right is not part of it.
    const std::vector<engine::Vec2> l = {{0, 0}, {40, 0}, {40, 60}, {100, 60}, {100, 100}, {0, 100}};
    struct Case {
        engine::Vec2 q;
        bool inside;
    } cases[] = {
        {{20, 20}, true},   {{70, 30}, false}, {{70, 80}, true},
        {{120, 80}, false}, {{20, 99}, true},  {{-1, 50}, false},
    };
    // A bounding box would accept (70, 30) in the notch. A level line from there crosses no edge
    // on one side and two on the other, both even, so it is outside.
    for (const Case& c : cases)
        EXPECT_EQ(CustomButton::validateRoom(l, c.q), c.inside) << c.q.x << "," << c.q.y;
    // No points means no area here, whereas hitTest reads an empty array as the whole rectangle.
    EXPECT_FALSE(CustomButton::validateRoom({}, {0, 0}));
}

TEST_F(CustomButtonTest, AFixedPriorityDecidesBeforeOrAfterTheSceneGraph) {
    Phases fixedPhases, coverPhases;
    FixedPriorityButton* fixed =
        placed(FixedPriorityButton::createCustomButton("", "", "", 0), scene, 100, 100, &fixedPhases);
    // A swallowing button drawn on top of it.
    placed(engine::Button::create(), scene, 100, 100, &coverPhases);

    tap(150, 150);  // priority 0: scene-graph order, the cover is in front
    EXPECT_TRUE(fixedPhases.empty());
    EXPECT_EQ(coverPhases.size(), 2u);

    // A negative priority is served before the scene graph, and the button swallows the touch, so
    // the cover hears nothing.
    fixed->setFixedPriority(-1);
    coverPhases.clear();
    tap(150, 150);
    EXPECT_EQ(fixedPhases.size(), 2u);
    EXPECT_TRUE(coverPhases.empty());

    // A positive priority comes after the scene graph, where the cover has already swallowed the
    // touch.
    fixed->setFixedPriority(5);
    fixedPhases.clear();
    tap(150, 150);
    EXPECT_TRUE(fixedPhases.empty());
    EXPECT_EQ(coverPhases.size(), 2u);
}

TEST_F(CustomButtonTest, ADisabledButtonStaysDisabledAcrossAPriorityChange) {
    Phases phases;
    FixedPriorityButton* b =
        placed(FixedPriorityButton::createCustomButton("", "", "", 0), scene, 0, 0, &phases);
    b->setTouchEnabled(false);
    // Changing the priority must not switch touch back on; the new value is kept and takes effect
    // once the button is enabled.
    b->setFixedPriority(-3);
    EXPECT_FALSE(b->isTouchEnabled());
    tap(50, 50);
    EXPECT_TRUE(phases.empty());
    b->setTouchEnabled(true);
    EXPECT_EQ(b->getFixedPriority(), -3);
    tap(50, 50);
    EXPECT_EQ(phases.size(), 2u);

    // Off the running scene it hears nothing, and once destroyed its listener is gone.
    b->retain();
    b->removeFromParent();
    phases.clear();
    tap(50, 50);
    EXPECT_TRUE(phases.empty());
    b->release();
    frame();
    // There is no value to compare: the tap must simply run without reaching the destroyed button.
    tap(50, 50);
}
