/*
 * Owns the scene and panel controllers by name, keeps track of the current scene and forwards
 * events to the event channel. init builds the controllers and starts the first scene; showScene,
 * pushScene and popScene then move between scenes, and destroy releases everything. Loading or
 * unloading a controller runs event handlers that may call back into the manager or destroy it.
 * The methods that change scenes or reshow panels therefore hold references across such calls, and
 * the scene changes check the shared state again afterwards.
 */
#include "scene/SceneManager.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "data/InitDBManager.h"
#include "data/Player.h"
#include "data/StringHelper.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/nodes/Scene.h"
#include "engine/studio/ObjectFactory.h"
#include "engine/ui/Widget.h"
#include "net/InitPacketFactories.h"
#include "net/TcpClientManager.h"
#include "scene/CustomWidgetReader.h"
#include "scene/LoginSceneController.h"
#include "scene/PromptWidget.h"
#include "scene/SceneController.h"
#include "scene/SceneControllers.h"
#include "scene/WidgetController.h"
#include "script/ScriptHelper.h"
#include "ui/UiRegistration.h"

namespace {

struct SceneControllerEntry {
    const char* name;
    SceneController* (*make)();
};

// Gives each controller class a creator of one common signature, so that the table below can hold
// them as plain function pointers. The reference that comes with new passes to the manager, and
// destroy gives it up.
template <typename T>
SceneController* makeController() {
    return new T();
}

// Created in this order by init.
const SceneControllerEntry kSceneControllers[] = {
    {"logo", makeController<LogoController>},
    {"login", makeController<LoginController>},
    {"city", makeController<CityController>},
    {"battle", makeController<BattleController>},
    {"create_role", makeController<CreateRoleController>},
};

}  // namespace

// Held through a plain pointer, so no destructor runs at process exit. destroy() empties the
// manager but leaves this object in place, and late callers still get a valid instance.
SceneManager* SceneManager::getInstance() {
    static SceneManager* s_instance = new SceneManager();
    return s_instance;
}

SceneManager::~SceneManager() = default;

void SceneManager::loadPreloads() {
    std::string text = engine::FileUtils::getInstance()->getStringFromFile("config/preload.txt");
    // CR and LF separate lines; runs of them count once.
    std::vector<std::string> lines;
    StringHelper::split(text, "\r\n", lines);
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        // The key is the sheet's .plist and the value its texture: "a.pvr.ccz" and "a.png" both
        // give the key "a.plist", and if both are listed the later line wins.
        std::string key = StringHelper::endsWith(line, ".pvr.ccz")
                              ? StringHelper::replace(line, ".pvr.ccz", ".plist")
                              : StringHelper::replace(line, ".png", ".plist");
        _preloads[key] = line;
    }
}

void SceneManager::rememberShownBag(const WidgetController* controller, const ExtraParams& bag) {
    // A later show replaces the earlier bag. reshowPanels and handOverReplacedPanels read it back
    // to open the panel with the same parameters.
    _shownBags[controller] = bag;
}

void SceneManager::forgetShownBag(const WidgetController* controller) {
    _shownBags.erase(controller);
}

// Works in two passes: it first collects the attached panels that match, holding a reference to
// each, and only then reloads them, because the handlers run by unload and show may change the
// containers being walked. The result counts the collected panels, so with three collected and one
// taken down by an earlier one's handlers it is still 3.
int SceneManager::reshowPanels(const std::function<bool(const WidgetController&)>& affected) {
    std::vector<engine::RefPtr<WidgetController>> panels;
    auto consider = [&](WidgetController* c) {
        engine::Widget* root = c->getUIWidget();
        if (root && root->getParent() && affected(*c)) panels.emplace_back(c);
    };
    for (const auto& [name, controller] : _widgetControllers) consider(controller);
    for (WidgetController* controller : _replacedWidgetControllers) consider(controller);
    for (const auto& controller : panels) {
        engine::Widget* root = controller->getUIWidget();
        if (!root) continue;  // an earlier one's handlers took it down
        engine::RefPtr<engine::Node> parent(root->getParent());
        auto bag = _shownBags.find(controller.get());
        // Copied before unload(), so the reshow does not depend on the stored entry surviving it.
        ExtraParams params = bag == _shownBags.end() ? ExtraParams() : bag->second;
        controller->unload();
        controller->show(params, parent.get());
    }
    return static_cast<int>(panels.size());
}

