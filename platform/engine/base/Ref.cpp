/*
 * Counts references and deletes the object with the last one, first telling the script engine if a
 * script object stands for it.
 */
#include "engine/base/Ref.h"

#include <atomic>
#include <cassert>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/ScriptSupport.h"

namespace engine {

namespace {
std::atomic<unsigned> s_nextID{0};
}

Ref::Ref() : _ID(++s_nextID) {}

Ref::Ref(const Ref&) : _ID(++s_nextID), _luaID(0), _referenceCount(1) {}

Ref::~Ref() {
    // The derived parts are already destroyed here, so the engine must treat the pointer as a
    // plain Ref.
    if (_luaID != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptObjectByObject(this);
        }
    }
}

void Ref::retain() {
    assert(_referenceCount > 0 && "retain of a released object");
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0 && "release of a released object");
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

}  // namespace engine
