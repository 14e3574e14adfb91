/*
 * Checks how GLView turns a frame size and a design resolution into a design size, a visible area
 * and a view port under different resolution policies. A table of cases feeds one parameterised
 * test that sets the frame, applies the policy and compares the results. Separate tests cover the
 * centred view port and a frame that changes after the policy was set.
 */
#include <gtest/gtest.h>

#include "BaseFixture.h"
#include "engine/base/GLView.h"

using namespace engine;

namespace {

struct PolicyCase {
    const char* name;
    Size frame;
    ResolutionPolicy policy;
    Size design;  // after the policy
    Size visible;
    Vec2 origin;
};

// Design resolution 960 x 640 throughout.
const PolicyCase kCases[] = {
    {"FixedHeightWide",
     {1280, 720},
     ResolutionPolicy::FIXED_HEIGHT,
     {1280.f * 640 / 720, 640},
     {1280.f * 640 / 720, 640},
     {0, 0}},
    {"FixedHeightExact", {960, 640}, ResolutionPolicy::FIXED_HEIGHT, {960, 640}, {960, 640}, {0, 0}},
    {"FixedWidthSquarish",
     {1024, 768},
     ResolutionPolicy::FIXED_WIDTH,
     {960, 768.f * 960 / 1024},
     {960, 720},
     {0, 0}},
    {"FixedWidthTall", {2048, 1536}, ResolutionPolicy::FIXED_WIDTH, {960, 720}, {960, 720}, {0, 0}},
    {"ShowAll", {1280, 720}, ResolutionPolicy::SHOW_ALL, {960, 640}, {960, 640}, {0, 0}},
    {"ExactFit", {1280, 720}, ResolutionPolicy::EXACT_FIT, {960, 640}, {960, 640}, {0, 0}},
    // NO_BORDER scales by 4/3 (the larger ratio) and crops the height: 720 / (4/3) = 540 visible.
    {"NoBorder", {1280, 720}, ResolutionPolicy::NO_BORDER, {960, 640}, {960, 540}, {0, 50}},
};

class GLViewPolicy : public ::testing::TestWithParam<PolicyCase> {};

}  // namespace

TEST_P(GLViewPolicy, VisibleArea) {
    const PolicyCase& c = GetParam();
    RefPtr<GLView> view(GLView::create("My Game"));
    view->setFrameSize(c.frame.width, c.frame.height);
    view->setDesignResolutionSize(960, 640, c.policy);
    EXPECT_EQ(view->getResolutionPolicy(), c.policy);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.design.width);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.design.height);
    EXPECT_FLOAT_EQ(view->getVisibleSize().width, c.visible.width);
    EXPECT_FLOAT_EQ(view->getVisibleSize().height, c.visible.height);
    // Only the NO_BORDER row has an origin other than zero: 540 of 640 units are visible, and the
    // hidden 100 are split evenly, which puts y at 50.
    EXPECT_FLOAT_EQ(view->getVisibleOrigin().x, c.origin.x);
    EXPECT_FLOAT_EQ(view->getVisibleOrigin().y, c.origin.y);
}

// The case name becomes part of the test name, so GoogleTest needs it to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Policies, GLViewPolicy, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GLView, ShowAllLetterboxesTheViewPort) {
    RefPtr<GLView> view(GLView::create("My Game"));
    view->setFrameSize(1280, 720);
    // The smaller ratio wins, 720/640 over 1280/960, so that the whole design fits. The spare
    // width of 1280 - 1080 = 200 leaves 100 on each side.
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    // scale 720/640 = 1.125: 1080 x 720 centred.
    EXPECT_EQ(view->getViewPortRect(), Rect(100, 0, 1080, 720));
    EXPECT_EQ(view->getViewName(), "My Game");
}

TEST(GLView, ANewFrameSizeReappliesThePolicy) {
    RefPtr<GLView> view(GLView::create("My Game"));
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::FIXED_HEIGHT);
    // The policy was set before the frame size, which must apply it again: 1136 x 640 gives a
    // scale of 1 and so a visible width of 1136.
    view->setFrameSize(1136, 640);
    EXPECT_FLOAT_EQ(view->getVisibleSize().width, 1136);
    view->setFrameSize(960, 640);
    EXPECT_FLOAT_EQ(view->getVisibleSize().width, 960);
}
