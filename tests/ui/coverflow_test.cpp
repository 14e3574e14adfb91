/*
 * Drives a carousel through layout, dispatched touches and engine frames, and checks its item
 * count, placing, selection and reports. A test builds one with carousel(), which puts it on the
 * running scene, and then calls layout() to turn the templates into items. Gesture times come from
 * a clock moved by hand, while the settle after a release advances with the frames. The listener
 * appends to a list shared by the whole test, so a loop over gestures clears it and removes its
 * carousel before the next case.
 */
#include "ui/Coverflow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../support/UiTest.h"
#include "engine/ui/Layout.h"

namespace {

// The carousel with a clock the test moves by hand, so taps and flicks do not depend on how fast
// the test machine runs.
class ClockedCoverflow : public Coverflow {
public:
    static ClockedCoverflow* create() {
        return engine::initialized(new ClockedCoverflow);
    }
    // In milliseconds. It stands still unless a test adds to it, so touches sent without a step
    // between them share one time.
    int now = 1000;
    using Coverflow::checkSelectedItem;

protected:
    int nowMillis() const override { return now; }
};

}  // namespace

class CoverflowTest : public testsupport::ScreenTest {
protected:
    // A 960 by 400 carousel at the origin with `n` hero-card templates named card0.. (each with an icon).
    ClockedCoverflow* carousel(int n, float radius = 2000, float interval = 30) {
        // Makes no items itself: the caller can still change the settings before calling layout().
        ClockedCoverflow* c = ClockedCoverflow::create();
        c->setContentSize({960, 400});
        c->setTouchEnabled(true);
        c->setRadius(radius);
        c->setIntervalDegree(interval);
        for (int i = 0; i < n; ++i) {
            engine::Layout* card = engine::Layout::create();
            card->setName("card" + std::to_string(i));
            card->setContentSize({100, 100});
            card->setAnchorPoint({0.5f, 0.5f});
            // Half the carousel's height; with the centred anchor a card covers y 150 to 250, so
            // touches at y 200 meet its middle.
            card->setPositionY(200);
            engine::Layout* icon = engine::Layout::create();
            icon->setName("icon");
            icon->setContentSize({100, 100});
            card->addChild(icon);
            c->addChild(card);
        }
        c->addEventListener([this](engine::Widget*, int index) { reports.push_back(index); });
        scene->addChild(c);
        return c;
    }
    std::vector<std::string> itemNames(Coverflow* c) {
        std::vector<std::string> names;
        for (engine::Widget* item : c->getItems()) {
            names.push_back(item->getName());
            // getItems() hands over a reference to each item, which the caller must release.
            item->release();
        }
        return names;
    }
    static engine::Widget* item(Coverflow* c, int i) {
        auto items = c->getItems();
        engine::Widget* w = items[size_t(i)];
        // The returned pointer is borrowed: after these releases the carousel keeps the item
        // alive, so don't use it once the carousel is gone.
        for (auto* it : items) it->release();
        return w;
    }
    // Frames until the settle ends (at most two seconds of them).
    static void settle(Coverflow* c) {
        // 120 frames of 1/60 second. It also returns if the settle never ends, so the caller has
        // to check the outcome.
        for (int i = 0; i < 120 && c->isSettling(); ++i) frame();
    }
    std::vector<int> reports;
};

TEST_F(CoverflowTest, TheIntervalFixesTheItemCount) {
    // The count is 360 / interval rounded down, and the interval is then refitted to whole
    // degrees: 50 gives 7.2, so 7 items, and 360 / 7 = 51.4 becomes 51. Zero, negative, above 360
    // and NaN give no items and leave the interval alone.
    struct Case {
        float interval;
        size_t items;
        float interval_after;
    } cases[] = {
        {30, 12, 30}, {25, 14, 25},  {50, 7, 51},   {360, 1, 360},
        {0, 0, 0},    {-10, 0, -10}, {400, 0, 400}, {NAN, 0, NAN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.interval);
        Coverflow* c = carousel(5, 2000, k.interval);
        c->layout();
        EXPECT_EQ(c->getItems().size(), k.items);
        // getItems() ran twice, for the size check and for this loop, so each item has two
        // references to give back.
        for (auto* it : c->getItems()) it->release(), it->release();
        // NaN is unequal even to itself, so EXPECT_EQ would fail on it.
        if (!std::isnan(k.interval)) {
            EXPECT_EQ(c->getIntervalDegree(), k.interval_after);
        }
        c->removeFromParent();
    }
    Coverflow* c = carousel(5);
    c->layout();
    // Twelve items from five templates: item i is a copy of card i % 5, so item 11 is card1.
    EXPECT_EQ(itemNames(c), (std::vector<std::string>{"card0", "card1", "card2", "card3", "card4", "card0",
                                                      "card1", "card2", "card3", "card4", "card0", "card1"}));
    EXPECT_EQ(c->getChildrenCount(), 12u);  // the templates went
}

