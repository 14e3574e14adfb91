/*
 * Runs short Lua scripts against the alarm, web view, notice and share bindings and checks what
 * reaches the platform side. The logging cases open a capture before the script, filter its lines
 * and compare them in order with a full list, so an extra call fails as well as a missing one. The
 * listener case instead calls the native web view and reads back what the script recorded.
 */
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "device/WebView.h"
#include "engine/base/Log.h"

using namespace scripttest;

namespace {

const std::string kActivity = "java: com/kestrova/vurn/Vellumir/AppActivity.";
const std::string kAlarm = "java: com/kestrova/vurn/Vellumir/utils/AlarmHelper.";

// Keeps matching lines in logged order. rfind(prefix, 0) == 0 can match only at position 0, so it
// means "starts with"; "wrong number" is searched anywhere because the method's name comes before
// it.
std::vector<std::string> javaAndPublisherLines(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& line : log.lines())
        if (line.rfind("java: ", 0) == 0 || line.rfind("publisher: ", 0) == 0 ||
            line.find("wrong number") != std::string::npos || line.rfind("alarm", 0) == 0 ||
            line.rfind("AndroidWebView", 0) == 0)
            out.push_back(line);
    return out;
}

}  // namespace

class DeviceBindingsTest : public ScriptTest {
protected:
    // The base set-up must come first: it resets the process state and points the resource root at
    // the folder where start() writes its script.
    void SetUp() override {
        ScriptTest::SetUp();
        start();
    }
};

// Five arguments schedule an alarm, while one argument looks up an id, so 99 is reported as not
// found. Counts of 0 and 3 fit neither form; they are logged and the script still ends with 0.
TEST_F(DeviceBindingsTest, AlarmManagerSchedulesCancelsAndClears) {
    engine::LogCapture log;
    ASSERT_EQ(run(R"(
        local alarms = AlarmManager:getInstance()
        alarms:start(3, "Harvest", "Ready \"now\"", 21, 5)
        alarms:start(99)
        alarms:cancel(3)
        alarms:clear()
        alarms:start()
        alarms:start(1, "two", "three")
    )"),
              0);
    EXPECT_EQ(javaAndPublisherLines(log),
              (std::vector<std::string>{
                  kAlarm + "showLocalNotification(3, \"Harvest\", \"Ready \\\"now\\\"\", 21, 5)",
                  "alarm 99 not found",
                  kAlarm + "cancelNotification(3)",
                  kAlarm + "clearNotification()",
                  "start has wrong number of arguments: 0, was expecting 1 ",
                  "start has wrong number of arguments: 3, was expecting 1 ",
              }));
}

TEST_F(DeviceBindingsTest, WebViewAndNoticesReachTheActivity) {
    engine::LogCapture log;
    ASSERT_EQ(run(R"(
        local view = WebView:getInstance()
        view:show("http://a")
        view:show("http://b", true)
        view:show("http://c", false)
        view:hide()
        view:openLink("http://d")
        view:setBackground("bg.png")
        view:setBounds(0, 0, 10, 10)
        NoticeHelper:show(1)
        NoticeHelper:show(2)
        NoticeHelper:hide()
    )"),
              0);
    // Instance lookups are dropped, so the list does not depend on how often a binding fetches the
    // activity.
    std::vector<std::string> calls;
    for (const auto& line : javaAndPublisherLines(log))
        if (line != kActivity + "getInstance()") calls.push_back(line);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         kActivity + "showWebView(\"http://a\", 0)",
                         kActivity + "showWebView(\"http://b\", 1)",
                         kActivity + "showWebView(\"http://c\", 0)",
                         kActivity + "hideWebView()",
                         kActivity + "openLink(\"http://d\")",
                         kActivity + "setWebViewBg(\"bg.png\")",
                         "AndroidWebView::setBounds not impl",
                         kActivity + "showWebView(\"\", 1)",
                     }));
}

// The script's variables are globals because the later eval calls are separate chunks and could
// not see locals.
TEST_F(DeviceBindingsTest, AScriptListenerHearsThePage) {
    ASSERT_EQ(run(R"(
        heard = {}
        listener = function(url, code) heard[#heard + 1] = url .. " " .. code end
        WebView:getInstance():setListener(listener)
        same = WebView:getInstance():getListener() == listener
    )"),
              0);
    // Completion reaches the listener as code 0; an error passes its own code, with the url first.
    WebView::getInstance()->handleComplete("http://done");
    WebView::getInstance()->handleError(404, "http://lost");
    EXPECT_EQ(eval("return same"), "true");
    EXPECT_EQ(eval("return table.concat(heard, ',')"), "http://done 0,http://lost 404");
    ASSERT_EQ(run("WebView:getInstance():setListener(nil) gone = WebView:getInstance():getListener()"), 0);
    EXPECT_EQ(WebView::getInstance()->getListener(), nullptr);
    EXPECT_EQ(eval("return gone"), "nil");
}

// The login type is set to PIMORA first, so the TOVAN share leaves no publisher line.
TEST_F(DeviceBindingsTest, ShareManagerChecksTheLoginAndGoesToTheBridge) {
    engine::LogCapture log;
    ASSERT_EQ(run(R"(
        local share = ShareManager:getInstance()
        Player:getInstance():setLoginType(LOGIN_TYPE_PIMORA)
        share:shareToPimoraWithPhoto(1, "/mnt/sdcard/shot.png")
        share:shareToTovanWithPhoto(0, "/mnt/sdcard/shot.png")
        share:showBBS("http://forum")
    )"),
              0);
    engine::Director::getInstance()->mainLoop(1.f / 60);
    EXPECT_EQ(javaAndPublisherLines(log), (std::vector<std::string>{
                                              "publisher: app 2 installed",
                                              "publisher: share picture 1 /mnt/sdcard/shot.png",
                                              "publisher: open http://forum",
                                          }));
}
