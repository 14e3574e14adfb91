/*
 * Loads shader programs by name, caches them and reloads them once the renderer has been
 * re-created. A lookup that misses builds the two paths, creates the program and keeps one
 * reference to it in the map. Reloading works on the same objects, so pointers handed out earlier
 * stay usable.
 */
#include "ui/ShaderManager.h"

#include <cstdio>

#include "engine/assets/GLProgram.h"
#include "engine/base/Director.h"
#include "engine/base/Event.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/EventListener.h"
#include "engine/base/Log.h"

namespace {

// The paths are formatted into buffers of this size; a name that does not fit is refused rather than
// cut short into the name of some other file.
constexpr size_t kPathSize = 100;

// Leaves vert and frag untouched on failure. "shader/" and ".vert" take 12 of the 99 usable
// characters, so a name may have up to 87 bytes.
bool shaderPaths(const char* name, std::string& vert, std::string& frag) {
    if (!name) return false;
    char v[kPathSize], f[kPathSize];
    const int nv = std::snprintf(v, sizeof v, "shader/%s.vert", name);
    const int nf = std::snprintf(f, sizeof f, "shader/%s.frag", name);
    // snprintf returns the length the whole path would need, so a result of 100 or more means it
    // was cut.
    if (nv < 0 || nf < 0 || size_t(nv) >= sizeof v || size_t(nf) >= sizeof f) {
        engine::log("%s : %s", "ShaderManager::createProgram", "shader name too long");
        return false;
    }
    vert = v;
    frag = f;
    return true;
}

}  // namespace

ShaderManager* ShaderManager::getInstance() {
    static ShaderManager* s_instance = new ShaderManager;
    return s_instance;
}

void ShaderManager::init() {
    // The listener captures this, which stays valid because the instance is never deleted.
    auto* listener = engine::EventListenerCustom::create(engine::EVENT_RENDERER_RECREATED,
                                                         [this](engine::EventCustom*) { reloadPrograms(); });
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
}

engine::GLProgram* ShaderManager::createProgram(const char* name) {
    std::string vert, frag;
    if (!shaderPaths(name, vert, frag)) return nullptr;
    return engine::GLProgram::createWithFilenames(vert, frag);
}

engine::GLProgram* ShaderManager::getOrCreateProgram(const char* name) {
    if (!name) return nullptr;
    auto it = _programs.find(name);
    if (it != _programs.end()) return it->second;
    engine::GLProgram* program = createProgram(name);
    if (!program) return nullptr;
    // The cache's own reference, given back in deleteProgram.
    program->retain();
    _programs.emplace(name, program);
    return program;
}

engine::GLProgram* ShaderManager::findProgram(const std::string& name) const {
    auto it = _programs.find(name);
    return it == _programs.end() ? nullptr : it->second;
}

// Drops just the cache's reference: a program retained elsewhere lives on, but reloadPrograms no
// longer reaches it.
void ShaderManager::deleteProgram(const char* name) {
    if (!name) return;
    auto it = _programs.find(name);
    if (it == _programs.end()) return;
    it->second->release();
    _programs.erase(it);
}

// Rebuilds the program in place. The old state is reset before the files are read, and uniforms
// are updated after linking, since their locations come from the linked program.
void ShaderManager::reloadProgram(const char* name, engine::GLProgram* program) {
    std::string vert, frag;
    if (!program || !shaderPaths(name, vert, frag)) return;
    program->reset();
    program->initWithFilenames(vert, frag);
    program->link();
    program->updateUniforms();
}

void ShaderManager::reloadPrograms() {
    engine::log("ShaderManager::reloadPrograms");
    for (auto& [name, program] : _programs) reloadProgram(name.c_str(), program);
}