TEST_F(CoverflowTest, AnIntervalGivingMoreThan360ItemsIsRefused) {
    struct Case {
        float interval;
        size_t items;
        bool refused;
    } cases[] = {
        {0.001f, 12, true},    // radians meant as degrees would clone 359,999 items
        {1e-30f, 12, true},    // 360 / interval is no number of items at all
        {0.997f, 12, true},    // 361 items
        {0.998f, 360, false},  // 360 items, one a degree
        {1, 360, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.interval);
        Coverflow* c = carousel(5);
        engine::LogCapture log;
        c->setIntervalDegree(k.interval);
        EXPECT_EQ(log.contains("Coverflow: interval degree"), k.refused);
        // A refused value leaves the 30 set by carousel(), hence the 12 items after layout.
        EXPECT_EQ(c->getIntervalDegree(), k.refused ? 30 : k.interval);
        c->layout();
        EXPECT_EQ(c->getChildrenCount(), k.items);
        c->removeFromParent();
    }
    // A new capture, so lines() holds just the one message.
    engine::LogCapture log;
    carousel(5)->setIntervalDegree(0.001f);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"Coverflow: interval degree 0.001 refused: more than 360 items"});
}

TEST_F(CoverflowTest, ItemsStandOnTheCircle) {
    Coverflow* c = carousel(5);
    // Set before the first layout, when there are no items yet, and it must survive it.
    c->setSelectedIndex(0);
    c->layout();
    EXPECT_FLOAT_EQ(item(c, 0)->getPositionX(), 480);
    EXPECT_FLOAT_EQ(item(c, 0)->getScale(), 1);
    EXPECT_EQ(item(c, 0)->getLocalZOrder(), 960);
    // Item i stands at 30 * i degrees, x = 480 + 2000 * sin. The scales fit 1 - |sin| / 2: 0.75 at
    // 30 degrees, 1 - 0.866 / 2 = 0.567 at 60.
    EXPECT_NEAR(item(c, 1)->getPositionX(), 1480, 0.01);
    EXPECT_NEAR(item(c, 1)->getScale(), 0.75, 1e-5);
    EXPECT_NEAR(item(c, 2)->getPositionX(), 480 + 1732.05, 0.01);
    EXPECT_NEAR(item(c, 2)->getScale(), 0.567, 1e-3);
    EXPECT_NEAR(item(c, 11)->getPositionX(), 480 - 1000, 0.01);
    EXPECT_NEAR(item(c, 10)->getPositionX(), 480 - 1732.05, 0.01);
    EXPECT_NEAR(item(c, 11)->getScale(), 0.75, 1e-5);
    // Items 3 and 9 stand at right angles, where rounding decides; the others are clearly in front or behind.
    for (int i : {0, 1, 2, 10, 11}) EXPECT_TRUE(item(c, i)->isVisible()) << i;
    // These stand at 120 to 240 degrees, on the far half of the circle.
    for (int i = 4; i <= 8; ++i) EXPECT_FALSE(item(c, i)->isVisible()) << i;
    EXPECT_EQ(item(c, 0)->getPositionY(), 200);
    EXPECT_EQ(c->getSelectedItem(), item(c, 0));
    // One past the last index, 11, so no item is selected.
    c->setSelectedIndex(12);
    EXPECT_EQ(c->getSelectedItem(), nullptr);
}

