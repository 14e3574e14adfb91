// The Java side through the real `citadel`: a JVM with the stand-in classes (--java-classpath) and the
// desktop Java side, the device facts in the login request, and crash reports for real signals.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

// The JVM is not instrumented: under AddressSanitizer it keeps its own SIGSEGV handling, and a crash
// child leaves the signal to the crash handler.
const std::string kSanitizerEnv =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0";

// A world server that only listens: it keeps the bytes of the first connection (the login request).
class Listener {
public:
    Listener() : _fd(listenOnLoopback(port, 4)) {}
    ~Listener() {
        if (_client >= 0) ::close(_client);
        ::close(_fd);
    }
    // Reads until `text` is among the bytes received (true) or time runs out.
    bool receive(const std::string& text, std::chrono::milliseconds limit = 20s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (bytes.find(text) != std::string::npos) return true;
            pollfd p{_client >= 0 ? _client : _fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            if (_client < 0) {
                _client = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
                continue;
            }
            char buffer[4096];
            ssize_t n = ::read(_client, buffer, sizeof buffer);
            if (n <= 0) return bytes.find(text) != std::string::npos;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return false;
    }
    int port = 0;
    std::string bytes;

private:
    int _fd = -1;
    int _client = -1;
};

class JavaE2eTest : public ::testing::Test {
protected:
    // Works on a copy of the demo, so tests can rewrite its scripts and configuration without
    // touching the source tree. The configured world server port is replaced by the listener's,
    // which sends the game's login request to this process. If the pattern matched nothing, the
    // text would stay as it was and the game would connect elsewhere.
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        fs::copy(fs::path(CITADEL_SOURCE_DIR) / "examples/demo", _root / "assets",
                 fs::copy_options::recursive);
        ASSERT_NE(_world.port, 0);
        const fs::path config = _root / "assets/config/System.xml";
        std::string text =
            std::regex_replace(readFile(config), std::regex(R"(name="world_server_port" value="\d+")"),
                               "name=\"world_server_port\" value=\"" + std::to_string(_world.port) + "\"");
        writeFile(config, text);
    }

    // Starts the program through env, which takes NAME=VALUE words up to the first word without
    // "=" and then replaces itself with that program. The variables thus reach the game but not
    // the test, and a signal sent to the child hits the game itself. The order matters: variables,
    // binary, folders, then the test's own options.
    ChildProcess citadel(std::vector<std::string> extra, std::vector<std::string> env = {}) {
        std::vector<std::string> argv = {"/usr/bin/env", kSanitizerEnv};
        argv.insert(argv.end(), env.begin(), env.end());
        argv.push_back(CITADEL_BIN);
        for (const auto& a : folderArgs(_root)) argv.push_back(a);
        argv.insert(argv.end(), extra.begin(), extra.end());
        return {argv, _root / "citadel.out", _root / "citadel.err"};
    }

    // _root is built from _tmp and must stay below it. A ChildProcess is a local of the test body,
    // so it is destroyed before the folder and the listener it uses.
    TempDir _tmp{"citadel-java"};
    const fs::path _root = _tmp.path();
    Listener _world;
};

// First waits for the Java side's own line on standard output, then for the device name to arrive
// at the listener. The facts are checked in the bytes the game sent, not in its log, so the whole
// way from Java to the request is covered.
TEST_F(JavaE2eTest, TheJvmsStartupReportsTheDeviceIntoTheLoginRequest) {
    auto game = citadel({"--java-classpath", CITADEL_TEST_CLASSES, "--seconds", "30"});
    ASSERT_TRUE(game.waitForOutput("java> AppActivity.onNativeLoaded registered=true")) << game.err();
    EXPECT_TRUE(_world.receive("Stand-in Phone")) << game.err();
    for (const char* part :
         {"vSystemHardware", "stand-in 2.5", "0123456789abcdef0123456789abcdef", "standin"})
        EXPECT_NE(_world.bytes.find(part), std::string::npos) << part;
    // SIGTERM stays the host's under the JVM (-Xrs): a clean end.
    game.signal(SIGTERM);
    RunResult r = game.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    // onNativeLoaded ran before the launch handler.
    EXPECT_TRUE(r.loggedStartingWith("main: appInit"));
}

// Without --java-classpath the desktop side answers. The id is checked in two places, the file in
// the data folder and the request, and both must hold the same value.
TEST_F(JavaE2eTest, TheDesktopSideReportsThisMachineAndKeepsItsDeviceId) {
    auto game = citadel({"--seconds", "30"});
    ASSERT_TRUE(_world.receive("vDeviceId")) << game.err();
    ASSERT_TRUE(_world.receive("desktop"));
    game.signal(SIGTERM);
    RunResult r = game.wait();
    EXPECT_EQ(r.status, 0);
    std::string id = readFile(_root / "data/device-id");
    // The file holds 32 hex digits and a newline, 33 characters in all; substr(0, 32) below drops
    // the newline, which is not part of what is sent.
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}\n"))) << id;
    EXPECT_NE(_world.bytes.find(id.substr(0, 32)), std::string::npos);
}

