#pragma once

#include "engine/base/Application.h"

// The game's application object: brings the subsystems up at launch and follows the activity's
// lifecycle.
class GameApplication : public engine::Application {
public:
    ~GameApplication() override = default;

    bool onLaunch() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    void onActivityStop() override;
    void onActivityStart() override;
};
