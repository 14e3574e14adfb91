#include <unordered_map>

#include "core/Constants.h"
#include "core/ExtraParams.h"
#include "engine/lua/LuaEngine.h"
#include "net/Amf3Object.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

namespace {

// Messages that scripts put into bags, by address, with their unique ids. The bag keeps a plain
// pointer and does not retain the message, so a message is handed back only while it still exists:
// one that went away reads as nil, also once a newer message is stored from the same address (the
// bag keeps the id of the one it was given).
std::unordered_map<const void*, unsigned>& storedMessages() {
    static std::unordered_map<const void*, unsigned>* messages = [] {
        auto* map = new std::unordered_map<const void*, unsigned>;
        engine::LuaEngine::addObjectRemovedListener([map](engine::Ref* obj) { map->erase(obj); });
        return map;
    }();
    return *messages;
}

void setAmf3ObjectValue(ExtraParams* p, const char* key, Amf3Object* message) {
    storedMessages()[message] = message->_ID;
    p->setVoidValue(key, message, message->_ID);
}

Amf3Object* getAmf3ObjectValue(ExtraParams* p, const char* key) {
    void* value = p->getVoidPointValue(key);
    if (value == nullptr) return nullptr;
    auto it = storedMessages().find(value);
    if (it == storedMessages().end() || it->second != p->getVoidPointTag(key)) return nullptr;
    return static_cast<Amf3Object*>(value);
}

using Bag = ExtraParams;

// The setters of one kind among the bag's overloaded setValue.
template <class T>
void set(Bag* bag, const char* key, T value) {
    bag->setValue(key, value);
}

}  // namespace

void registerConstantGroup(lua_State* L, const char* group) {
    if (const ConstantGroup* constants = findScriptConstantGroup(group)) {
        for (const ConstantEntry& c : constants->entries) registerConstant(L, c.name, c.value);
    }
}

const LuaClass kExtraParamsClass = luaClass<Bag>(
    "ExtraParams", "engine.Ref", doc("A bag of named values: what events carry and panels are shown with."),
    {
        {"create", classFn(&Bag::create)},
        {"hasProperty", &Bag::hasProperty},
        {"getBoolValue", &Bag::getBoolValue},
        {"getIntValue", &Bag::getIntValue},
        {"getStringValue", &Bag::getStringValue},
        {"getLongValue", &Bag::getLongValue},
        {"getFloatValue", &Bag::getFloatValue},
        {"getIntArray", native("getIntVector"), &Bag::getIntVector},
        {"getIntVector", &Bag::getIntVector},
        {"getIntMap", native("getIntMapValue"), &Bag::getIntMapValue},
        {"setValue", &set<const std::string&>},
        {"setStringValue", native("setValue"), &set<const std::string&>},
        {"setIntValue", native("setValue"), &set<int32_t>},
        {"setLongValue", native("setValue"), &set<long>},
        {"setBoolValue", native("setValue"), &set<bool>},
        {"setFloatValue", native("setValue"), &set<float>},
        {"setVectorValue", &Bag::setVectorValue},
        {"setMapValue", &Bag::setMapValue},
        {"setAmf3ObjectValue", setAmf3ObjectValue,
         doc("keeps the message itself, not a copy, and does not keep it alive")},
        {"getAmf3ObjectValue", getAmf3ObjectValue, doc("nil when none was stored or the message is gone")},
    });

const BindingList kCoreBindings = {
    {BindingGroup::FrameworkManual, kExtraParamsClass},
};