TEST_F(CoverflowTest, ATapOnAnIconBringsItToTheFrontAndReportsOnce) {
    // Radius 400 keeps the neighbours on the screen; at 2000 item 1 would stand at x 1480, beyond
    // its 960.
    ClockedCoverflow* c = carousel(5, 400);
    c->layout();
    // Item 1 stands at x = 480 + 400 * sin 30° = 680.
    touch(Phase::BEGAN, {{0, 680, 200}});
    c->now += 30;
    touch(Phase::ENDED, {{0, 680, 200}});
    // The index changes at the release, ahead of the settle that brings the item to the front.
    EXPECT_EQ(c->getSelectedIndex(), 1);
    EXPECT_TRUE(c->isSettling());
    settle(c);
    EXPECT_FALSE(c->isSettling());
    EXPECT_EQ(reports, (std::vector<int>{1}));
    EXPECT_NEAR(item(c, 1)->getPositionX(), 480, 0.01);
    EXPECT_EQ(c->getOffsetX(), 0);
}

TEST_F(CoverflowTest, FlicksStepOneItemAndWrapAtTheEnds) {
    struct Case {
        float dx;
        int duration;
        int expected;
    } cases[] = {
        {120, 100, 1},    // 1200 points a second to the right: the next item
        {-120, 100, 11},  // to the left from item 0: the last one
        {20, 700, 0},     // slow and long: back to the nearest
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dx);
        reports.clear();
        ClockedCoverflow* c = carousel(5, 400);
        c->layout();
        touch(Phase::BEGAN, {{0, 480, 200}});
        // The time passes before the move, so the whole distance counts over the full duration: 20
        // points in 700 ms is about 29 a second.
        c->now += k.duration;
        touch(Phase::MOVED, {{0, 480 + k.dx, 200}});
        touch(Phase::ENDED, {{0, 480 + k.dx, 200}});
        settle(c);
        // The slow case expects a report of 0 although the selection didn't change.
        EXPECT_EQ(reports, (std::vector<int>{k.expected}));
        EXPECT_EQ(c->getSelectedIndex(), k.expected);
        c->removeFromParent();
    }
}

TEST_F(CoverflowTest, ASlowReleaseOverAnIconSelectsIt) {
    ClockedCoverflow* c = carousel(5, 400);
    c->layout();
    // 480 - 400 * sin 30° = 280. The finger doesn't move and stays down 300 ms, ten times as long
    // as in the tap test.
    touch(Phase::BEGAN, {{0, 280, 200}});  // item 11, left of the front
    c->now += 300;
    touch(Phase::ENDED, {{0, 280, 200}});
    settle(c);
    EXPECT_EQ(reports, (std::vector<int>{11}));
}

TEST_F(CoverflowTest, ANewTouchStopsTheSettleWhereItIs) {
    ClockedCoverflow* c = carousel(5, 400);
    c->layout();
    touch(Phase::BEGAN, {{0, 680, 200}});
    c->now += 10;
    touch(Phase::ENDED, {{0, 680, 200}});
    // A single frame leaves the settle under way, with an offset still to run down.
    frame();
    const float offset = c->getOffsetX();
    EXPECT_GT(offset, 1);
    // y 300 is inside the carousel but above the cards, so this touch lands on no item.
    touch(Phase::BEGAN, {{1, 480, 300}});
    EXPECT_FALSE(c->isSettling());
    frame();
    frame();
    EXPECT_EQ(c->getOffsetX(), offset);
    // The settle that was stopped must not report; the one after this second release does, once.
    // Which item it names is left open.
    EXPECT_TRUE(reports.empty());
    c->now += 10;
    touch(Phase::ENDED, {{1, 480, 300}});
    settle(c);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(CoverflowTest, WithoutItemsNothingHappens) {
    engine::LogCapture log;
    ClockedCoverflow* empty = carousel(0);
    empty->layout();
    touch(Phase::BEGAN, {{0, 480, 200}});
    touch(Phase::MOVED, {{0, 600, 200}});
    empty->now += 100;
    touch(Phase::ENDED, {{0, 600, 200}});
    EXPECT_FALSE(empty->isSettling());
    // Callable here because ClockedCoverflow makes it public; -1 means no item.
    EXPECT_EQ(empty->checkSelectedItem(), -1);
    empty->removeFromParent();

    ClockedCoverflow* odd = carousel(0);
    // A plain node can't serve as a template: it is logged and gives no item.
    odd->addChild(engine::Node::create());
    odd->layout();
    EXPECT_TRUE(log.contains("Coverflow::layout() child not widget"));
    EXPECT_TRUE(odd->getItems().empty());
    EXPECT_TRUE(reports.empty());
}