TEST_F(JavaE2eTest, AJvmThatCannotStartEndsTheRunWithItsReason) {
    // JAVA_HOME is set for the child alone and points to a folder that does not exist.
    auto game =
        citadel({"--java-classpath", CITADEL_TEST_CLASSES, "--frames", "2"}, {"JAVA_HOME=/nonexistent/jdk"});
    RunResult r = game.wait();
    EXPECT_EQ(r.status, 2);
    // Exactly one line means that the run stopped before "main: appInit" was logged, just as for a
    // bad command line.
    ASSERT_EQ(r.errLines.size(), 1u) << r.err;
    // rfind with position 0 tests for a prefix: the wording after it depends on the cause and is
    // left open.
    EXPECT_EQ(r.errLines[0].rfind("citadel: cannot start the JVM: ", 0), 0u) << r.err;
}

// A crash handler whose report method has another signature is refused at registration, with the
// reason; a crash then says that no handler was registered, and ends the run by its signal.
TEST_F(JavaE2eTest, ACrashHandlerWithoutTheReportMethodIsRefusedAndTheCrashSaysSo) {
    auto game = citadel({"--java-classpath",
                         std::string(CITADEL_TEST_WRONG_REPORT_CLASSES) + ":" + CITADEL_TEST_CLASSES,
                         "--seconds", "30"});
    ASSERT_TRUE(game.waitForOutput("java> AppActivity.onNativeLoaded registered=false")) << game.out();
    ASSERT_TRUE(game.waitForLog("GameApplication::onLaunch")) << game.err();
    game.signal(SIGSEGV);
    RunResult r = game.wait();
    EXPECT_EQ(r.signal, SIGSEGV) << r.err;
    EXPECT_TRUE(
        r.logged("NativeCrashHandler: com/kestrova/vurn/Vellumir/NativeCrashHandler has no method "
                 "makeCrashReport(Ljava/lang/String;[Ljava/lang/StackTraceElement;I)V: not registered"))
        << r.err;
    EXPECT_TRUE(
        r.loggedInOrder({"NativeCrashHandler: Could not create native crash report as "
                         "registerForNativeCrash was not called in JAVA context.",
                         "Crash was: Segmentation fault"}))
        << r.err;
    EXPECT_EQ(r.out.find("makeCrashReport"), std::string::npos) << r.out;
}

// A class path that names something missing (a mistyped folder) is refused before the JVM starts:
// a JVM would take it and run with no class of the game's Java side.
TEST_F(JavaE2eTest, AClassPathThatNamesNothingEndsTheRunAtStart) {
    const std::string missing = (_root / "no-such-classes").string();
    for (const std::string& classPath :
         {missing, std::string(CITADEL_TEST_CLASSES) + ":" + missing, missing + "/*"}) {
        SCOPED_TRACE(classPath);
        RunResult r = citadel({"--java-classpath", classPath, "--frames", "2"}).wait();
        EXPECT_EQ(r.status, 2);
        ASSERT_EQ(r.errLines.size(), 1u) << r.err;
        EXPECT_EQ(r.errLines[0], "citadel: cannot start the JVM: the class path names " + missing +
                                     ", which does not exist");
    }
}

// `reason` is pasted into a regular expression as well as compared as text, so a new value must
// not hold characters special to one.
struct SignalCase {
    bool jvm;
    int signal;
    const char* reason;
};

class JavaCrashE2eTest : public JavaE2eTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(JavaCrashE2eTest, AFatalSignalSentToTheProcessIsReportedWithItsStack) {
    const SignalCase& c = GetParam();
    std::vector<std::string> extra = {"--seconds", "30"};
    if (c.jvm) extra.insert(extra.end(), {"--java-classpath", CITADEL_TEST_CLASSES});
    auto game = citadel(extra);
    // Both waits put the signal into a game that has launched and sent its login, so the report
    // describes a running process and not its startup.
    ASSERT_TRUE(game.waitForLog("GameApplication::onLaunch")) << game.err();
    ASSERT_TRUE(_world.receive("vDeviceId"));
    game.signal(c.signal);
    RunResult r = game.wait();
    // Under a JVM too: by the signal itself, not by the JVM's own fatal-error report and abort.
    EXPECT_EQ(r.signal, c.signal) << r.err;
    const std::string& text = c.jvm ? r.out : r.err;
    const std::string prefix =
        c.jvm ? "java> NativeCrashHandler" : "java: com/kestrova/vurn/Vellumir/NativeCrashHandler";
    std::smatch m;
    // Matches a call of the form makeCrashReport("Bus error", [N frames], NUMBER) and captures N.
    // The match points into `text`, which is a reference into `r`, so `r` must stay alive while
    // `m` is used.
    ASSERT_TRUE(std::regex_search(
        text, m,
        std::regex(prefix + "\\.makeCrashReport\\(\"" + c.reason + "\", \\[([0-9]+) frames\\], [0-9]+\\)")))
        << text;
    EXPECT_GT(std::stoi(m[1]), 2);
    // One frame must name main inside the citadel binary, which shows that the stack was followed
    // down to the program's entry and its names resolved.
    EXPECT_TRUE(std::regex_search(text, std::regex("  at <JNI>\\.main\\([^:]*citadel:[0-9]+\\)"))) << text;
    // Only the desktop side is expected to keep a report on disk: one file in the crash folder,
    // with the same call text as the log.
    if (!c.jvm) {
        std::vector<fs::path> reports;
        for (const auto& entry : fs::directory_iterator(_root / "data/crash"))
            reports.push_back(entry.path());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(readFile(reports[0]).find("makeCrashReport(\"" + std::string(c.reason) + "\""),
                  std::string::npos);
    }
}

