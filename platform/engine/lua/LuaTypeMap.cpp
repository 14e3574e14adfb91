#include "engine/lua/LuaTypeMap.h"

#include <map>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

namespace {

struct Entry {
    std::string scriptType;
    int depth = 0;  // bound bases above it; the deepest match is the most derived class
    LuaTypeMap::IsA isA = nullptr;
};

struct Registry {
    std::unordered_map<std::type_index, Entry> byType;
    std::map<std::string, int> depthByName;
    // Dynamic types that are not bound themselves, resolved once to their nearest bound base.
    std::unordered_map<std::type_index, const char*> resolved;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void LuaTypeMap::add(const std::type_info& type, const std::string& scriptType, const std::string& baseType,
                     IsA isA) {
    Registry& r = registry();
    // A reference-counted class whose script base is unbound (or none) still lies below the engine's
    // base natively, so it wins over engine.Ref for objects that fit both.
    auto base = r.depthByName.find(baseType);
    const bool belowRef = isA != nullptr && scriptType != "engine.Ref";
    const int depth = base != r.depthByName.end() ? base->second + 1 : (belowRef ? 1 : 0);
    r.depthByName[scriptType] = depth;
    Entry& e = r.byType[std::type_index(type)];
    e.scriptType = scriptType;
    e.depth = depth;
    e.isA = isA;
    r.resolved.clear();
}

const char* LuaTypeMap::find(const std::type_info& type) {
    Registry& r = registry();
    auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second.scriptType.c_str();
}

const char* LuaTypeMap::typeOf(const Ref* obj, const char* fallback) {
    if (obj == nullptr) return fallback;
    const std::type_index dynamic(typeid(*obj));
    if (const char* own = find(typeid(*obj))) return own;
    Registry& r = registry();
    auto cached = r.resolved.find(dynamic);
    if (cached != r.resolved.end()) return cached->second ? cached->second : fallback;
    const Entry* best = nullptr;
    for (const auto& [type, entry] : r.byType) {
        if (entry.isA && entry.isA(obj) && (!best || entry.depth > best->depth)) best = &entry;
    }
    const char* name = best ? best->scriptType.c_str() : nullptr;
    r.resolved[dynamic] = name;
    return name ? name : fallback;
}

}  // namespace engine
