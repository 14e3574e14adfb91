#pragma once

#include <dlfcn.h>

#include <initializer_list>
#include <string>
#include <type_traits>

#include "engine/base/Log.h"

namespace engine {

// A shared library opened by name (or path) when a feature first needs it, so that starting the
// process does not load it and what it depends on. It stays loaded until the process ends.
class LazyLibrary {
public:
    // One function to look up: its name and where its address goes.
    class Symbol {
    public:
        template <typename F>
        Symbol(const char* name, F* slot) : _name(name), _slot(slot), _set(&assign<F>) {
            static_assert(std::is_function_v<std::remove_pointer_t<F>>, "a slot holds a function pointer");
        }

    private:
        friend class LazyLibrary;
        const char* _name;
        void* _slot;
        void (*_set)(void* slot, void* address);

        template <typename F>
        static void assign(void* slot, void* address) {
            *static_cast<F*>(slot) = reinterpret_cast<F>(address);
        }
    };

    explicit LazyLibrary(const char* name, int flags = RTLD_NOW | RTLD_LOCAL)
        : _name(name), _handle(::dlopen(name, flags)) {
        if (_handle == nullptr) {
            const char* why = ::dlerror();
            _error = why && *why ? why : "unknown error";
        }
    }
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Sets every listed function; false when the library or one of them is missing, with
    // "cannot load NAME: WHY" logged the first time.
    bool bind(std::initializer_list<Symbol> symbols) {
        if (bindAll(symbols)) return true;
        if (!_logged) engine::log("%s", failure().c_str());
        _logged = true;
        return false;
    }

    // The same with the reason in `error` instead of the log, for callers that report it themselves.
    bool bind(std::initializer_list<Symbol> symbols, std::string& error) {
        if (bindAll(symbols)) return true;
        error = failure();
        return false;
    }

    // A table of functions that `symbols` point into, bound from library `name`: &table when the
    // library has all of them, else null with the reason logged. Called from the initializer of a
    // function-local static, so the library is loaded (and a failure logged) once.
    template <typename Table>
    static const Table* bindTable(const char* name, const Table& table,
                                  std::initializer_list<Symbol> symbols) {
        LazyLibrary lib(name);
        return lib.bind(symbols) ? &table : nullptr;
    }
    // The same with the reason in `failure` instead of the log, for callers that report it themselves.
    template <typename Table>
    static const Table* bindTable(const char* name, const Table& table, std::initializer_list<Symbol> symbols,
                                  std::string& failure) {
        LazyLibrary lib(name);
        return lib.bind(symbols, failure) ? &table : nullptr;
    }

private:
    bool bindAll(std::initializer_list<Symbol> symbols) {
        for (const Symbol& s : symbols) {
            void* address = _handle ? ::dlsym(_handle, s._name) : nullptr;
            s._set(s._slot, address);
            if (address == nullptr && _error.empty()) _error = std::string("no function ") + s._name;
        }
        return _error.empty();
    }

    std::string failure() const { return std::string("cannot load ") + _name + ": " + _error; }

    std::string _name;
    void* _handle;
    std::string _error;
    bool _logged = false;
};

}  // namespace engine
