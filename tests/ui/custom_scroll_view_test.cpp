/*
 * Drives a CustomScrollView, a window onto one content node, through direct calls and simulated
 * fingers. The fixture's `map` builds the view and its content, and the tests then read the
 * content's scale, position and bounding box. Zoom changes are also announced on the EventChannel,
 * where a ZoomRecorder collects them; it has to exist before the first zoom a test wants to count.
 */
#include "ui/CustomScrollView.h"

#include <gtest/gtest.h>

#include "../support/UiTest.h"
#include "core/EventChannel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"

namespace {

// The zoom events the view sends.
struct ZoomRecorder {
    // The callback holds `this`, so a recorder must stay where it was built and not be copied or
    // moved. The token is ready at this point because member initialisers run before the
    // constructor body.
    ZoomRecorder() {
        EventChannel::getInstance()->registerEvent(
            EVENT_MAP_ZOOM,
            [this](ExtraParams p) {
                scales.push_back(p.getFloatValue("scale"));
                names.push_back(p.getStringValue("name"));
            },
            token);
    }
    std::vector<float> scales;
    std::vector<std::string> names;
    // Declared last and so destroyed first, before the vectors that the callback fills.
    std::shared_ptr<int> token = std::make_shared<int>(0);
};

}  // namespace

class MapViewTest : public testsupport::ScreenTest {
protected:
    // A full-screen view over content of the given size, anchored at its lower-left corner.
    CustomScrollView* map(float w, float h, engine::Vec2 at = {0, 0}) {
        CustomScrollView* view = CustomScrollView::create();
        view->setName("city_map");
        view->setContentSize({960, 640});
        view->setTouchEnabled(true);
        content = engine::Layout::create();
        content->setAnchorPoint({0, 0});
        content->setContentSize({w, h});
        content->setPosition(at);
        view->addChild(content);
        scene->addChild(view);
        // Comes after the sizes and the content are set, since the smallest zoom is worked out
        // from both the window and the content.
        view->initScrollView();
        return view;
    }
    // Replaced by each call of `map` and null before the first; the view holds the node, this is
    // just a way to reach it.
    engine::Layout* content = nullptr;
};

TEST_F(MapViewTest, ZoomStaysWithinItsLimitsAndIsAnnouncedOncePerChange) {
    ZoomRecorder rec;
    CustomScrollView* view = map(2000, 1000);
    // The smallest zoom is the larger of the two ratios, so that the content fills the window both
    // ways: 960 / 2000 = 0.48 and 640 / 1000 = 0.64 give 0.64.
    EXPECT_FLOAT_EQ(view->getMinZoomValue(), 0.64f);
    EXPECT_FLOAT_EQ(view->getMaxZoomValue(), 1.0f);
    view->zoomTo(0.1f);
    EXPECT_FLOAT_EQ(content->getScale(), 0.64f);
    view->zoomTo(0.1f);
    view->zoomTo(5);
    EXPECT_FLOAT_EQ(content->getScale(), 1.f);
    view->zoomBy(1.f);
    // Four calls give two events. The second zoomTo(0.1f) is clamped to the 0.64 already in place,
    // and zoomBy leaves the scale at its upper limit of 1. The events carry the clamped scale, not
    // the one asked for.
    EXPECT_EQ(rec.scales, (std::vector<float>{0.64f, 1.f}));
    EXPECT_EQ(rec.names, (std::vector<std::string>{"city_map", "city_map"}));
    view->zoomToMin();
    EXPECT_FLOAT_EQ(content->getScale(), 0.64f);
    // At the new scale the content still covers the window.
    const engine::Rect box = content->getBoundingBox();
    // At 0.64 the content measures 1280 by 640, exactly the height of the window, so there is no
    // slack from bottom to top.
    EXPECT_LE(box.getMinX(), 0);
    EXPECT_GE(box.getMaxX(), 960);
    EXPECT_GE(box.getMaxY(), 640);
}

TEST_F(MapViewTest, ScrollingStopsAtTheEdges) {
    CustomScrollView* view = map(2000, 1000, {-100, -100});
    view->scrollBy(5000, 5000);
    EXPECT_EQ(content->getPosition(), engine::Vec2(0, 0));
    view->scrollBy(-5000, -5000);
    // The far limit is window size minus content size, (-1040, -360), where the upper-right
    // corners meet.
    EXPECT_EQ(content->getPosition(), engine::Vec2(960 - 2000, 640 - 1000));
    view->scrollToCenter();  // the one move without the clamp
    EXPECT_EQ(content->getPosition(), engine::Vec2(480, 320));

    engine::Node* target = engine::Node::create();
    target->setPosition(1500, 600);
    // scrollToCenter left the content beyond its limits, so it is put back before the next scroll.
    content->setPosition(0, 0);
    content->addChild(target);
    view->scrollToTarget(target);
    // The target lands in the middle of the window. The result (-1020, -280) lies within the
    // limits of (-1040, -360) and (0, 0), so the clamp does not change it.
    EXPECT_EQ(content->getPosition(), engine::Vec2(480 - 1500, 320 - 600));
}

TEST_F(MapViewTest, OneFingerPansByItsMovement) {
    map(2000, 1000, {-300, -200});
    touch(Phase::BEGAN, {{0, 500, 300}});
    touch(Phase::MOVED, {{0, 450, 280}});
    // The corner of the bounding box is compared instead of the position, so the check holds
    // whatever anchor point the content has. The finger moved by (-50, -20).
    EXPECT_FLOAT_EQ(content->getBoundingBox().getMinX(), -350);
    EXPECT_FLOAT_EQ(content->getBoundingBox().getMinY(), -220);
    touch(Phase::MOVED, {{0, 1000, 900}});  // far past the lower-left edge: it stops there
    EXPECT_FLOAT_EQ(content->getBoundingBox().getMinX(), 0);
    EXPECT_FLOAT_EQ(content->getBoundingBox().getMinY(), 0);
    touch(Phase::ENDED, {{0, 1000, 900}});
}

