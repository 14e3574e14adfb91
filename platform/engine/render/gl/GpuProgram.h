#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A game's program as the GL backend draws with it. The engine's GLProgram compiles and links it and
// keeps this up to date; a backend only reads it.
struct GpuProgram {
    // Where every program, the engine's own and the game's, takes the vertex attributes.
    static constexpr unsigned kPositionAttribute = 0, kTexCoordAttribute = 1, kColorAttribute = 2;

    struct Uniform {
        int location = -1;
        int floats = 0;  // 1 to 4 values of `f`; 0: the int `i`
        float f[4] = {};
        int i = 0;
    };

    std::string name;         // "shader/NAME", as log lines name it
    unsigned object = 0;      // the linked GL program; 0: none (not linked, or no context)
    uint64_t generation = 0;  // of the GLContext it was linked in: stale once the context is made again
    int mvp = -1, texture = -1, time = -1;  // where it takes u_mvp, u_texture, u_time; -1: it does not
    std::vector<Uniform> uniforms;          // the values scripts set, applied whenever it draws

    // Linked in the context of that generation.
    bool runsIn(uint64_t contextGeneration) const { return object != 0 && generation == contextGeneration; }
};

}  // namespace engine
