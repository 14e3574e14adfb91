#include "scene/SceneController.h"

#include "engine/nodes/Scene.h"

// Handlers of the scene's events may destroy the scene manager, and with it this controller.
void SceneController::load() {
    engine::RefPtr<SceneController> self(this);
    // The engine keeps the scene alive while it is running; we only remember it.
    _scene = engine::Scene::create();
    _scene->setUserData(this);
    onLoad();
}

void SceneController::unload() {
    engine::RefPtr<SceneController> self(this);
    if (_scene) _scene->setUserData(nullptr);
    onUnload();
    _scene = nullptr;
}

void SceneController::registerEvent(EventType code, EventHandler handler) {
    SceneManager::getInstance()->registerEvent(code, std::move(handler), lifetime());
}

void SceneController::dispatchEvent(EventType code) {
    SceneManager::getInstance()->dispatchEvent(code);
}

void SceneController::dispatchEvent(EventType code, ExtraParams params) {
    SceneManager::getInstance()->dispatchEvent(code, std::move(params));
}

void SceneController::dispatchAll(std::initializer_list<EventType> codes) {
    for (EventType code : codes) dispatchEvent(code);
}
