/*
 * Provides the single manager that holds the script engine pointer without owning it.
 */
#include "engine/base/ScriptSupport.h"

namespace engine {

ScriptEngineProtocol::~ScriptEngineProtocol() = default;

ScriptEngineManager* ScriptEngineManager::getInstance() {
    static ScriptEngineManager instance;
    return &instance;
}

}  // namespace engine
