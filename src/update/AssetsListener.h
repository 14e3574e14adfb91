#pragma once

#include <string>

// The package updater's observer. Every report runs on the main thread.
class AssetsListener {
public:
    virtual void _onStart() {}
    virtual void _onError(int code) {}
    virtual void _onProgress(int percent, double nowDownloaded, double totalToDownload) {}
    virtual void _onNewVersion(std::string version) {}
    virtual void _onSuccess() {}

protected:
    // Observers are never deleted through this interface.
    ~AssetsListener() = default;
};
