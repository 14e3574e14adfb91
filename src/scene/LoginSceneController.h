#pragma once

#include "core/ExtraParams.h"
#include "engine/base/Event.h"
#include "scene/SceneController.h"

namespace engine {
class EventListenerKeyboard;
}

// The scene "login": its two panels, and the back key that asks whether to leave the game.
class LoginController : public SceneController {
public:
    LoginController();
    ~LoginController() override;

    void onLoad() override;
    void onUnload() override;

    void onKeyPressed(engine::EventKeyboard::KeyCode code, engine::Event* event);
    // With "button" = OK, leaves the game: the scene manager is destroyed and the process ends here.
    void onExitGame(ExtraParams params);

private:
    engine::EventListenerKeyboard* _keyboardListener = nullptr;
};
