/*
 * Checks web view, notice and share calls by the traces they leave. Without a JVM, the Java and
 * publisher calls show up as log lines, which a LogCapture collects for comparison. Work queued
 * for the UI thread appears only after nextFrame() turns the director's loop once, so those tests
 * look before and after it. ShareTest moves the writable path to a temp folder and gathers events.
 * Player, platform and listener are shared by the process, so tests that change them put them
 * back. The last test sends web view calls to a Java activity.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../support/TempDir.h"
#include "core/Constants.h"
#include "core/EventChannel.h"
#include "data/Player.h"
#include "data/SystemManager.h"
#include "device/NoticeHelper.h"
#include "device/ShareManager.h"
#include "device/WebView.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "publisher/desktop/DesktopPlatform.h"

namespace fs = std::filesystem;

namespace {

const std::string kActivity = "java: com/kestrova/vurn/Vellumir/AppActivity.";

void nextFrame() {
    engine::Director::getInstance()->mainLoop(1.f / 60);
}

// Order and repeats are kept, so comparing the result with a full list also checks how often and
// in what order the matching lines came.
std::vector<std::string> linesWith(const engine::LogCapture& log, const std::string& part) {
    std::vector<std::string> out;
    for (const auto& line : log.lines())
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

struct Listener : WebViewListener {
    std::vector<std::string> calls;
    void onComplete(const std::string& url) override { calls.push_back("complete " + url); }
    void onError(int code, const std::string& url) override {
        calls.push_back("error " + std::to_string(code) + " " + url);
    }
};

}  // namespace

TEST(WebViewTest, EachCallGoesToTheRunningActivity) {
    engine::LogCapture log;
    WebView* view = WebView::getInstance();
    view->openLink("http://a/b?c=\"d\"");
    // The third argument leaves no trace in the expected Java call, which carries just the address
    // and the number.
    view->show("http://notice", 1, true);
    view->hide();
    view->setBackground("bg.png");
    // This call stops in C++: it logs one line and does not even fetch the activity, so no
    // getInstance() line precedes it.
    view->setBounds(1, 2, 3, 4);
    std::vector<std::string> expected = {
        kActivity + "getInstance()",          kActivity + "openLink(\"http://a/b?c=\\\"d\\\"\")",
        kActivity + "getInstance()",          kActivity + "showWebView(\"http://notice\", 1)",
        kActivity + "getInstance()",          kActivity + "hideWebView()",
        kActivity + "getInstance()",          kActivity + "setWebViewBg(\"bg.png\")",
        "AndroidWebView::setBounds not impl",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST(WebViewTest, TheListenerHearsCompletionAndErrors) {
    WebView* view = WebView::getInstance();
    view->handleComplete("http://x");  // no listener: nothing
    Listener listener;
    view->setListener(&listener);
    EXPECT_EQ(view->getListener(), &listener);
    view->handleComplete("http://x");
    view->handleError(404, "http://y");
    // The view keeps a plain pointer to a local object, so it must be cleared before the test
    // returns. The error sent next also shows that events without a listener are dropped.
    view->setListener(nullptr);
    view->handleError(500, "http://z");
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"complete http://x", "error 404 http://y"}));
}

TEST(NoticeUrlTest, OnlyPlainTwoTextFormatsAreFilled) {
    struct Case {
        std::string format;
        std::string url;
        bool refused;
    };
    // The long cases sit around the 1023-byte limit. After 1022 letters a two-byte character would
    // end at 1024 and is dropped whole; after 1021 it ends at 1023 and stays. The four-byte
    // character behaves the same after 1020 and 1019 letters.
    const Case cases[] = {
        {"http://n.example/%s/%s/index.html", "http://n.example/android/pimora/index.html", false},
        {"http://n.example/%s", "http://n.example/android", false},
        {"http://n.example/fixed", "http://n.example/fixed", false},
        {"", "", false},
        {"100%%/%s?p=%s%%", "100%/android?p=pimora%", false},
        {"http://n/%d", "", true},
        {"http://n/%s/%s/%s", "", true},
        {"http://n/%n", "", true},
        {"http://n/%5s", "", true},
        {"http://n/%", "", true},
        {std::string(2000, 'a') + "%s", std::string(1023, 'a'), false},
        // Cut at the last whole UTF-8 character within 1023 bytes.
        {std::string(1022, 'a') + "\xc3\xa9/%s", std::string(1022, 'a'), false},
        {std::string(1021, 'a') + "\xc3\xa9/%s", std::string(1021, 'a') + "\xc3\xa9", false},
        {std::string(1020, 'a') + "\xf0\x9f\x8f\xb0%s", std::string(1020, 'a'), false},
        {std::string(1019, 'a') + "\xf0\x9f\x8f\xb0%s", std::string(1019, 'a') + "\xf0\x9f\x8f\xb0", false},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps one case's refusal line from counting for the next.
        engine::LogCapture log;
        EXPECT_EQ(NoticeHelper::fillNoticeUrl(c.format, "android", "pimora"), c.url) << c.format;
        // An empty format and a refused one both give an empty address; the log line is what tells
        // them apart.
        EXPECT_EQ(log.contains("NoticeHelper: refused the notice_url format"), c.refused) << c.format;
    }
}

TEST(NoticeHelperTest, ShowsTheNoticeForTheAccountPlatformOrTheServicePage) {
    testsupport::TempDir folder{"citadel-notice"};
    const fs::path& dir = folder.path();
    std::ofstream(dir / "System.xml") << R"(<system><entry name="notice_url" value="http://notice/%s/%s"/>)"
                                         R"(<entry name="service_url" value=""/></system>)";
    SystemManager* config = SystemManager::getInstance();
    ASSERT_TRUE(config->load((dir / "System.xml").c_str()));
    // The settings are in memory once loaded, so the folder can go; later changes are made through
    // setConfig().
    fs::remove_all(dir);
    Player* player = Player::getInstance();
    engine::LogCapture log;
    player->setLoginType(LOGIN_TYPE_TOVAN);
    NoticeHelper::show(WEBVIEW_TITLE_NOTICE);
    player->setLoginType(LOGIN_TYPE_PIMORA);
    NoticeHelper::show(WEBVIEW_TITLE_NOTICE);
    NoticeHelper::show(WEBVIEW_TITLE_SERVICE);  // no service address read yet
    config->setConfig("service_url", "http://help");
    NoticeHelper::show(WEBVIEW_TITLE_SERVICE);
    config->setConfig("service_url", "");  // an empty setting keeps the address
    NoticeHelper::show(WEBVIEW_TITLE_SERVICE);
    // The value 2 opens nothing: the seven show() calls in this test give six lines.
    NoticeHelper::show(static_cast<WebViewTitleType>(2));
    // Unlike the service address, an empty notice setting is not replaced by the earlier address:
    // the last expected line has an empty one.
    config->setConfig("notice_url", "");
    NoticeHelper::show(WEBVIEW_TITLE_NOTICE);
    EXPECT_EQ(linesWith(log, "showWebView"),
              (std::vector<std::string>{
                  kActivity + "showWebView(\"http://notice/android/tovan\", 0)",
                  kActivity + "showWebView(\"http://notice/android/pimora\", 0)",
                  kActivity + "showWebView(\"\", 1)",
                  kActivity + "showWebView(\"http://help\", 1)",
                  kActivity + "showWebView(\"http://help\", 1)",
                  kActivity + "showWebView(\"\", 0)",
              }));
    player->setLoginType(LOGIN_TYPE_GUEST);
}

namespace {

// A bridge whose apps are missing.
struct NoApps : publisher::DesktopPlatform {
    // The base method still runs, but its answer is dropped, so each app counts as missing.
    bool isAppInstalled(int platform) override {
        DesktopPlatform::isAppInstalled(platform);
        return false;
    }
};

class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* files = engine::FileUtils::getInstance();
        _writable = files->getWritablePath();
        files->setWritablePath(_dir.string() + "/");
        // The file holds seven bytes that are no real image, and the 7 in the expected share and
        // invite lines equals that length.
        std::ofstream(_dir / "shot.png", std::ios::binary) << "PNGDATA";
        for (EventType code :
             {EVENT_SHOW_TIPS_WIDGET, EVENT_PLATFORM_SHARE_SUCESS, EVENT_PLATFORM_SHARE_FAIL})
            EventChannel::getInstance()->registerEvent(
                code,
                [this, code](ExtraParams p) {
                    // An event with no content is recorded as its number and a trailing space,
                    // which is why expected entries look like "103 ".
                    events.push_back(std::to_string(static_cast<int>(code)) + " " +
                                     p.getStringValue("content"));
                },
                _owner);
    }
    void TearDown() override {
        // The handlers capture `this` while the channel is a singleton that outlives the fixture,
        // so the owner they were registered with is given up here, before the fixture goes.
        _owner.reset();
        // A test may have set a platform that was a local of its body and is already destroyed at
        // this point, so the pointer must not stay.
        publisher::Platform::setInstance(nullptr);
        Player::getInstance()->setLoginType(LOGIN_TYPE_GUEST);
        engine::FileUtils::getInstance()->setWritablePath(_writable);
    }
    std::string shot() const { return (_dir / "shot.png").string(); }

    testsupport::TempDir _folder{"citadel-share"};
    // Members are initialized in the order they are declared, so this must stay below _folder,
    // whose path it copies.
    const fs::path _dir = _folder.path();
    std::string _writable;
    std::shared_ptr<int> _owner = std::make_shared<int>(0);
    std::vector<std::string> events;
};

}  // namespace

TEST_F(ShareTest, APictureGoesToThePlatformThePlayerLoggedInWith) {
    ShareManager* share = ShareManager::getInstance();
    engine::LogCapture log;
    Player::getInstance()->setLoginType(LOGIN_TYPE_TOVAN);
    share->shareToPimoraWithPhoto(1, shot());  // logged in on the other platform: nothing, no report
    share->shareToTovanWithPhoto(0, shot());
    share->shareToTovanWithPhoto(2, shot());  // scene 2 sends nothing
    Player::getInstance()->setLoginType(LOGIN_TYPE_PIMORA);
    share->shareToTovanWithPhoto(1, shot());
    share->shareToPimoraWithPhoto(2, shot());
    share->shareToPimoraWithPhoto(2, "/mnt/sdcard/DCIM/own.png");  // already in shared storage: no copy
    share->shareToPimoraWithPhoto(3, shot());
    share->shareToPimoraWithPhoto(1, (_dir / "missing.png").string());
    // A call with the matching login first asks for the app, and only then looks at the scene and
    // the file. That is why scene 2 on app 1 and scene 3 on app 2 leave an installed line with no
    // share after it, while a call with the other login leaves nothing.
    std::vector<std::string> expected = {
        "publisher: app 1 installed",
        "publisher: share picture bytes 0 mediaTagName 7 messageExt TOVAN_SNS_JUMP_APP",
        "publisher: app 1 installed",
        "publisher: app 2 installed",
        "publisher: share picture 2 " + _dir.string() + "/share.png",
        "publisher: app 2 installed",
        "publisher: share picture 2 /mnt/sdcard/DCIM/own.png",
        "publisher: app 2 installed",
        "publisher: app 2 installed",
        "ShareManager: cannot read " + _dir.string() + "/missing.png",
    };
    EXPECT_EQ(log.lines(), expected);
    // This is read after the failed share of missing.png, so it also shows that the failure left
    // the earlier copy intact.
    std::ifstream copy(_dir / "share.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "PNGDATA");
}

// A picture that is missing, a folder or an empty file is no picture: nothing goes to either platform.
TEST_F(ShareTest, APictureThatCannotBeReadIsNotSent) {
    // On Linux a folder can be opened like a file and only reading it fails, so a check of the
    // opening alone would let this case through.
    fs::create_directory(_dir / "screens");
    std::ofstream(_dir / "empty.png", std::ios::binary);
    ShareManager* share = ShareManager::getInstance();
    for (const fs::path& picture : {_dir / "missing.png", _dir / "screens", _dir / "empty.png"}) {
        SCOPED_TRACE(picture.string());
        engine::LogCapture log;
        Player::getInstance()->setLoginType(LOGIN_TYPE_TOVAN);
        share->shareToTovanWithPhoto(0, picture.string());
        share->inviteTovanFriend("Join", "us", picture.string());
        Player::getInstance()->setLoginType(LOGIN_TYPE_PIMORA);
        share->shareToPimoraWithPhoto(1, picture.string());
        // The invitation is queued, so without this turn the check that none was sent would prove
        // nothing.
        nextFrame();
        // Three lines are expected for the three calls: two photo shares and one invitation, each
        // reading the picture itself.
        EXPECT_EQ(linesWith(log, "ShareManager:"),
                  std::vector<std::string>(3, "ShareManager: cannot read " + picture.string()));
        EXPECT_TRUE(linesWith(log, "publisher: share").empty());
        EXPECT_TRUE(linesWith(log, "publisher: invite").empty());
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(ShareTest, InvitationsAndTheForumGoThroughTheUiThread) {
    ShareManager* share = ShareManager::getInstance();
    engine::LogCapture log;
    // No login type is set in this test: unlike the photo shares, invitations do not need the
    // matching login. This one passes on a picture address, while the next sends the bytes of a
    // local file.
    share->invitePimoraFriend("Join", "my city", "http://g/i", "http://g/p.png");
    share->inviteTovanFriend("Join", "us", shot());
    share->showBBS("http://forum");
    EXPECT_EQ(linesWith(log, "invite").size(), 0u);
    nextFrame();
    EXPECT_EQ(linesWith(log, "publisher: invite"),
              (std::vector<std::string>{"publisher: invite 2 Join my city http://g/i http://g/p.png",
                                        "publisher: invite bytes Join us MSG_INVITE 7 messageext"}));
    EXPECT_TRUE(log.contains("publisher: open http://forum"));
    EXPECT_TRUE(events.empty());
}

TEST_F(ShareTest, AMissingAppIsReportedAtTheNextFrame) {
    NoApps noApps;
    publisher::Platform::setInstance(&noApps);
    ShareManager* share = ShareManager::getInstance();
    engine::LogCapture log;
    Player::getInstance()->setLoginType(LOGIN_TYPE_PIMORA);
    share->shareToPimoraWithPhoto(1, shot());
    // The player is still logged in on the other platform, yet the missing app is reported, so the
    // app check of an invitation does not depend on the login.
    share->inviteTovanFriend("a", "b", shot());
    EXPECT_TRUE(events.empty());
    nextFrame();
    EXPECT_EQ(events, (std::vector<std::string>{"103 ", "103 "}));  // the texts come from the string table
    EXPECT_TRUE(linesWith(log, "publisher: share").empty());
    EXPECT_TRUE(linesWith(log, "publisher: invite").empty());
}

TEST_F(ShareTest, AShareResultGivesTheTipsAndThenTheResultEvent) {
    ShareManager::shareSuccess();
    ShareManager::shareFailed();
    EXPECT_TRUE(events.empty());
    nextFrame();
    // Each result gives two events, the tips and then 21 for success or 22 for failure, and the
    // pairs keep the order of the two calls.
    EXPECT_EQ(events, (std::vector<std::string>{"103 ", "21 ", "103 ", "22 "}));
}

#include "../support/JvmTest.h"

using WebViewInTheJvm = JvmTest;

// In a JVM the same calls reach a Java activity, whose record has one line for each call. Fetching
// the activity leaves no entry there, and the accented letter shows that text survives the way
// into Java and back.
TEST_F(WebViewInTheJvm, TheStandInActivityGetsEachCall) {
    WebView* view = WebView::getInstance();
    view->openLink("http://a/\xc3\xa9");
    view->show("http://notice", 0, false);
    view->hide();
    view->setBackground("bg.png");
    EXPECT_EQ(takeOut(),
              "AppActivity.openLink(\"http://a/\xc3\xa9\")\n"
              "AppActivity.showWebView(\"http://notice\", 0)\n"
              "AppActivity.hideWebView()\n"
              "AppActivity.setWebViewBg(\"bg.png\")");
}
