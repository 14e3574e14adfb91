#include "core/EventChannel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace {

EventChannel* channel() {
    return EventChannel::getInstance();
}

// Codes no scene or panel uses, so these tests own them.
constexpr auto kCodeA = static_cast<EventType>(90001);
constexpr auto kCodeB = static_cast<EventType>(90002);

TEST(EventChannel, EachHandlerGetsItsOwnCopyInRegistrationOrder) {
    auto token = std::make_shared<int>(0);
    std::vector<std::string> seen;
    for (const char* who : {"first", "second"}) {
        channel()->registerEvent(
            kCodeA,
            [&seen, who](ExtraParams params) {
                seen.push_back(std::string(who) + ":" + params.getStringValue("k"));
                params.setValue("k", "changed by " + std::string(who));
            },
            token);
    }
    ExtraParams bag;
    bag.setValue("k", "v");
    channel()->dispatchEvent(kCodeA, bag);
    EXPECT_EQ(seen, (std::vector<std::string>{"first:v", "second:v"}));
    EXPECT_EQ(bag.getStringValue("k"), "v");
}

TEST(EventChannel, HandlersMayDispatchAndRegisterDuringDispatch) {
    auto token = std::make_shared<int>(0);
    std::vector<std::string> seen;
    channel()->registerEvent(
        kCodeB,
        [&, token](ExtraParams) {
            seen.push_back("outer");
            channel()->registerEvent(
                kCodeB, [&](ExtraParams) { seen.push_back("late"); }, token);
            channel()->dispatchEvent(kCodeA);
        },
        token);
    channel()->registerEvent(
        kCodeA, [&](ExtraParams) { seen.push_back("nested"); }, token);
    channel()->dispatchEvent(kCodeB);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "nested", "late"}));
}

TEST(EventChannel, EventWithoutHandlerLogsOneLine) {
    engine::LogCapture cap;
    channel()->dispatchEvent(static_cast<EventType>(90999));
    EXPECT_EQ(cap.count("dispatchEvent : event with code=90999 not handle"), 1u);
    EXPECT_EQ(cap.lines().size(), 1u);
}

TEST(EventChannel, HandlerOfAFreedOwnerGoesQuiet) {
    int calls = 0;
    auto token = std::make_shared<int>(0);
    channel()->registerEvent(
        static_cast<EventType>(90003), [&](ExtraParams) { ++calls; }, token);
    token.reset();
    engine::LogCapture cap;
    channel()->dispatchEvent(static_cast<EventType>(90003));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(cap.contains("not handle"));
}

}  // namespace