// Retires the controllers replaced since the list had mark entries: with mark 2 and four entries
// now, those at 2 and 3. Each panel on screen is reopened by the current holder of its name, under
// the same parent and with the same bag. Retired controllers stay in the list, which owns them
// until destroy.
void SceneManager::handOverReplacedPanels(size_t mark) {
    std::vector<engine::RefPtr<WidgetController>> retired;
    for (size_t i = mark; i < _replacedWidgetControllers.size(); ++i)
        retired.emplace_back(_replacedWidgetControllers[i]);
    for (const auto& old : retired) {
        engine::RefPtr<WidgetController> successor(findWidgetController(old->getName()));
        engine::Widget* root = old->getUIWidget();
        // Read before unload(), which may detach the root; a null parent means the panel was not
        // on screen, so its successor is not shown either.
        engine::RefPtr<engine::Node> parent(root ? root->getParent() : nullptr);
        auto bag = _shownBags.find(old.get());
        ExtraParams params = bag == _shownBags.end() ? ExtraParams() : bag->second;
        old->unload();
        old->silence();
        if (parent && successor && successor.get() != old.get()) successor->show(params, parent.get());
    }
}

SceneController* SceneManager::findSceneController(const std::string& name) const {
    auto it = _sceneControllers.find(name);
    return it == _sceneControllers.end() ? nullptr : it->second;
}

WidgetController* SceneManager::findWidgetController(const std::string& name) const {
    auto it = _widgetControllers.find(name);
    return it == _widgetControllers.end() ? nullptr : it->second;
}

void SceneManager::showScene(const std::string& name) {
    auto* director = engine::Director::getInstance();
    if (!director->getRunningScene()) return;
    SceneController* controller = findSceneController(name);
    if (!controller) {
        char text[1100];
        std::snprintf(text, sizeof text, "scene of %s not register", name.c_str());
        engine::log("%s : %s", "showScene", text);
        return;
    }
    if (controller == _currentSceneController) return;
    // Handlers of the hide and show events may destroy the manager: then the change stops there.
    engine::RefPtr<SceneController> keep(controller);
    if (_currentSceneController) _currentSceneController->unload();
    // destroy() empties the map, so a failed lookup here shows that a hide handler tore the
    // manager down.
    if (findSceneController(name) != controller) return;
    _currentSceneController = controller;
    controller->load();
    // destroy() sets the current controller to null and a nested scene change sets another one; in
    // both cases this change is out of date and must not replace the scene.
    if (_currentSceneController != controller) return;
    director->replaceScene(controller->getScene());
    engine::TextureCache::getInstance()->removeUnusedTextures();
    ScriptHelper::gc();
}

// Unlike showScene, this does not unload the current controller: its scene stays on the director's
// stack, and popScene makes it current again.
void SceneManager::pushScene(const std::string& name) {
    SceneController* controller = findSceneController(name);
    if (!controller || controller == _currentSceneController) return;
    engine::RefPtr<SceneController> keep(controller);
    _currentSceneController = controller;
    controller->load();
    if (_currentSceneController != controller) return;
    engine::Director::getInstance()->pushScene(controller->getScene());
}

void SceneManager::popScene() {
    auto* director = engine::Director::getInstance();
    director->popScene();
    // The scene shown next is the one below the top; the director switches at the end of the frame. Its
    // user data is trusted only while it names a controller we still own (destroy frees them).
    engine::Scene* next = director->getNextScene();
    if (!next) return;
    for (const auto& [name, controller] : _sceneControllers) {
        // The user data was set by SceneController::load and is only compared here, not
        // dereferenced. If it matches no controller, the current one stays as it is.
        if (controller == next->getUserData()) _currentSceneController = controller;
    }
}

// No owner is given, so nothing ties the handler to an object's lifetime; one that captures an
// object which may go away belongs in the overload below.
void SceneManager::registerEvent(EventType code, EventHandler handler) {
    EventChannel::getInstance()->registerEvent(code, std::move(handler));
}

void SceneManager::registerEvent(EventType code, EventHandler handler, std::weak_ptr<const void> owner) {
    EventChannel::getInstance()->registerEvent(code, std::move(handler), std::move(owner));
}

void SceneManager::registerScriptEvent(EventType code, engine::lua::Handler handler) {
    // Shared ownership lets the lambda be copied while there is still just one script handler,
    // released with the last copy. The script gets a pointer to the lambda's own parameter, valid
    // only during the call.
    auto shared = std::make_shared<const engine::lua::Handler>(std::move(handler));
    registerEvent(code, [shared](ExtraParams params) { shared->call(&params); });
}

