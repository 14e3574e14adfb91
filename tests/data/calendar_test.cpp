#include "data/Calendar.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "data/LocaleStringManager.h"
#include "engine/base/AutoreleasePool.h"

namespace {

constexpr int32_t kDay = 86400;

TEST(Calendar, SpanFields) {
    struct Case {
        int32_t seconds;
        int32_t day, hour, minute, second;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0},      {59, 0, 0, 0, 59},
        {3599, 0, 0, 59, 59}, {kDay + 2 * 3600 + 3 * 60 + 4, 1, 26, 3, 4},  // hours are not reduced modulo 24
        {-61, 0, 0, -1, -1},                                                // divisions truncate toward zero
    };
    for (const auto& c : cases) {
        Calendar span(c.seconds);
        EXPECT_EQ(span.getYear(), 0);
        EXPECT_EQ(span.getMonth(), 0);
        EXPECT_EQ(span.getDay(), c.day) << c.seconds;
        EXPECT_EQ(span.getHour(), c.hour) << c.seconds;
        EXPECT_EQ(span.getMinute(), c.minute) << c.seconds;
        EXPECT_EQ(span.getSecond(), c.second) << c.seconds;
    }
    Calendar reused(5);
    reused.init(3600);
    EXPECT_EQ(reused.toFormatString("%H:%m:%s"), "01:00:00");
}

TEST(Calendar, FormatDirectives) {
    const int32_t span = kDay + 2 * 3600 + 3 * 60 + 4;
    struct Case {
        std::string format, result;
    };
    const std::vector<Case> cases = {
        {"%Y-%M-%d %H:%m:%s", "00-00-01 26:03:04"},
        {"%y %D %h %S", "00 01 26 04"},
        {"%%H", "26"},      // a second "%" keeps the flag
        {"%x%H", "x26"},    // "%" before another character vanishes
        {"H m s!", "  !"},  // a directive letter without "%" writes nothing
        {"100%", "100"},
        {"", ""},
        {"[%m]", "[03]"},
    };
    Calendar calendar(span);
    for (const auto& c : cases) EXPECT_EQ(calendar.toFormatString(c.format), c.result) << c.format;
    EXPECT_EQ(calendar.toFormatString(), "00-00-01 26:03:04");
    EXPECT_EQ(Calendar(59).toFormatString("%H:%m:%s"), "00:00:59");
}

TEST(Calendar, DefaultIsTheSpanSinceTheEpoch) {
    const auto before = static_cast<int32_t>(std::time(nullptr));
    Calendar now;
    const auto after = static_cast<int32_t>(std::time(nullptr));
    EXPECT_GE(now.getDay(), before / kDay);
    EXPECT_LE(now.getDay(), after / kDay);
}

TEST(Calendar, TimerText) {
    struct Case {
        int32_t seconds;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, "00:00:00"}, {59, "00:00:59"}, {3661, "01:01:01"}, {100 * 3600, "100:00:00"}, {-5, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Calendar::ConvertSecondToTimerString(c.seconds), c.text) << c.seconds;
    int32_t h = 9, m = 9, s = 9;
    Calendar::ConvertSecondToTimer(-1, h, m, s);
    EXPECT_EQ(h + m + s, 0);
    Calendar::ConvertSecondToTimer(7322, h, m, s);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 2);
}

TEST(Calendar, LocaleTextPicksTheHourOrMinuteFormat) {
    LocaleStringManager::destroyInstance();
    ASSERT_TRUE(LocaleStringManager::getInstance()->load(fixture("tables/data/String.xml").c_str()));
    EXPECT_EQ(Calendar(3599).toLocaleString(), "59:59 left");
    EXPECT_EQ(Calendar(3600).toLocaleString(), "1:00:00 left");
    EXPECT_EQ(Calendar(kDay + 5).toLocaleString(), "24:00:05 left");
    LocaleStringManager::destroyInstance();
    EXPECT_EQ(Calendar(10).toLocaleString(), "");  // an empty table has no format
}

TEST(Calendar, StartupTimeCountsFromInit) {
    Calendar::initStartupTime();
    const int32_t seconds = Calendar::getStartupTime();
    const int32_t millis = Calendar::getStartupTimeInMills();
    EXPECT_GE(seconds, 0);
    EXPECT_GE(millis, 0);
    EXPECT_LE(seconds, millis / 1000 + 1);
    EXPECT_GE(Calendar::getStartupTimeInMills(), millis);
}

TEST(Calendar, CreateIsAutoreleased) {
    Calendar* calendar = Calendar::create(61);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->getMinute(), 1);
    EXPECT_TRUE(engine::AutoreleasePool::getInstance()->contains(calendar));
    engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace
