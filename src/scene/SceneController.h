#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "core/EventType.h"
#include "core/ExtraParams.h"
#include "engine/base/Ref.h"
#include "scene/SceneManager.h"

namespace engine {
class Scene;
}

// One screen of the game. load() makes a fresh engine scene and announces it through onLoad's events;
// unload() runs the hide events while the old scene is still running.
class SceneController : public engine::Ref {
public:
    SceneController() = default;
    ~SceneController() override = default;

    virtual void onLoad() {}
    virtual void onUnload() {}
    virtual engine::Scene* getScene() const { return _scene; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name) { _name = name; }

    void load();
    void unload();

    // Handlers registered here live only as long as this controller.
    void registerEvent(EventType code, EventHandler handler);
    void dispatchEvent(EventType code);
    void dispatchEvent(EventType code, ExtraParams params);

protected:
    void dispatchAll(std::initializer_list<EventType> codes);
    std::weak_ptr<const void> lifetime() const { return _alive; }

private:
    engine::Scene* _scene = nullptr;
    std::string _name;
    std::shared_ptr<const void> _alive = std::make_shared<int>(0);
};
