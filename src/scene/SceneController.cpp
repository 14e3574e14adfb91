#include "scene/SceneController.h"

#include "engine/nodes/Scene.h"

void SceneController::load() {
    // The engine keeps the scene alive while it is running; we only remember it.
    _scene = engine::Scene::create();
    _scene->setUserData(this);
    onLoad();
}

void SceneController::unload() {
    if (_scene) _scene->setUserData(nullptr);
    onUnload();
    _scene = nullptr;
}

void SceneController::registerEvent(EventType code, EventHandler handler) {
    SceneManager::getInstance()->registerEvent(code, std::move(handler), lifetime());
}

void SceneController::dispatchEvent(EventType code) { SceneManager::getInstance()->dispatchEvent(code); }

void SceneController::dispatchEvent(EventType code, ExtraParams params) {
    SceneManager::getInstance()->dispatchEvent(code, std::move(params));
}

void SceneController::dispatchAll(std::initializer_list<EventType> codes) {
    for (EventType code : codes) dispatchEvent(code);
}
