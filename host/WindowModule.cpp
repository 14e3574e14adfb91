/*
 * Loads the window module with dlopen on the first call and passes the opening of the window to
 * the C function it exports.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "Window.h"

namespace {

// libcitadel_window.so beside the executable, else where the build put it.
std::string modulePath() {
    char self[PATH_MAX];
    // readlink() adds no terminator, so the returned length bounds the string; a failure falls
    // through to the build's path.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, size_t(n));
        // Keeps the slash: /opt/game/citadel becomes /opt/game/.
        dir.resize(dir.rfind('/') + 1);
        const std::string beside = dir + "libcitadel_window.so";
        if (::access(beside.c_str(), R_OK) == 0) return beside;
    }
    return CITADEL_WINDOW_MODULE;
}

}  // namespace

std::unique_ptr<Window> Window::openFromModule(engine::Application& app, int width, int height, bool gl,
                                               std::string& error, std::string& glError) {
    // Kept loaded for the rest of the process: the window's code must outlive the window.
    static void* module = nullptr;
    const std::string path = modulePath();
    // A failed load leaves `module` null, so the next call tries again.
    if (!module) module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = "--window cannot load the window module " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    using Open = Window* (*)(engine::Application*, int, int, bool, std::string*, std::string*);
    auto open = reinterpret_cast<Open>(::dlsym(module, "citadel_open_window"));
    if (!open) {
        error = "--window: the window module " + path + " has no entry point";
        return nullptr;
    }
    // The entry point returns a raw pointer, which the caller owns from here on; null gives an
    // empty result.
    return std::unique_ptr<Window>(open(&app, width, height, gl, &error, &glError));
}
