/*
 * Checks that registered exit steps run once and in order, and which status the process ends with.
 * Each case registers its steps in a child process, ends it, and has the parent compare the exit
 * code and, where the pattern is not empty, the text the steps printed.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/base/ProcessExit.h"

namespace {

// Each case runs in a child process, which it ends.
class ProcessExitTest : public ::testing::Test {
protected:
    // In this style the child starts the test binary afresh instead of only forking.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // Prints to stderr because that is the stream EXPECT_EXIT matches. The lambda keeps just the
    // pointer, so the name must live until exit, as a literal does.
    static void step(const char* name) {
        engine::addExitStep(name, [name] { std::fprintf(stderr, "%s;", name); });
    }
};

// runExitSteps uses up a and b, which leaves only c for exitProcess. A step run twice would break
// the anchored pattern.
TEST_F(ProcessExitTest, EachStepRunsOnceInOrderThenTheProcessEndsWithTheStatus) {
    EXPECT_EXIT(
        {
            step("a");
            step("b");
            engine::runExitSteps();
            step("c");
            engine::exitProcess(4);
        },
        ::testing::ExitedWithCode(4), "^a;b;c;$");
}

TEST_F(ProcessExitTest, AStepThatEndsTheProcessStillHasTheLaterStepsRun) {
    // The 3 given inside the step wins over the outer 0, and c still runs although the step before
    // it does not return.
    EXPECT_EXIT(
        {
            step("a");
            engine::addExitStep("ends", [] { engine::exitProcess(3); });
            step("c");
            engine::exitProcess(0);
        },
        ::testing::ExitedWithCode(3), "^a;c;$");
}

TEST_F(ProcessExitTest, AStepMayTurnTheEndIntoAFailure) {
    EXPECT_EXIT(
        {
            engine::addExitStep("verdict", [] { engine::setExitStatus(1); });
            engine::exitProcess(0);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
