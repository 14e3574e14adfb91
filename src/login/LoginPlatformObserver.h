#pragma once

#include "publisher/Platform.h"

// Receives the publisher platform's results on the main thread and hands them to the player
// record and the login manager.
class LoginPlatformObserver : public publisher::Observer {
public:
    // The observer the platform bridge reports to for the life of the process.
    static void install();

    void onLoginSuccess(const publisher::Account& account) override;
    void onLoginFail(int type, int result) override;
    void onRefreshTokenSuccess(const publisher::Account& account) override;
    void onWakeup(const std::string& launchFrom) override;
    void onShareResult(bool ok) override;

    // Whether a platform's failure result is handed to the login manager, and whether it counts
    // towards locking the login button.
    static bool reachesLoginManager(int type, int result);
    static bool isCountedFailure(int type, int result);
};
