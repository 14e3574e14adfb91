/*
 * Checks binding functions of a shared library by name into typed pointers, on success and on both
 * ways of failing. A LogCapture is opened before the library object, so whatever bind writes is
 * seen. The result of bind, the pointers it filled and the captured lines are then compared
 * together, and the last test takes the reason through a string where the log would otherwise get
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/LazyLibrary.h"
#include "engine/base/Log.h"

namespace {

using Unary = double (*)(double);

TEST(LazyLibrary, BindsEveryFunctionOfALibraryThatHasThem) {
    engine::LogCapture log;
    engine::LazyLibrary lib("libm.so.6");
    Unary cosine = nullptr;
    Unary root = nullptr;
    ASSERT_TRUE(lib.bind({{"cos", &cosine}, {"sqrt", &root}}));
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_DOUBLE_EQ(root(9.0), 3.0);
    EXPECT_TRUE(log.lines().empty());
}

// A missing library or function fails the whole binding, names the reason once in the log (however
// often it is tried), and leaves what was missing null.
TEST(LazyLibrary, AFailureIsLoggedOnceWithItsReason) {
    struct Case {
        const char* library;
        const char* function;
        const char* logged;
    };
    for (const Case& c : {Case{"libm.so.6", "citadel_no_such_function",
                               "cannot load libm.so.6: no function citadel_no_such_function"},
                          Case{"libcitadel-missing.so.1", "cos", "cannot load libcitadel-missing.so.1: "}}) {
        SCOPED_TRACE(c.library);
        engine::LogCapture log;
        engine::LazyLibrary lib(c.library);
        Unary first = nullptr;
        // Starts non-null, so the null check below proves that bind itself cleared the pointer.
        Unary missing = reinterpret_cast<Unary>(1);
        EXPECT_FALSE(lib.bind({{"cos", &first}, {c.function, &missing}}));
        // Fails although libm has cos: one failed binding condemns the library object, and this
        // second try adds no log line.
        EXPECT_FALSE(lib.bind({{"cos", &first}}));
        EXPECT_EQ(missing, nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        // Compares only the beginning, since the reason for a missing library comes after the
        // colon and is left open.
        EXPECT_EQ(log.lines()[0].rfind(c.logged, 0), 0u) << log.lines()[0];
    }
}

TEST(LazyLibrary, ACallerThatReportsItselfGetsTheReasonInsteadOfALogLine) {
    engine::LogCapture log;
    engine::LazyLibrary lib("libm.so.6");
    Unary fn = nullptr;
    std::string error;
    EXPECT_FALSE(lib.bind({{"citadel_no_such_function", &fn}}, error));
    EXPECT_EQ(error, "cannot load libm.so.6: no function citadel_no_such_function");
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
