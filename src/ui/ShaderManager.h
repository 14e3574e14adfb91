#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"

namespace engine {
class GLProgram;
}

// The game's own shader programs by name, each from "shader/<name>.vert" and "shader/<name>.frag",
// read and compiled again from their files when the renderer is re-created (a program that then fails
// stays cached, not linked, and its nodes draw without it).
class ShaderManager : public engine::Ref {
public:
    static ShaderManager* getInstance();

    // Listens for the renderer-recreated event; every call adds another listener.
    void init();
    // A new program from the name's two files; null when they cannot be read, do not compile or link in
    // the run's GL context (the driver's log is logged), or the name is too long for the paths.
    engine::GLProgram* createProgram(const char* name);
    // Caches only a program it got: after a failure the next call tries the files again.
    engine::GLProgram* getOrCreateProgram(const char* name);
    void deleteProgram(const char* name);
    // The cached program of the name, or null (nothing is created).
    engine::GLProgram* findProgram(const std::string& name) const;
    void reloadProgram(const char* name, engine::GLProgram* program);
    void reloadPrograms();

    size_t getProgramCount() const { return _programs.size(); }

private:
    ShaderManager() = default;
    std::unordered_map<std::string, engine::GLProgram*> _programs;  // retained
};
