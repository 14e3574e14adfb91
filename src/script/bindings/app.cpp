/*
 * Binds the game's settings object for scripts, as a class without a base in the first manual
 * group. The entries forward straight to the native members, except getConfig, whose lambda lets a
 * script leave out the fallback.
 */
#include <optional>
#include <string>

#include "data/SystemManager.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

const LuaClass kSystemManagerClass = luaClass<SystemManager>(
    "SystemManager", "",
    doc("The game's settings from config/system.xml: server lists, test mode, forced update, the FPS "
        "display."),
    {
        {"getInstance", classFn(&SystemManager::getInstance)},
        {"load", &SystemManager::load},
        {"getConfig",
         [](SystemManager* s, const std::string& name, std::optional<std::string> fallback) {
             // The pointer comes from the lambda's own copy of the fallback, so it is good only
             // while this call runs.
             return s->getConfig(name, fallback ? fallback->c_str() : "");
         }},
        {"setConfig", &SystemManager::setConfig},
        {"getShowFps", &SystemManager::getShowFps},
        {"getTestMode", &SystemManager::getTestMode},
        {"setTestMode", &SystemManager::setTestMode},
        {"getForceUpdate", &SystemManager::getForceUpdate},
        {"setForceUpdate", &SystemManager::setForceUpdate},
        {"getServerListURL", &SystemManager::getServerListURL},
        {"getTestServerListURL", &SystemManager::getTestServerListURL},
    });

const BindingList kAppBindings = {
    {BindingGroup::FrameworkManual, kSystemManagerClass},
};
