/*
 * Keeps one process-wide OpenGL ES context behind a single pointer: either a surfaceless EGL
 * context made here or one adopted through callbacks. The EGL entry points are loaded on first use
 * into a static table. Both ways of making a context drop the old one first, build the new one in
 * a local unique_ptr, read the driver's strings and publish the pointer last, so a failed attempt
 * leaves no context at all. A context published or made again takes the next generation number, by
 * which owners of GL objects can tell that theirs are gone.
 */
#include "engine/render/gl/GLContext.h"

#define EGL_NO_X11
// With the prototypes off, egl.h declares types and constants but no functions, so a direct call
// does not compile and the program needs no link to libEGL.
#define EGL_EGL_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/base/LazyLibrary.h"

namespace engine {

namespace {

struct Egl {
    PFNEGLGETPROCADDRESSPROC GetProcAddress;
    PFNEGLQUERYSTRINGPROC QueryString;
    PFNEGLINITIALIZEPROC Initialize;
    PFNEGLBINDAPIPROC BindAPI;
    PFNEGLCHOOSECONFIGPROC ChooseConfig;
    PFNEGLCREATECONTEXTPROC CreateContext;
    PFNEGLDESTROYCONTEXTPROC DestroyContext;
    PFNEGLMAKECURRENTPROC MakeCurrent;
    PFNEGLGETCURRENTCONTEXTPROC GetCurrentContext;
    PFNEGLGETERRORPROC GetError;
    PFNEGLRELEASETHREADPROC ReleaseThread;
};

// The lambda runs once in the process, and its outcome is kept either way: after a failed load
// later calls return null again with the same stored reason. `error` is left alone on success.
const Egl* egl(std::string& error) {
    static std::string reason;
    static const Egl* table = [] {
        static Egl t;
        LazyLibrary lib("libEGL.so.1");
        return lib.bind({{"eglGetProcAddress", &t.GetProcAddress},
                         {"eglQueryString", &t.QueryString},
                         {"eglInitialize", &t.Initialize},
                         {"eglBindAPI", &t.BindAPI},
                         {"eglChooseConfig", &t.ChooseConfig},
                         {"eglCreateContext", &t.CreateContext},
                         {"eglDestroyContext", &t.DestroyContext},
                         {"eglMakeCurrent", &t.MakeCurrent},
                         {"eglGetCurrentContext", &t.GetCurrentContext},
                         {"eglGetError", &t.GetError},
                         {"eglReleaseThread", &t.ReleaseThread}},
                        reason)
                   ? &t
                   : nullptr;
    }();
    if (!table) error = reason;
    return table;
}

// Whether the blank-separated list holds `name` as a whole word.
bool listed(const char* list, const char* name) {
    const size_t n = std::strlen(name);
    // Looks at each hit in turn, since a name can be the start of a longer one. Searching
    // "EGL_KHR_image_base EGL_KHR_image" for "EGL_KHR_image", the first hit is followed by '_' and
    // passed over, the second ends the list and counts. A null list holds nothing.
    for (const char* p = list ? std::strstr(list, name) : nullptr; p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

// eglGetError reports on the thread's latest EGL call and resets it, so this must come straight
// after the call that failed.
std::string eglFailure(const Egl& e, const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", unsigned(e.GetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

// Never destroyed with the process's statics: the driver's own may be gone by then. destroy() gives it back.
GLContext*& instance() {
    static GLContext* context = nullptr;
    return context;
}

// Raised before use, so the first context is generation 1 and a generation of 0 matches no
// published context.
uint64_t& made() {
    static uint64_t count = 0;
    return count;
}

}  // namespace

GLContext* GLContext::get() {
    return instance();
}

bool GLContext::createHeadless(std::string& error) {
    destroy();
    const Egl* e = egl(error);
    if (!e) return false;
    const gl::Functions* gl = gl::functions();
    if (!gl) {
        error = gl::loadError();
        return false;
    }
    // Asked without a display, EGL lists its client extensions; an EGL that cannot answer gives
    // null, which listed() takes as an empty list.
    if (!listed(e->QueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(e->GetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getPlatformDisplay
                             ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY) {
        error = "EGL cannot open the surfaceless platform";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!e->Initialize(display, &major, &minor)) {
        error = eglFailure(*e, "EGL cannot start on the surfaceless platform");
        return false;
    }
    auto context = std::unique_ptr<GLContext>(new GLContext);
    // Stored as soon as the display is started: from here an early return runs the destructor,
    // which then releases the thread's EGL state.
    context->_eglDisplay = display;
    const char* extensions = e->QueryString(display, EGL_EXTENSIONS);
    if (!listed(extensions, "EGL_KHR_surfaceless_context")) {
        error = "EGL cannot make a context current without a surface (no EGL_KHR_surfaceless_context)";
        return false;
    }
    e->BindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                       EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Without a matching configuration the context can still be made with none, provided the
    // display has EGL_KHR_no_config_context.
    if (!e->ChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        if (!listed(extensions, "EGL_KHR_no_config_context")) {
            error = "EGL offers no OpenGL ES 2 configuration";
            return false;
        }
        config = nullptr;  // EGL_NO_CONFIG_KHR
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext egl = e->CreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (egl == EGL_NO_CONTEXT) {
        error = eglFailure(*e, "EGL cannot create an OpenGL ES 2 context");
        return false;
    }
    context->_eglContext = egl;
    if (!e->MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl)) {
        error = eglFailure(*e, "EGL cannot make the OpenGL ES 2 context current");
        return false;  // the destructor gives the context back
    }
    context->_gl = gl;
    // Needs _gl set and the context current, as it calls glGetString.
    context->readDriver();
    context->_generation = ++made();
    instance() = context.release();
    return true;
}

bool GLContext::adopt(std::function<bool()> makeCurrent, std::string& error, std::function<bool()> remake) {
    destroy();
    const gl::Functions* gl = gl::functions();
    if (!gl) {
        error = gl::loadError();
        return false;
    }
    auto context = std::unique_ptr<GLContext>(new GLContext);
    context->_gl = gl;
    context->_makeCurrent = std::move(makeCurrent);
    context->_remake = std::move(remake);
    // Called once here, so the driver's strings are read from the adopted context and not from
    // another that happened to be current.
    if (!context->_makeCurrent()) {
        error = "the window's OpenGL ES context cannot be made current";
        return false;
    }
    context->readDriver();
    context->_generation = ++made();
    instance() = context.release();
    return true;
}

bool GLContext::recreate(std::string& error) {
    GLContext* context = get();
    if (!context) return true;
    // createHeadless() deletes the object `context` points to, so nothing may touch that pointer
    // afterwards.
    if (context->headless()) return createHeadless(error);
    if (context->_remake && !context->_remake()) {
        error = "the window's OpenGL ES context cannot be made again";
        destroy();
        return false;
    }
    if (!context->current()) {
        error = "the window's OpenGL ES context cannot be made current";
        destroy();
        return false;
    }
    context->readDriver();
    // The object itself stays for an adopted context, so pointers from get() remain valid; the new
    // number alone tells owners to make their GL objects again.
    context->_generation = ++made();
    return true;
}

void GLContext::destroy() {
    delete instance();
    instance() = nullptr;
}

bool GLContext::makeCurrent() {
    GLContext* context = get();
    return context && context->current();
}

// An adopted context has its callback and never reaches EGL here. A headless one is compared with
// the thread's current context first, which spares a switch when it is already current.
bool GLContext::current() {
    if (_makeCurrent) return _makeCurrent();
    std::string error;
    const Egl* e = egl(error);
    if (!e) return false;
    return e->GetCurrentContext() == _eglContext ||
           e->MakeCurrent(_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, _eglContext);
}

void GLContext::readDriver() {
    auto text = [this](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(_gl->GetString(name));
        return std::string(s ? s : "");
    };
    _rendererName = text(GL_RENDERER);
    _extensions = text(GL_EXTENSIONS);
}

bool GLContext::hasExtension(const char* name) const {
    return listed(_extensions.c_str(), name);
}

GLContext::~GLContext() {
    // An adopted context has no display stored, so its owner keeps it and nothing is given back
    // here.
    if (!_eglDisplay) return;
    std::string error;
    if (const Egl* e = egl(error)) {
        // Unbound first, because EGL puts off destroying a context for as long as it is current on
        // a thread.
        e->MakeCurrent(_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_eglContext) e->DestroyContext(_eglDisplay, _eglContext);
        // The display stays initialised for the rest of the process: terminating it unloads Mesa's
        // driver and LLVM, whose remaining allocations then read as leaks, and a later context
        // (after a renderer re-creation) gets the same display back.
        e->ReleaseThread();
    }
}

}  // namespace engine