// The generated name needs the side as well as the number, since SIGSEGV occurs for both. The
// reason cannot serve as a name because it contains spaces. On Linux, the first case becomes
// desktop_11.
INSTANTIATE_TEST_SUITE_P(
    Signals, JavaCrashE2eTest,
    ::testing::Values(SignalCase{false, SIGSEGV, "Segmentation fault"}, SignalCase{false, SIGABRT, "Aborted"},
                      SignalCase{true, SIGSEGV, "Segmentation fault"}, SignalCase{true, SIGBUS, "Bus error"}),
    [](const auto& info) {
        return std::string(info.param.jvm ? "jvm_" : "desktop_") + std::to_string(info.param.signal);
    });

}  // namespace

namespace {

// The reminders are on the device exactly while the game is away: withdrawn at launch, scheduled on
// stop, withdrawn on start, scheduled again when the player leaves the game.
class AlarmE2eTest : public JavaE2eTest, public ::testing::WithParamInterface<bool> {};

// Three events drive the alarms: stop at frame 3, start at frame 4 and the back key at frame 6,
// whose prompt the script answers with OK. Together with the launch this gives 1 + 3 + 1 + 3 = 8
// calls, checked as one exact sequence.
TEST_P(AlarmE2eTest, RemindersAreScheduledWhileTheGameIsAway) {
    const bool jvm = GetParam();
    writeFile(_root / "assets/script/logo/logo_widget.lua", R"(
local m = SceneManager:getInstance()
m:setFirstScene("login")
m:registerEvent(EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET, function(bag)
    local ok = ExtraParams:create()
    ok:setIntValue("button", MESSAGE_BOX_BUTTON_OK)
    m:dispatchEvent(EVENT_EXIT_GAME, ok)
end)
)");
    writeFile(_root / "events.txt", "3 stop\n4 start\n6 key back\n");
    std::vector<std::string> extra = {"--frames", "30", "--events", (_root / "events.txt").string()};
    if (jvm) extra.insert(extra.end(), {"--java-classpath", CITADEL_TEST_CLASSES});
    RunResult r = citadel(extra).wait();
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string show = jvm ? "java> AlarmHelper.showLocalNotification"
                                 : "java: com/kestrova/vurn/Vellumir/utils/AlarmHelper.showLocalNotification";
    const std::string clear = jvm ? "java> AlarmHelper.clearNotification()"
                                  : "java: com/kestrova/vurn/Vellumir/utils/AlarmHelper.clearNotification()";
    const std::vector<std::string> reminders = {
        show + "(1, \"Your harvest is ready\", \"The farms of your city have filled their stores.\", 12, 0)",
        show + "(2, \"The arena opens\", \"Tonight's arena battles start in a few minutes.\", 20, 45)",
        show + "(3, \"Daily reward\", \"Come back to collect today's reward & keep your streak.\", 9, 30)",
    };
    std::vector<std::string> expected = {clear};
    expected.insert(expected.end(), reminders.begin(), reminders.end());
    expected.push_back(clear);
    expected.insert(expected.end(), reminders.begin(), reminders.end());
    std::vector<std::string> got;
    // The filter takes any call to the helper, not just the expected ones, so an extra or repeated
    // alarm also breaks the comparison.
    for (const auto& line : jvm ? r.outLines : r.errLines)
        if (line.find("AlarmHelper.") != std::string::npos) got.push_back(line);
    EXPECT_EQ(got, expected) << (jvm ? r.out : r.err);
    EXPECT_TRUE(r.loggedInOrder({"GameApplication::onActivityStop", "GameApplication::onActivityStart"}))
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(JavaSides, AlarmE2eTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "jvm" : "desktop"); });

}  // namespace

