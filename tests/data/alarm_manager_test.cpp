#include "data/AlarmManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/JvmTest.h"
#include "../support/ProcessState.h"
#include "../support/TempDir.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace fs = std::filesystem;

namespace {

const std::string kShow = "java: com/kestrova/vurn/Vellumir/utils/AlarmHelper.showLocalNotification";

// An AlarmManager table loaded from `xml` as the game's "data/Alarm.xml".
class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::freshProcessState(); }
    void TearDown() override { testsupport::freshProcessState(); }
    void load(const std::string& xml) {
        fs::create_directories(_dir / "data");
        std::ofstream(_dir / "data/Alarm.xml") << xml;
        auto* files = engine::FileUtils::getInstance();
        files->reset();
        files->setSearchPaths({_dir.string() + "/"});
        AlarmManager::getInstance()->init();
    }
    testsupport::TempDir _folder{"citadel-alarm"};
    const fs::path _dir = _folder.path();
};

AlarmItem* item(const std::string& time) {
    auto* a = new AlarmItem();
    a->autorelease();
    a->setTitle("T");
    a->setBody("B");
    a->setTime(time);
    return a;
}

}  // namespace

TEST_F(AlarmTest, TheTimeGivesHourAndMinuteOrAFormatError) {
    struct Case {
        const char* time;
        const char* logged;
    };
    const Case cases[] = {
        {"21:05", "(4, \"T\", \"B\", 21, 5)"},
        {"9::30", "(4, \"T\", \"B\", 9, 30)"},   // a run of colons counts once
        {":30", "(4, \"T\", \"B\", 0, 30)"},     // a leading colon leaves an empty hour
        {"7h:5m", "(4, \"T\", \"B\", 7, 5)"},    // the leading digits of each part
        {"25:99", "(4, \"T\", \"B\", 25, 99)"},  // no range check
        {"21", nullptr},
        {"1:2:3", nullptr},
        {"21:", nullptr},  // trailing colons give no part
        {"", nullptr},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        AlarmManager::getInstance()->start(4, item(c.time));
        if (c.logged) {
            EXPECT_EQ(log.lines(), std::vector<std::string>{kShow + c.logged}) << c.time;
        } else {
            EXPECT_EQ(log.lines(),
                      std::vector<std::string>{"alarm  4 time " + std::string(c.time) + " error format"})
                << c.time;
        }
    }
}

TEST_F(AlarmTest, StartAllSchedulesEveryRecordInFileOrderUnderItsOwnId) {
    load(R"(<alarms>
        <a id="7" title="Harvest &amp; more" body="Fields &quot;full&quot;" time="12:00"/>
        <a title="No id" body="zero" time="9:30"/>
        <a id="3" title="Bad" body="skipped" time="21"/>
        <b id="x1" title="Not a number" body="id 0 again" time="23:59"/>
    </alarms>)");
    engine::LogCapture log;
    AlarmManager::getInstance()->startAll();
    std::vector<std::string> expected = {
        kShow + "(7, \"Harvest & more\", \"Fields \\\"full\\\"\", 12, 0)",
        kShow + "(0, \"No id\", \"zero\", 9, 30)",
        "alarm  3 time 21 error format",
        kShow + "(0, \"Not a number\", \"id 0 again\", 23, 59)",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(AlarmTest, StartByIdCancelAndClear) {
    load(
        R"(<alarms><a id="5" title="Five" body="b" time="8:15"/><a id="5" title="Later five" body="c" time="8:20"/></alarms>)");
    engine::LogCapture log;
    AlarmManager* alarms = AlarmManager::getInstance();
    alarms->start(5);  // the index keeps the later record of an id
    alarms->start(6);
    alarms->start(9, "Own", "text", 1, 2);
    alarms->cancel(5);
    alarms->clear();
    std::vector<std::string> expected = {
        kShow + "(5, \"Later five\", \"c\", 8, 20)",
        "alarm 6 not found",
        kShow + "(9, \"Own\", \"text\", 1, 2)",
        "java: com/kestrova/vurn/Vellumir/utils/AlarmHelper.cancelNotification(5)",
        "java: com/kestrova/vurn/Vellumir/utils/AlarmHelper.clearNotification()",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(AlarmTest, ARecordWithoutItsTextsEndsTheLoadAndAnEmptyTableSchedulesNothing) {
    load(
        R"(<alarms><a id="1" title="One" body="b" time="1:00"/><a id="2" title="Two" time="2:00"/><a id="3" title="Three" body="b" time="3:00"/></alarms>)");
    EXPECT_EQ(AlarmManager::getInstance()->getRecords().size(), 1u);
    AlarmManager::getInstance()->clearRecords();
    engine::LogCapture log;
    AlarmManager::getInstance()->startAll();
    EXPECT_TRUE(log.lines().empty());
}

using AlarmsInTheJvm = JvmTest;

TEST_F(AlarmsInTheJvm, TheStandInAlarmHelperGetsTheExactArguments) {
    AlarmManager* alarms = AlarmManager::getInstance();
    alarms->start(12, "R\xc3\xa9veil", "Zeit f\xc3\xbcr \"Gold\"", 21, 5);
    alarms->cancel(12);
    alarms->clear();
    EXPECT_EQ(
        takeOut(),
        "AlarmHelper.showLocalNotification(12, \"R\xc3\xa9veil\", \"Zeit f\xc3\xbcr \"Gold\"\", 21, 5)\n"
        "AlarmHelper.cancelNotification(12)\n"
        "AlarmHelper.clearNotification()");
}
