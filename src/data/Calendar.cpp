/*
 * Breaks a count of seconds into fields and renders them as text, and separately measures time
 * elapsed since a recorded start. Two clocks are involved: the default constructor takes wall time
 * through now(), while the start-up functions read startupClockNow(), which setClock() can
 * redirect. The elapsed-time getters subtract the shared s_startupTime, so initStartupTime() has
 * to run before them, and again after the clock source changes, or the difference mixes unrelated
 * readings.
 */
#include "data/Calendar.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <utility>

#include "data/LocaleStringManager.h"
#include "engine/base/TraceDoor.h"

Calendar::TimeValue Calendar::s_startupTime;

namespace {

// Clamps rather than wraps, so a count too large for 32 bits stays at the maximum instead of
// turning negative.
int32_t saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Time since start-up is measured on the monotonic clock, so a change of the device's clock
// never makes it jump or go negative.
Calendar::TimeValue monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return {static_cast<int64_t>(now.tv_sec), static_cast<int64_t>(now.tv_nsec / 1000)};
}

// The function-local static is built on first call, so setClock() works even during static
// initialization; an empty function selects the monotonic clock.
std::function<Calendar::TimeValue()>& clockSource() {
    static std::function<Calendar::TimeValue()> source;
    return source;
}

Calendar::TimeValue startupClockNow() {
    return clockSource() ? clockSource()() : monotonicNow();
}

// The calendar's now: this machine's clock, or what a recorded or replayed run reads.
int64_t now() {
    const auto real = static_cast<int64_t>(std::time(nullptr));
    engine::TraceDoor* door = engine::traceDoor();
    return door ? door->wallClock(real) : real;
}

// Two digits is a minimum width: 5 gives "05", but 125 hours stay "125".
std::string twoDigits(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

Calendar::Calendar() : Calendar(saturate(now())) {}

Calendar::Calendar(int32_t seconds) {
    init(seconds);
}

Calendar* Calendar::create(int32_t seconds) {
    return engine::autoreleased(new Calendar(seconds));
}

void Calendar::init(int32_t seconds) {
    year = 0;
    month = 0;
    // Days and hours both count the whole span, so they overlap: 90061 seconds give day 1, hour
    // 25, minute 1, second 1.
    day = seconds / 86400;
    hour = seconds / 3600;
    minute = (seconds / 60) % 60;
    second = seconds % 60;
}

std::string Calendar::toFormatString(const std::string& format) const {
    std::string out;
    bool directive = false;
    for (char c : format) {
        if (c == '%') {
            // The percent sign itself is never written, and any other character ends the
            // directive: "%H:%m" for 3725 seconds gives "01:02".
            directive = true;
            continue;
        }
        const int32_t* field = nullptr;
        switch (c) {
            case 'Y':
            case 'y':
                field = &year;
                break;
            case 'M':
                field = &month;
                break;
            case 'D':
            case 'd':
                field = &day;
                break;
            case 'H':
            case 'h':
                field = &hour;
                break;
            case 'm':
                field = &minute;
                break;
            case 'S':
            case 's':
                field = &second;
                break;
            default:
                break;
        }
        // A directive letter without "%" before it writes nothing.
        if (field == nullptr) {
            out += c;
        } else if (directive) {
            out += twoDigits(*field);
        }
        directive = false;
    }
    return out;
}

std::string Calendar::toLocaleString() const {
    auto* strings = LocaleStringManager::getInstance();
    // The hour already includes the days, so 90061 seconds pass 25, 1 and 1 to the format.
    if (hour > 0 || day > 0)
        return strings->getFormatLocaleString("calendar_hour_format", hour, minute, second);
    return strings->getFormatLocaleString("calendar_minute_format", minute, second);
}

void Calendar::setClock(std::function<TimeValue()> now) {
    clockSource() = std::move(now);
}

void Calendar::initStartupTime() {
    s_startupTime = startupClockNow();
}

int32_t Calendar::getStartupTime() {
    return saturate(startupClockNow().seconds - s_startupTime.seconds);
}

int32_t Calendar::getStartupTimeInMills() {
    TimeValue now = startupClockNow();
    // The microsecond part may be negative and borrows from the seconds: from 10.9 s to 12.1 s is
    // 2000 - 800 = 1200.
    return saturate((now.seconds - s_startupTime.seconds) * 1000 +
                    (now.microseconds - s_startupTime.microseconds) / 1000);
}

void Calendar::ConvertSecondToTimer(int32_t seconds, int32_t& hours, int32_t& minutes, int32_t& secs) {
    hours = minutes = secs = 0;
    // Negative spans leave all three outputs at zero; 3725 gives 1, 2 and 5.
    if (seconds < 0) return;
    hours = seconds / 3600;
    minutes = (seconds % 3600) / 60;
    secs = seconds % 60;
}

std::string Calendar::ConvertSecondToTimerString(int32_t seconds) {
    int32_t h, m, s;
    ConvertSecondToTimer(seconds, h, m, s);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", h, m, s);
    return buffer;
}