namespace {

// Sharing and notices from a script: the picture goes to the publisher as a copy, the platform's
// outcome from the events file comes back as the tips and then the share event, and a notice address
// whose format asks for more than two texts is refused.
TEST_F(JavaE2eTest, ScriptsShareAndShowNoticesThroughTheDesktopSides) {
    // The handlers are registered before the share starts and print code and text, so the output
    // records the order of the events. The last two lines ask for two notices, of which only the
    // first uses the notice_url altered below.
    writeFile(_root / "assets/script/logo/logo_widget.lua", R"(
local m = SceneManager:getInstance()
for _, code in ipairs({EVENT_SHOW_TIPS_WIDGET, EVENT_PLATFORM_SHARE_SUCESS, EVENT_PLATFORM_SHARE_FAIL}) do
    m:registerEvent(code, function(bag) print("share: event " .. code .. " " .. bag:getStringValue("content")) end)
end
Player:getInstance():setLoginType(LOGIN_TYPE_PIMORA)
ShareManager:getInstance():shareToPimoraWithPhoto(2, "publish/ui_login/ui_login0.png")
NoticeHelper:show(0)
NoticeHelper:show(1)
)");
    const fs::path config = _root / "assets/config/System.xml";
    std::string text = readFile(config);
    // Three %s are one more than the two texts a notice address may take. The replacement holds no
    // "$", which regex_replace would read as a group reference.
    text = std::regex_replace(text, std::regex(R"(name="notice_url" value="[^"]*")"),
                              R"(name="notice_url" value="http://notice/%s/%s/%s")");
    writeFile(config, text);
    writeFile(_root / "events.txt", "3 platform share ok\n4 platform share fail\n");
    RunResult r = citadel({"--frames", "8", "--events", (_root / "events.txt").string()}).wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.logged("publisher: share picture 2 " + (_root / "data/share.png").string())) << r.err;
    // Compares the files byte for byte: the shared picture is a plain copy, not a re-encoded one.
    EXPECT_EQ(readFile(_root / "data/share.png"), readFile(_root / "assets/publish/ui_login/ui_login0.png"));
    // Event 103 is the tips, and 21 and 22 are success and failure. Each outcome shows its tips
    // first and then raises its own event, with the same text in both.
    EXPECT_TRUE(inOrder(r.outLines,
                        {
                            "share: event 103 Shared successfully.",
                            "share: event 21 Shared successfully.",
                            "share: event 103 Sharing failed.",
                            "share: event 22 Sharing failed.",
                        }))
        << r.out;
    // The refused notice still opens the view, with an empty address, and the second notice is not
    // affected by the refusal.
    EXPECT_TRUE(
        r.loggedInOrder({"NoticeHelper: refused the notice_url format",
                         "java: com/kestrova/vurn/Vellumir/AppActivity.showWebView(\"\", 0)",
                         "java: com/kestrova/vurn/Vellumir/AppActivity.showWebView(\"http://127.0.0.1:18080/"
                         "service.html\", 1)"}))
        << r.err;
}

}  // namespace

namespace {

// The web view's calls reach the stand-in activity of the class path with their exact arguments.
TEST_F(JavaE2eTest, WebPagesGoToTheActivityOfTheClassPath) {
    // Each call has arguments that can be recognized again in the printed line; the `true` given
    // to show arrives as 1. The final notice runs with the demo's own notice_url, so here it is
    // expected to yield an address and not a refusal.
    writeFile(_root / "assets/script/logo/logo_widget.lua", R"(
local view = WebView:getInstance()
view:openLink("http://forum.example/t?id=1")
view:show("http://page.example", true)
view:setBackground("web/bg.png")
view:hide()
Player:getInstance():setLoginType(LOGIN_TYPE_TOVAN)
NoticeHelper:show(0)
)");
    RunResult r = citadel({"--frames", "3", "--java-classpath", CITADEL_TEST_CLASSES}).wait();
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> calls;
    for (const auto& line : r.outLines)
        if (line.rfind("java> AppActivity.", 0) == 0) calls.push_back(line);
    // Equality over the filtered lines checks order and arguments and that no further activity
    // call was made. The parentheses around the vector are needed because the macro would
    // otherwise split its arguments at the commas inside the braces.
    EXPECT_EQ(calls,
              (std::vector<std::string>{
                  "java> AppActivity.onNativeLoaded registered=true",
                  "java> AppActivity.openLink(\"http://forum.example/t?id=1\")",
                  "java> AppActivity.showWebView(\"http://page.example\", 1)",
                  "java> AppActivity.setWebViewBg(\"web/bg.png\")",
                  "java> AppActivity.hideWebView()",
                  "java> AppActivity.showWebView(\"http://127.0.0.1:18080/notice/android/tovan.html\", 0)",
              }))
        << r.out;
}

}  // namespace
