#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "update/AssetsListener.h"

// Keeps the game's resources up to date: asks the update server for the newest resource version,
// downloads that version's zip package into the storage path and unpacks it there, in front of the
// packaged files. The check runs on the caller's (main) thread; download and unpacking on a worker;
// every report but the new-version one reaches the listener on the main thread.
//
// Persistent state in the key-value store: "current-version-code" (last version unpacked completely)
// and "downloaded-version-code" (version whose package lies complete in the storage path, not yet
// unpacked).
class AssetsManager : public engine::Ref {
public:
    static constexpr const char* kPackageFileName = "gantry-update-temp-package.zip";
    static constexpr const char* kPlatformName = "android";

    // Error codes of _onError.
    enum ErrorCode {
        kCreateFile = 0,
        kNetwork = 1,
        kNoNewVersion = 2,
        kUncompress = 3,
    };

    // One reference for the caller. The storage path gets a final "/" unless it is empty.
    static AssetsManager* create(const std::string& packageUrl, const std::string& versionFileUrl,
                                 const std::string& storagePath, AssetsListener* listener);
    ~AssetsManager() override;

    static const char* keyOfVersion() { return "current-version-code"; }
    static const char* keyOfDownloadedVersion() { return "downloaded-version-code"; }

    std::string getVersion() const;  // the stored current version
    void deleteVersion();            // empties both keys
    std::string getVersionUrl(const std::string& version) const;
    std::string getDownloadUrl(const std::string& version) const;
    // Milliseconds the connection to the server may take, for every transfer (0: the shared default).
    void setConnectionTimeout(unsigned timeout);
    unsigned getConnectionTimeout() const;
    const std::string& getStoragePath() const;
    // The version text of the last check.
    std::string getOfferedVersion() const;
    bool isBusy() const;

    void createStoragePath();
    void destroyStoragePath();
    // One directory, mode 0755; true when it was made or already is a directory.
    static bool createDirectory(const char* path);

    // -1, 0 or 1: a is older than, as new as, or newer than b (major.minor.patch, missing parts 1.0.0).
    static int compare(const std::string& a, const std::string& b);
    // The server's answers. The version file: `version` is its text without surrounding blanks; the
    // result is why it is refused ("" when it is not). A package's ".sha256" file: its first 64
    // characters, hex digits, lower-cased; false when they are not.
    static std::string readVersion(const std::string& body, std::string& version);
    static bool parseDigest(const std::string& body, std::string& digest);

    // At launch, before anything reads the storage path: an update whose files were all unpacked is
    // finished (moved in place, keys set), one that was not is removed.
    static void finishStagedUpdate(const std::string& storagePath);

    virtual bool checkUpdate();
    virtual void update();
    bool downLoad();
    bool uncompress();
    void downloadAndUncompress();

    // The package download's progress callback; `ptr` points to the updater's shared state (a
    // std::shared_ptr<State>). Non-zero (abort) once transfers must stop (a stop signal, the exit).
    static int assetsManagerProgressFunc(void* ptr, double totalToDownload, double nowDownloaded,
                                         double totalToUpload, double nowUploaded);

    // What the worker and the queued main-thread steps share, so they outlive a released updater.
    struct State;

protected:
    AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl,
                  const std::string& storagePath, AssetsListener* listener);

private:
    std::shared_ptr<State> _state;
};
