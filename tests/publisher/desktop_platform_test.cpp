/*
 * Drives a DesktopPlatform by hand and checks which observer callbacks come back, with what values
 * and when. Requests such as login() at most queue an answer, and deliverPending() hands the
 * queued ones to the observer, so a test makes its requests, delivers, then compares. The explicit
 * deliver calls, such as deliverWakeup(), reach the observer at once. Recorder turns callbacks
 * into lines of text, so one comparison covers their order as well as their values.
 */
#include "publisher/desktop/DesktopPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace {

struct Recorder : publisher::Observer {
    std::vector<std::string> calls;
    publisher::DesktopPlatform* platform = nullptr;
    // When set, the success callback calls back into the platform while it is still delivering. It
    // needs platform to be set, which SetUp() does.
    bool loginAgainOnSuccess = false;

    void onLoginSuccess(const publisher::Account& a) override {
        calls.push_back("ok " + std::to_string(a.type) + " " + a.openId + " " + a.token);
        if (loginAgainOnSuccess) platform->loginAgain();
    }
    void onLoginFail(int type, int result) override {
        calls.push_back("fail " + std::to_string(type) + " " + std::to_string(result));
    }
    void onRefreshTokenSuccess(const publisher::Account& a) override {
        calls.push_back("refresh " + a.openId + " " + a.refreshToken);
    }
    void onWakeup(const std::string& from) override { calls.push_back("wakeup " + from); }
    void onShareResult(bool ok) override { calls.push_back(ok ? "share ok" : "share fail"); }
};

struct DesktopPlatformTest : ::testing::Test {
    publisher::DesktopPlatform platform;
    Recorder recorder;
    void SetUp() override {
        recorder.platform = &platform;
        platform.setObserver(&recorder);
    }
};

TEST_F(DesktopPlatformTest, AutoAnswersAccountPlatformsOnTheNextDelivery) {
    struct Case {
        int type;
        std::vector<std::string> expected;
    } cases[] = {
        {1, {"ok 1 player-1 token-1"}},
        {2, {"ok 2 player-2 token-2"}},
        {3, {}},
        {10, {}},
    };
    for (const auto& c : cases) {
        // Platform and recorder are shared by the cases, so without this type 2 would still see
        // the line of type 1.
        recorder.calls.clear();
        platform.login(c.type);
        EXPECT_TRUE(recorder.calls.empty()) << "answered before the next frame";
        platform.deliverPending();
        EXPECT_EQ(recorder.calls, c.expected) << "type " << c.type;
    }
}

TEST_F(DesktopPlatformTest, ManualModeAnswersOnlyWhatIsDelivered) {
    // In this mode the four requests below leave nothing to deliver; the results come from the
    // explicit calls, without deliverPending().
    platform.setMode(publisher::DesktopPlatform::Mode::Manual);
    platform.login(1);
    platform.refreshToken();
    platform.loginAgain();
    platform.logout();
    platform.deliverPending();
    EXPECT_TRUE(recorder.calls.empty());

    platform.deliverLoginFail(1, 1002);
    platform.deliverWakeup("push");
    platform.deliverShareResult(false);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"fail 1 1002", "wakeup push", "share fail"}));
}

TEST_F(DesktopPlatformTest, LoginAgainAndRefreshUseTheStoredAccount) {
    platform.loginAgain();
    platform.deliverPending();
    EXPECT_TRUE(recorder.calls.empty()) << "nothing stored yet";

    // Filled in member order. The expected "refresh open refresh" is the recorder's own word, then
    // openId, then refreshToken.
    publisher::Account stored{2, "open", "tok", "pay", "refresh", "pf", "pfkey"};
    platform.deliverLoginSuccess(stored);
    // Drops what the delivery above reported, leaving only the answers to the two requests.
    recorder.calls.clear();
    platform.loginAgain();
    platform.refreshToken();
    platform.deliverPending();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ok 2 open tok", "refresh open refresh"}));
}

TEST_F(DesktopPlatformTest, AnswersQueuedDuringDeliveryWaitForTheNextFrame) {
    recorder.loginAgainOnSuccess = true;
    platform.login(1);
    platform.deliverPending();
    // The callback asked for another login during this delivery. That answer stays queued; were it
    // delivered in the same pass, each success would ask for the next and the pass would not end.
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_TRUE(platform.hasPending());
    recorder.loginAgainOnSuccess = false;
    platform.deliverPending();
    EXPECT_EQ(recorder.calls.size(), 2u);
}

}  // namespace

TEST_F(DesktopPlatformTest, ShareOperationsAreLoggedAndAnswerNothing) {
    engine::LogCapture log;
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_TRUE(platform.isAppInstalled(2));
    EXPECT_TRUE(platform.isAppInstalled(1));
    platform.sharePicture(1, "/data/share.png");
    // Only the length of the picture, 3, goes into the log line, not its bytes.
    platform.sharePictureBytes(0, "mediaTagName", bytes, 3, "messageExt", "TOVAN_SNS_JUMP_APP");
    // The last argument, 14, has no place in the expected line.
    platform.invite(2, "Come", "Play with me", "http://g/i", "http://g/p.png", 14);
    platform.inviteBytes("Come", "Play", "MSG_INVITE", bytes, 3, "messageext");
    platform.openUrl("http://forum");
    std::vector<std::string> expected = {
        "publisher: app 2 installed",
        "publisher: app 1 installed",
        "publisher: share picture 1 /data/share.png",
        "publisher: share picture bytes 0 mediaTagName 3 messageExt TOVAN_SNS_JUMP_APP",
        "publisher: invite 2 Come Play with me http://g/i http://g/p.png",
        "publisher: invite bytes Come Play MSG_INVITE 3 messageext",
        "publisher: open http://forum",
    };
    EXPECT_EQ(log.lines(), expected);
    EXPECT_FALSE(platform.hasPending());
    platform.deliverPending();
    EXPECT_TRUE(recorder.calls.empty());
}
