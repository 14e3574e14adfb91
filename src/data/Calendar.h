#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Ref.h"

// A span of seconds broken down into days, hours (not reduced modulo 24), minutes and seconds;
// also the time since start-up.
class Calendar : public engine::Ref {
public:
    struct TimeValue {
        int64_t seconds = 0;
        int64_t microseconds = 0;
    };

    Calendar();  // the span from the epoch to now
    explicit Calendar(int32_t seconds);
    static Calendar* create(int32_t seconds);

    void init(int32_t seconds);
    // %Y/%y year, %M month, %D/%d day, %H/%h hour, %m minute, %S/%s second, each as "%02d".
    std::string toFormatString(const std::string& format = "%Y-%M-%d %H:%m:%s") const;
    // The remaining-time text of the string table.
    std::string toLocaleString() const;

    int32_t getYear() const { return year; }
    int32_t getMonth() const { return month; }
    int32_t getDay() const { return day; }
    int32_t getHour() const { return hour; }
    int32_t getMinute() const { return minute; }
    int32_t getSecond() const { return second; }

    // What the time since start-up is read from: the monotonic clock unless a host running on game
    // time gives its own (nullptr: back to the monotonic clock).
    static void setClock(std::function<TimeValue()> now);
    static void initStartupTime();
    static int32_t getStartupTime();
    static int32_t getStartupTimeInMills();
    static void ConvertSecondToTimer(int32_t seconds, int32_t& hours, int32_t& minutes, int32_t& secs);
    static std::string ConvertSecondToTimerString(int32_t seconds);

    static TimeValue s_startupTime;

private:
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};
