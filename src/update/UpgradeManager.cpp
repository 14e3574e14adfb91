/*
 * Drives the package updater and passes its reports on as events. initManager() has to come first:
 * it builds the updater from the configuration and decides whether the downloaded files stay or
 * go. start() then begins an update, and the updater reports back through the _on... callbacks, as
 * it was given this object as its listener. A success reloads the data tables before it is
 * announced.
 */
#include "update/UpgradeManager.h"

#include <sys/stat.h>

#include <filesystem>

#include "core/EventChannel.h"
#include "core/EventType.h"
#include "core/ExtraParams.h"
#include "data/InitDBManager.h"
#include "data/SystemManager.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "update/AssetsManager.h"

namespace {
constexpr unsigned kConnectionTimeout = 1000;  // milliseconds

// Compares the files themselves, not the path texts, so two spellings of one path match. An empty
// `a` or a file system error, such as a missing file, counts as different.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && std::filesystem::equivalent(a, b, ec);
}
}  // namespace

std::string getDownloadPath() {
    return engine::FileUtils::getInstance()->getWritablePath() + "download";
}

// The instance is made on the first call and held by a plain pointer, so the end of the program
// does not destroy it.
UpgradeManager* UpgradeManager::getInstance() {
    static UpgradeManager* instance = new UpgradeManager();
    return instance;
}

UpgradeManager::~UpgradeManager() {
    if (_assetsManager) _assetsManager->release();
}

void UpgradeManager::initManager() {
    if (_assetsManager && _assetsManager->isBusy()) {
        engine::log("initManager : an update is running");
        return;
    }
    makeAssetsManager();
    const std::string app = getAppVersion();
    const std::string stored = _assetsManager->getVersion();
    // Equal versions drop the downloads too. The storage folder is created afterwards because
    // dropping destroys it.
    if (AssetsManager::compare(app, stored) >= 0) dropDownloads();
    _assetsManager->createStoragePath();
}

// Replaces the updater and releases the one before, so a pointer got earlier from
// getAssetsManager() must not be kept across this call.
void UpgradeManager::makeAssetsManager() {
    const std::string packageUrl = SystemManager::getInstance()->getConfig("packageUrl");
    const std::string versionUrl = SystemManager::getInstance()->getConfig("versionUrl");
    if (_assetsManager) _assetsManager->release();
    _assetsManager = AssetsManager::create(packageUrl, versionUrl, getDownloadPath(), this);
    _assetsManager->setConnectionTimeout(kConnectionTimeout);
}

// The first run of a newer application must not go on with what it read from the update it drops.
void UpgradeManager::dropDownloads() {
    auto* files = engine::FileUtils::getInstance();
    // Has to be asked before the folder is destroyed: once the downloaded file is gone, the
    // comparison could only say no.
    const bool configWasDownloaded = sameFile(files->fullPathForFilename(SystemManager::kConfigFile),
                                              _assetsManager->getStoragePath() + SystemManager::kConfigFile);
    _assetsManager->destroyStoragePath();
    // Lookups remembered while the folder was there name files that are gone.
    files->purgeCachedEntries();
    if (!configWasDownloaded) return;
    SystemManager::getInstance()->clearRecords();
    SystemManager::getInstance()->load(SystemManager::kConfigFile);
    // The URLs may differ in the configuration just loaded, and the current updater was built from
    // the old ones.
    makeAssetsManager();
}

void UpgradeManager::start() {
    if (_assetsManager) _onStart();
}

void UpgradeManager::_onStart() {
    if (_assetsManager) _assetsManager->update();
}

std::string UpgradeManager::getDownloadPath() const {
    // The "::" picks the free function; without it this method would call itself without end.
    return ::getDownloadPath();
}

std::string UpgradeManager::getAppVersion() const {
    engine::Application* app = engine::Application::getInstance();
    return app ? app->getVersionName() : std::string();
}

// The stored version wins over the application's: with 2.1 stored and application 2.0 this gives
// 2.1, and with nothing stored, or before initManager(), 2.0.
std::string UpgradeManager::getLocalVersion() const {
    const std::string stored = getRemoteVersion();
    return stored.empty() ? getAppVersion() : stored;
}

std::string UpgradeManager::getRemoteVersion() const {
    return _assetsManager ? _assetsManager->getVersion() : std::string();
}

int UpgradeManager::removeDirectory(const std::string& path) {
    namespace fs = std::filesystem;
    std::string target = path;
    // "dir/" would name the link's target when dir is a link; the link itself is what goes.
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    std::error_code ec;
    // Looks at the entry itself without following a link, so a link whose target is gone still
    // counts as existing and is removed.
    const fs::file_status status = fs::symlink_status(target, ec);
    if (ec || !fs::exists(status)) return 1;
    fs::remove_all(target, ec);
    return ec ? 1 : 0;
}

// The remembered lookups are purged before the tables are built again, so that building them finds
// the updated files and not the paths used before.
void UpgradeManager::reload() {
    DestroyDBManager();
    engine::FileUtils::getInstance()->purgeCachedEntries();
    InitDBManager();
}

void UpgradeManager::_onError(int code) {
    ExtraParams params;
    params.setValue("error", static_cast<int32_t>(code));
    EventChannel::getInstance()->dispatchEvent(EVENT_UPGRADE_ERROR, params);
}

void UpgradeManager::_onProgress(int percent, double nowDownloaded, double totalToDownload) {
    ExtraParams params;
    params.setValue("progress", static_cast<int32_t>(percent));
    params.setValue("nowDownloaded", nowDownloaded);
    params.setValue("totalToDownload", totalToDownload);
    EventChannel::getInstance()->dispatchEvent(EVENT_UPGRADE_PROGRESS, params);
}

void UpgradeManager::_onNewVersion(std::string version) {
    ExtraParams params;
    params.setValue("version", version);
    EventChannel::getInstance()->dispatchEvent(EVENT_FOUND_NEW_VERSION, params);
}

void UpgradeManager::_onSuccess() {
    // Reloaded before the event goes out, so its handlers already work with the new tables.
    reload();
    ExtraParams params;
    EventChannel::getInstance()->dispatchEvent(EVENT_UPGRADE_SUCCESS, params);
}
