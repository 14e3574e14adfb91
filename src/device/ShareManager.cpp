/*
 * Hands pictures, invitations and links to the platform bridge and turns share outcomes into
 * events. A share goes ahead only if the player's login type is the target platform's; shares and
 * invitations both need that platform's app installed, and otherwise end in a tip. Pictures go to
 * the bridge on the calling thread, while invitations and links go through the scheduler's
 * UI-thread call. Tips and results are dispatched through its main-thread call. The object keeps
 * no state between calls; only the copied picture file stays behind.
 */
#include "device/ShareManager.h"

#include <fstream>
#include <vector>

#include "core/Constants.h"
#include "core/EventChannel.h"
#include "core/ExtraParams.h"
#include "data/LocaleStringManager.h"
#include "data/Player.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "publisher/Platform.h"

namespace {

// The bridge's numbers for the two platforms' apps.
constexpr int kPimoraApp = 2;
constexpr int kTovanApp = 1;
// Compared as text with the picture's path: "/mnt/sdcard/a.png" is shared as it is, while
// "/data/a.png" is copied first.
constexpr const char* kSharedStorage = "/mnt/sdcard/";

publisher::Platform* bridge() {
    return publisher::Platform::getInstance();
}
engine::Scheduler* scheduler() {
    return engine::Director::getInstance()->getScheduler();
}

std::string localized(const char* key) {
    return LocaleStringManager::getInstance()->getLocaleString(key, "");
}

ExtraParams tips(const char* key) {
    ExtraParams params;
    params.setValue("content", localized(key));
    return params;
}

void reportMissingApp(const char* key) {
    // The closure owns a copy of the key, so it does not depend on the caller's pointer when it
    // runs. The text is looked up inside the closure too, not on the calling thread.
    std::string k = key;
    scheduler()->performFunctionInMainThread(
        [k] { EventChannel::getInstance()->dispatchEvent(EVENT_SHOW_TIPS_WIDGET, tips(k.c_str())); });
}

void reportResult(const char* key, EventType event) {
    std::string k = key;
    scheduler()->performFunctionInMainThread([k, event] {
        // One set of parameters serves both events, so listeners of the result event also receive
        // the localized text under "content". The tip is dispatched first.
        ExtraParams params = tips(k.c_str());
        EventChannel::getInstance()->dispatchEvent(EVENT_SHOW_TIPS_WIDGET, params);
        EventChannel::getInstance()->dispatchEvent(event, params);
    });
}

// The bytes of the picture at `path`; false, logged, when there is no picture to share there (a
// missing or unreadable file, or an empty one).
bool readPicture(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes = engine::FileUtils::getInstance()->getDataFromFile(path);
    if (bytes.empty()) engine::log("ShareManager: cannot read %s", path.c_str());
    return !bytes.empty();
}

// The copy that is shared in place of a file outside the shared storage. Empty when the file cannot
// be read or the copy not written (nothing is shared then, not an earlier copy).
std::string sharedCopy(const std::string& path) {
    auto* files = engine::FileUtils::getInstance();
    std::vector<unsigned char> bytes;
    if (!readPicture(path, bytes)) return "";
    // Every copy uses this one name, so a new share replaces the picture of the one before.
    std::string target = files->getWritablePath() + "share.png";
    // Truncating matters when the new picture is smaller: no tail of the earlier one remains after
    // it.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        engine::log("ShareManager: cannot write %s", target.c_str());
        return "";
    }
    return target;
}

}  // namespace

ShareManager* ShareManager::getInstance() {
    static ShareManager* instance = new ShareManager();
    return instance;
}

// Returns silently for a player of another login type, whereas a missing app is reported with a
// tip.
void ShareManager::shareToPimoraWithPhoto(int scene, const std::string& path) {
    if (Player::getInstance()->getLoginType() != LOGIN_TYPE_PIMORA) return;
    if (!bridge()->isAppInstalled(kPimoraApp)) {
        reportMissingApp("pimora_uninstalled");
        return;
    }
    std::string shared = path;
    if (path.find(kSharedStorage) == std::string::npos) {
        shared = sharedCopy(path);
        if (shared.empty()) return;
    }
    // Scenes 1 and 2 are the ones passed on. Another value shares nothing, though by now the copy
    // may already have been written.
    if (scene == 1 || scene == 2) bridge()->sharePicture(scene, shared);
}

void ShareManager::shareToTovanWithPhoto(int scene, const std::string& path) {
    if (Player::getInstance()->getLoginType() != LOGIN_TYPE_TOVAN) return;
    if (!bridge()->isAppInstalled(kTovanApp)) {
        reportMissingApp("tovan_uninstalled");
        return;
    }
    // This platform receives the picture's bytes instead of a path, so no copy in the writable
    // directory is needed. The buffer lives until the method returns, which covers the bridge
    // call.
    std::vector<unsigned char> bytes;
    if (!readPicture(path, bytes)) return;
    // The accepted scenes are 0 and 1 here but 1 and 2 for the other platform, so a scene number
    // cannot be carried over between the two methods.
    if (scene == 0 || scene == 1)
        bridge()->sharePictureBytes(scene, "mediaTagName", bytes.data(), static_cast<int>(bytes.size()),
                                    "messageExt", "TOVAN_SNS_JUMP_APP");
}

// Unlike the photo shares, the invitations do not look at the login type; the installed app is the
// only condition on the player's side.
void ShareManager::invitePimoraFriend(const std::string& title, const std::string& description,
                                      const std::string& url, const std::string& imageUrl) {
    if (!bridge()->isAppInstalled(kPimoraApp)) {
        reportMissingApp("pimora_uninstalled");
        return;
    }
    // The strings are captured by value because the caller's references may be gone when the
    // closure runs.
    scheduler()->performFunctionInUIThread([title, description, url, imageUrl] {
        bridge()->invite(2, title, description, url, imageUrl, static_cast<int>(imageUrl.size()));
    });
}

void ShareManager::inviteTovanFriend(const std::string& title, const std::string& description,
                                     const std::string& imagePath) {
    std::vector<unsigned char> bytes;
    // The picture is read before the app check but judged after it: with both missing, the log
    // names the file and the player still gets the tip about the app.
    const bool readable = readPicture(imagePath, bytes);
    if (!bridge()->isAppInstalled(kTovanApp)) {
        reportMissingApp("tovan_uninstalled");
        return;
    }
    if (!readable) return;
    // Moving the bytes into the closure avoids a copy of the picture here and keeps the pointer
    // given to the bridge valid for the whole call.
    scheduler()->performFunctionInUIThread([title, description, bytes = std::move(bytes)] {
        bridge()->inviteBytes(title, description, "MSG_INVITE", bytes.data(), static_cast<int>(bytes.size()),
                              "messageext");
    });
}

void ShareManager::showBBS(const std::string& url) {
    scheduler()->performFunctionInUIThread([url] { bridge()->openUrl(url); });
}

void ShareManager::shareSuccess() {
    reportResult("platform_share_success", EVENT_PLATFORM_SHARE_SUCESS);
}

void ShareManager::shareFailed() {
    reportResult("platform_share_failed", EVENT_PLATFORM_SHARE_FAIL);
}
