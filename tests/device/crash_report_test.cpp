/*
 * Checks that the crash reporter is one shared object and logs each text unformatted behind a
 * fixed prefix, with null logged as empty text.
 */
#include "device/CrashReport.h"

#include <gtest/gtest.h>

#include "engine/base/Log.h"

TEST(CrashReportTest, SingletonInitsAndLogsCrashTexts) {
    CrashReport* report = CrashReport::getInstance();
    EXPECT_EQ(report, CrashReport::getInstance());
    EXPECT_TRUE(report->init());

    engine::LogCapture log;
    report->onCrash("SIGSEGV at 0x0 %s");
    report->onCrash(nullptr);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"crash info: SIGSEGV at 0x0 %s", "crash info: "}));
}
