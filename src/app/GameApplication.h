#pragma once

#include "engine/base/Application.h"

// The game's application object: brings the subsystems up at launch and follows the activity's
// lifecycle.
class GameApplication : public engine::Application {
public:
    // The script the launch runs first, found through the search paths (the package's "script/"
    // folder among them).
    static constexpr const char* kFirstScript = "logo/logo_widget.lua";

    ~GameApplication() override = default;

    bool onLaunch() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    void onActivityStop() override;
    void onActivityStart() override;
};