void SceneManager::dispatchEvent(EventType code) {
    EventChannel::getInstance()->dispatchEvent(code);
}

void SceneManager::dispatchEvent(EventType code, ExtraParams params) {
    EventChannel::getInstance()->dispatchEvent(code, std::move(params));
}

bool SceneManager::init() {
    InitDBManager();
    InitPacketFactories();
    for (const SceneControllerEntry& entry : kSceneControllers) {
        SceneController* controller = entry.make();
        controller->setName(entry.name);
        auto [it, added] = _sceneControllers.emplace(entry.name, controller);
        // emplace keeps an existing entry, so for a repeated name the old controller is released
        // and the new one put in by hand.
        if (!added) {
            it->second->release();
            it->second = controller;
        }
    }
    // Must come before the first scene loads, since its onLoad dispatches events that ask for
    // panels.
    registerBuiltInWidgets();
    loadPreloads();
    _currentSceneController = nullptr;
    // If no controller has the first scene's name, nothing is run and init still returns true;
    // showScene then does nothing either, as it needs a running scene.
    if (SceneController* first = findSceneController(_firstScene)) {
        _currentSceneController = first;
        first->load();
        engine::Director::getInstance()->runWithScene(first->getScene());
    }
    return true;
}

void SceneManager::destroy() {
    DestroyDBManager();
    TcpClientManager::destroyInstance();
    // Also the signal to a showScene or pushScene further up the call stack that it must stop.
    _currentSceneController = nullptr;
    // Swap the maps out first: a controller's destructor may reach the manager again.
    auto scenes = std::move(_sceneControllers);
    // A moved-from map is valid but its content is unspecified, so it is cleared explicitly.
    _sceneControllers.clear();
    for (auto& [name, controller] : scenes) controller->release();
    auto widgets = std::move(_widgetControllers);
    _widgetControllers.clear();
    for (auto& [name, controller] : widgets) controller->release();
    auto replaced = std::move(_replacedWidgetControllers);
    _replacedWidgetControllers.clear();
    for (WidgetController* controller : replaced) controller->release();
    Player::purge();
}

// For "ui_prompt" and "ui_prompt.ExportJson" the file is "publish/ui_prompt/ui_prompt.ExportJson"
// and the name the same without "publish/", whose length is the 8 cut off below. On failure both
// outputs are left untouched.
bool SceneManager::formatLayoutNames(const char* folder, const char* file, std::string& name,
                                     std::string& layoutFile) {
    char buffer[1024];
    int n = std::snprintf(buffer, sizeof buffer, "publish/%s/%s", folder ? folder : "", file ? file : "");
    // snprintf returns the length it needed, so 1024 or more means the text was cut to 1023
    // characters.
    if (n < 0 || n >= static_cast<int>(sizeof buffer)) {
        engine::log("%s : %s", "initWidgetController", "layout name too long");
        return false;
    }
    layoutFile = buffer;
    name = layoutFile.substr(8);
    return true;
}

void SceneManager::addWidgetController(const std::string& name, const std::string& layoutFile,
                                       WidgetController* controller) {
    controller->setLayoutFile(layoutFile);
    controller->setName(name);
    registerCustomWidget(name.c_str(), controller);
    // A controller replaced under the same name stays alive: its event handlers still call it.
    auto [it, added] = _widgetControllers.emplace(name, controller);
    if (!added) {
        // Appended at the end, which is what lets handOverReplacedPanels take a list size as its
        // mark. The list takes over the map's reference.
        _replacedWidgetControllers.push_back(it->second);
        it->second = controller;
    }
}

// The native prompt panel, then the layout classes of the custom UI components under their scene names.
void SceneManager::registerBuiltInWidgets() {
    initWidgetController<PromptWidget>("ui_prompt", "ui_prompt.ExportJson");
    registerSceneUiClasses();
}

// Registers a pair per name, the panel's creator under the name itself and its reader under the
// name plus "Reader". The creators are the same for every name.
void SceneManager::registerCustomWidget(const char* name, const WidgetController*) {
    if (!name) return;
    auto* factory = engine::ObjectFactory::getInstance();
    factory->registerType(name, CustomWidgetFactory::createInstance);
    factory->registerType(std::string(name) + "Reader", CustomWidgetReader::createInstance);
}