TEST_F(MapViewTest, PinchZoomsAboutTheMidpoint) {
    ZoomRecorder rec;
    CustomScrollView* view = map(4000, 2000, {-300, -100});
    // The smallest zoom for this content is 640 / 2000 = 0.32, which leaves room for 0.4.
    view->zoomTo(0.4f);
    // The zoom may have moved the content, so its position is set again to start the pinch from a
    // known place.
    content->setPosition(-300, -100);
    // The content's own point beneath the middle of the two fingers; it must still be there after
    // the pinch.
    const engine::Vec2 under = content->convertToNodeSpace({450, 300});
    touch(Phase::BEGAN, {{0, 400, 300}, {1, 500, 300}});
    // The distance between the fingers grows from 100 to 200 while the midpoint stays at (450,
    // 300), so the scale doubles from 0.4 to 0.8.
    touch(Phase::MOVED, {{0, 350, 300}, {1, 550, 300}});
    EXPECT_FLOAT_EQ(content->getScale(), 0.8f);
    const engine::Vec2 now = content->convertToWorldSpace(under);
    EXPECT_NEAR(now.x, 450, 0.01);
    EXPECT_NEAR(now.y, 300, 0.01);
    EXPECT_EQ(rec.scales.size(), 2u);  // the set-up zoom and one for the pinch
    touch(Phase::ENDED, {{0, 350, 300}, {1, 550, 300}});

    // Fingers that started on one point give no distance to compare with: nothing changes.
    touch(Phase::BEGAN, {{0, 400, 300}, {1, 400, 300}});
    const engine::Vec2 before = content->getBoundingBox().origin;
    touch(Phase::MOVED, {{0, 350, 300}, {1, 450, 300}});
    EXPECT_FLOAT_EQ(content->getScale(), 0.8f);
    EXPECT_EQ(content->getBoundingBox().origin, before);
    touch(Phase::ENDED, {{0, 350, 300}, {1, 450, 300}});
}

TEST_F(MapViewTest, ADragThatBeginsOnAButtonPansTheMap) {
    map(2000, 1000, {-300, -200});
    engine::Button* building = engine::Button::create();
    building->ignoreContentAdaptWithSize(false);
    building->setContentSize({100, 100});
    building->setPosition(800, 500);  // at (500, 300) on screen
    building->setTouchEnabled(true);
    content->addChild(building);
    std::vector<engine::Widget::TouchEventType> phases;
    building->addTouchEventListener(
        [&](engine::Ref*, engine::Widget::TouchEventType t) { phases.push_back(t); });
    touch(Phase::BEGAN, {{0, 500, 300}});
    touch(Phase::MOVED, {{0, 460, 300}});
    // The view must follow the drag by 40 although the button was the one to receive the press.
    EXPECT_FLOAT_EQ(content->getBoundingBox().getMinX(), -340);
    touch(Phase::ENDED, {{0, 460, 300}});
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), engine::Widget::TouchEventType::BEGAN);  // the button had the touch
}

TEST_F(MapViewTest, ASmoothScrollEndsAtTheNextMove) {
    CustomScrollView* view = map(2000, 1000, {-300, -200});
    view->scrollBySmooth(-400, 0, 1.f);
    // An action's first step only shows its start, so a second frame is needed before the content
    // has moved.
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(content->getNumberOfRunningActions(), 1u);
    const float x = content->getBoundingBox().getMinX();
    EXPECT_LT(x, -300);
    touch(Phase::BEGAN, {{0, 500, 300}});
    // A move event without any distance is enough to stop the action, and it leaves the content
    // where the scroll had brought it.
    touch(Phase::MOVED, {{0, 500, 300}});
    EXPECT_EQ(content->getNumberOfRunningActions(), 0u);
    frame(0.5f);
    EXPECT_FLOAT_EQ(content->getBoundingBox().getMinX(), x);
    touch(Phase::ENDED, {{0, 500, 300}});
}

TEST_F(MapViewTest, NoContentOrNoSizeChangesNothing) {
    ZoomRecorder rec;
    engine::LogCapture log;
    {
        // Without content every one of these calls must return quietly; the check is that they run
        // and that no zoom event is sent.
        CustomScrollView* empty = CustomScrollView::create();
        empty->setContentSize({960, 640});
        empty->initScrollView();
        empty->zoomTo(0.5f);
        empty->scrollBy(10, 10);
        empty->scrollToCenter();
        empty->zoomToMin();
    }
    CustomScrollView* flat = map(0, 0);
    // A content size of zero gives no ratio to work with, so the smallest zoom stays at 1 and the
    // pinch below changes nothing.
    EXPECT_EQ(flat->getMinZoomValue(), 1.f);
    touch(Phase::BEGAN, {{0, 400, 300}, {1, 500, 300}});
    touch(Phase::MOVED, {{0, 350, 300}, {1, 550, 300}});
    touch(Phase::ENDED, {{0, 350, 300}, {1, 550, 300}});
    EXPECT_EQ(content->getScale(), 1.f);
    EXPECT_TRUE(rec.scales.empty());

    CustomScrollView* none = CustomScrollView::create();
    none->setContentSize({0, 0});
    none->addChild(engine::Layout::create());
    none->initScrollView();
    none->zoomTo(2);
    none->scrollBy(5, 5);
    // `empty` and `none` were not added to a parent, so they go away with the pool and log their
    // release.
    frame();
    EXPECT_TRUE(log.contains("CustomScrollView release "));
}
