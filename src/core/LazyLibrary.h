#pragma once

#include <dlfcn.h>

#include <string>

#include "engine/base/Log.h"

// A shared library opened by name when a feature first needs it, so that starting the process does
// not load it and what it depends on. It stays loaded until the process ends.
class LazyLibrary {
public:
    explicit LazyLibrary(const char* name) : _name(name), _handle(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
        if (_handle == nullptr) fail(::dlerror());
    }

    // Sets `fn` to the library's function `symbol`; false (and the library counts as failed) without it.
    template <typename F>
    bool find(const char* symbol, F& fn) {
        fn = _handle ? reinterpret_cast<F>(::dlsym(_handle, symbol)) : nullptr;
        if (fn == nullptr && _error.empty()) fail((std::string("no function ") + symbol).c_str());
        return fn != nullptr;
    }

    bool loaded() const { return _error.empty(); }
    // "cannot load NAME: WHY" in the log.
    void logFailure() const { engine::log("cannot load %s: %s", _name, _error.c_str()); }

private:
    void fail(const char* why) { _error = why && *why ? why : "unknown error"; }

    const char* _name;
    void* _handle;
    std::string _error;
};
