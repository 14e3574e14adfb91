#include "scene/LoginSceneController.h"

#include "core/Constants.h"
#include "data/AlarmManager.h"
#include "data/LocaleStringManager.h"
#include "engine/base/Director.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListener.h"
#include "engine/base/ProcessExit.h"

namespace {

// The back key's listener sits after the scene graph, so panels that handle the key come first.
constexpr int kBackKeyPriority = 1;

// Leaves the game, step by step in this order. The process ends in the last step, so nothing of the game
// runs after it. Static on purpose: the scene manager's destroy frees the controller that asked.
void exitGame() {
    // The reminders stand in for the game while it is gone.
    AlarmManager::getInstance()->startAll();
    SceneManager::getInstance()->destroy();
    engine::Director::getInstance()->end();
    // Runs every exit step (connections, the key-value store, output; see ProcessExit.h), then ends.
    engine::exitProcess(0);
}

}  // namespace

LoginController::LoginController() {
    registerEvent(EVENT_EXIT_GAME, [this](ExtraParams params) { onExitGame(std::move(params)); });
}

LoginController::~LoginController() {
    if (_keyboardListener) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_keyboardListener);
        _keyboardListener->release();
    }
}

void LoginController::onLoad() {
    dispatchEvent(EVENT_SHOW_LOGIN_BG_WIDGET);
    dispatchEvent(EVENT_SHOW_LOGIN_WIDGET);
    if (_keyboardListener) return;
    _keyboardListener = engine::EventListenerKeyboard::create();
    _keyboardListener->retain();
    _keyboardListener->onKeyPressed = [this](engine::EventKeyboard::KeyCode code, engine::Event* event) {
        onKeyPressed(code, event);
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
        _keyboardListener, kBackKeyPriority);
}

void LoginController::onUnload() {
    dispatchEvent(EVENT_HIDE_LOGIN_WIDGET);
    dispatchEvent(EVENT_HIDE_LOGIN_BG_WIDGET);
}

void LoginController::onKeyPressed(engine::EventKeyboard::KeyCode code, engine::Event*) {
    if (code != engine::EventKeyboard::KeyCode::KEY_BACK) return;
    ExtraParams params;
    params.setValue("title", "");
    params.setValue("content", LocaleStringManager::getInstance()->getLocaleString("exit_game_message", ""));
    params.setValue("style", MESSAGE_BOX_STYLE_ALL);
    params.setValue("callbackEvent", static_cast<int32_t>(EVENT_EXIT_GAME));
    dispatchEvent(EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET, std::move(params));
}

void LoginController::onExitGame(ExtraParams params) {
    if (params.getIntValue("button") != MESSAGE_BOX_BUTTON_OK) return;
    exitGame();
}
