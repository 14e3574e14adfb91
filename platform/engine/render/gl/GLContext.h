#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/render/gl/GLES.h"

namespace engine {

// The run's one OpenGL ES 2 context: a surfaceless EGL context (offscreen drawing, compiling programs)
// or the window's, adopted. Made only when a run asks for GL. Main thread only.
class GLContext {
public:
    // The run's context, or null when it has none.
    static GLContext* get();
    // Makes a surfaceless EGL context (EGL_PLATFORM_SURFACELESS_MESA, OpenGL ES 2.0, current with no
    // surface) the run's; false with a one-line reason. libEGL and libGLESv2 are loaded here.
    static bool createHeadless(std::string& error);
    // Makes a context that another module made current (the window's) the run's; `makeCurrent` makes it
    // current again, `remake` (when given) destroys it and makes a new one current.
    static bool adopt(std::function<bool()> makeCurrent, std::string& error,
                      std::function<bool()> remake = {});
    // As after a lost context: the run's context is destroyed and made again, of the same kind; every GL
    // object of the old one is gone (their owners make them again when they see the new generation).
    // An adopted context without `remake` stays and only starts a new generation. True without a context.
    static bool recreate(std::string& error);
    // Drops the run's context (a headless one is destroyed): every GL object made in it is gone.
    static void destroy();
    // True when the run has a context and it is current on this thread, made current first when it is
    // not: what every GL caller (the programs, the GL renderer) asks before its calls.
    static bool makeCurrent();

    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    const gl::Functions& gl() const { return *_gl; }
    // Counts the contexts the process made: an object made under an older one went with it.
    uint64_t generation() const { return _generation; }
    // The driver's name for itself ("llvmpipe (LLVM 15.0.6, 256 bits)").
    const std::string& rendererName() const { return _rendererName; }
    bool headless() const { return _eglContext != nullptr; }
    // Whether the context has extension `name` (GL_OES_...).
    bool hasExtension(const char* name) const;

private:
    GLContext() = default;
    bool current();
    void readDriver();

    const gl::Functions* _gl = nullptr;
    void* _eglDisplay = nullptr;
    void* _eglContext = nullptr;
    std::function<bool()> _makeCurrent;
    std::function<bool()> _remake;
    uint64_t _generation = 0;
    std::string _rendererName;
    std::string _extensions;
};

}  // namespace engine
