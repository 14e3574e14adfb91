#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/EventChannel.h"
#include "engine/base/Ref.h"
#include "engine/lua/Handler.h"

class SceneController;
class WidgetController;

// The five scenes and their controllers, the registry of panel controllers, the sheets that stay
// loaded, and the face of the event channel (core/EventChannel) to scripts and scene code.
class SceneManager : public engine::Ref {
public:
    static SceneManager* getInstance();
    ~SceneManager() override;

    virtual std::string getFirstScene() const { return _firstScene; }
    virtual void setFirstScene(const std::string& name) { _firstScene = name; }
    virtual SceneController* getCurrentSceneController() const { return _currentSceneController; }
    virtual const std::map<std::string, std::string>& getPreloads() const { return _preloads; }

    bool init();
    // Frees the controllers, the data tables, the connection manager and the player record; the event
    // table, first scene and preloads stay.
    // Handlers that belong to a freed controller go quiet.
    void destroy();

    void showScene(const std::string& name);
    void pushScene(const std::string& name);
    void popScene();

    SceneController* findSceneController(const std::string& name) const;
    WidgetController* findWidgetController(const std::string& name) const;

    // Forwards to the event channel.
    void registerEvent(EventType code, EventHandler handler);
    void registerEvent(EventType code, EventHandler handler, std::weak_ptr<const void> owner);
    void registerScriptEvent(EventType code, engine::lua::Handler handler);
    void dispatchEvent(EventType code, ExtraParams params);
    void dispatchEvent(EventType code);

    void registerCustomWidget(const char* name, const WidgetController* controller);

    // Creates a panel controller for "publish/<folder>/<file>" named "<folder>/<file>" and registers it.
    template <typename T>
    T* initWidgetController(const char* folder, const char* file);

    // Reads "config/preload.txt" (sheet -> texture) again.
    void loadPreloads();

    // The bag each panel was last shown with, kept while its controller lives (live reload shows a
    // panel again with it).
    void rememberShownBag(const WidgetController* controller, const ExtraParams& bag);
    void forgetShownBag(const WidgetController* controller);
    // Live reload: every panel on screen that `affected` picks is unloaded and shown again under the
    // same parent with the bag it was last shown with, so its layout is read afresh. Returns how many.
    int reshowPanels(const std::function<bool(const WidgetController&)>& affected);
    // Live reload of a script that registers its panels again: the controllers replaced by name since
    // `mark` (a count of replacedWidgetControllers()) go quiet, and a panel one of them had on screen
    // is unloaded and shown by its successor with the same bag under the same parent.
    size_t replacedWidgetControllers() const { return _replacedWidgetControllers.size(); }
    void handOverReplacedPanels(size_t mark);

private:
    SceneManager() = default;
    void registerBuiltInWidgets();
    void addWidgetController(const std::string& name, const std::string& layoutFile, WidgetController* c);
    static bool formatLayoutNames(const char* folder, const char* file, std::string& name,
                                  std::string& layoutFile);

    std::map<std::string, SceneController*> _sceneControllers;
    std::map<std::string, WidgetController*> _widgetControllers;
    std::vector<WidgetController*> _replacedWidgetControllers;  // still owned, no longer found by name
    std::string _firstScene = "logo";
    SceneController* _currentSceneController = nullptr;
    std::map<std::string, std::string> _preloads;
    std::map<const WidgetController*, ExtraParams> _shownBags;
};

template <typename T>
T* SceneManager::initWidgetController(const char* folder, const char* file) {
    std::string name, layoutFile;
    if (!formatLayoutNames(folder, file, name, layoutFile)) return nullptr;
    T* controller = new T();
    addWidgetController(name, layoutFile, controller);
    return controller;
}
