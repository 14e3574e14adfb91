#pragma once

#include <string>

#include "update/AssetsListener.h"

class AssetsManager;

// The update download directory: the writable path followed by "download" (no final "/").
std::string getDownloadPath();

// Owns the package updater and turns its reports into events for the scripts (EVENT_FOUND_NEW_VERSION,
// EVENT_UPGRADE_PROGRESS, EVENT_UPGRADE_SUCCESS, EVENT_UPGRADE_ERROR). After a successful update the
// data tables are reloaded so the new files take effect.
class UpgradeManager : public AssetsListener {
public:
    static UpgradeManager* getInstance();

    // Makes the package updater from the configuration's "packageUrl" and "versionUrl" and drops the
    // downloaded resources when the installed application is at least as new; when the configuration
    // was read from them, the packaged one is loaded again and the updater made from it. Refused (with
    // a log line) while an update runs.
    void initManager();
    void start();

    std::string getDownloadPath() const;
    std::string getAppVersion() const;
    std::string getLocalVersion() const;
    std::string getRemoteVersion() const;
    // Removes the directory and all it holds, in-process; 0 when it was removed, 1 otherwise (also
    // when it did not exist).
    int removeDirectory(const std::string& path);
    void reload();

    AssetsManager* getAssetsManager() const { return _assetsManager; }

    void _onStart() override;
    void _onError(int code) override;
    void _onProgress(int percent, double nowDownloaded, double totalToDownload) override;
    void _onNewVersion(std::string version) override;
    void _onSuccess() override;
    virtual ~UpgradeManager();

private:
    UpgradeManager() = default;
    void makeAssetsManager();
    void dropDownloads();
    AssetsManager* _assetsManager = nullptr;
};
