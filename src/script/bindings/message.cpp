/*
 * Builds the script-side tables for Amf3Object and Amf3Utils. A script call reaches a message
 * either through a member pointer or through one of the small wrappers here, which fill in
 * left-out defaults and settle which setValue or setVectorValue overload is meant. The typed
 * setters fix the stored kind by their name, while setValue derives it from the Lua type of the
 * argument. The wrappers hold no state; each works on the message passed in. The binding list at
 * the end hands both tables on, each with its group.
 */
#include <optional>
#include <string>
#include <vector>

#include "net/Amf3Object.h"
#include "net/Amf3Utils.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

namespace {

using Message = Amf3Object;

// The typed getters: a key and an optional default, which is the kind's zero when left out.
template <class T, T (Message::*Get)(const char*, T) const>
T get(Message* m, const char* key, std::optional<T> def) {
    // A left-out default becomes false, 0 or 0.0 through T{}. A script asking for an int with a
    // default of 5 passes 5 on, and without one passes 0.
    return (m->*Get)(key, def.value_or(T{}));
}

// Kept apart from the template because the member takes a C string while the optional owns a
// std::string. def is a by-value parameter, so its c_str() stays valid until the returned string
// has been built.
std::string getString(Message* m, const char* key, std::optional<std::string> def) {
    return m->getStringValue(key, def ? def->c_str() : "");
}

// Each typed setter stores exactly its kind among the message's overloaded setValue.
template <class T>
void set(Message* m, const char* key, T value) {
    // T comes from the table entry and not from the script, so the number 3 goes in as an int
    // through set<int> and as a double through set<double>. Deducing T at the call would lose that
    // choice.
    m->setValue(key, value);
}

template <class T>
void setVector(Message* m, const char* key, const std::vector<T>& values) {
    // As with set, the element type named in the table picks the overload; for messages the vector
    // holds pointers.
    m->setVectorValue(key, values);
}

// The kind follows the script value: a number is a long (its fraction dropped), a message is copied
// as a nested object; tables, functions and nil store nothing.
void setByScriptType(Message* m, const char* key, LuaAny value) {
    // The switch is on the real type tag because Lua converts between numbers and strings on
    // request. Trying a number conversion first would turn the string "12" into a number; here it
    // stays a string.
    switch (value.type()) {
        case LUA_TBOOLEAN:
            // lua_toboolean returns an int, so the comparison is what makes this a bool argument
            // and selects that overload.
            m->setValue(key, lua_toboolean(value.L, value.index) != 0);
            break;
        case LUA_TNUMBER: {
            long number = 0;
            // When the conversion fails setValue is not reached, and the key keeps whatever it
            // held before. The string and userdata cases work the same way.
            if (Value<long>::get(value.L, value.index, number)) m->setValue(key, number);
            break;
        }
        case LUA_TSTRING: {
            // A std::string and not a char pointer: in overload resolution a pointer converts to
            // bool more readily than to std::string.
            std::string text;
            if (Value<std::string>::get(value.L, value.index, text)) m->setValue(key, text);
            break;
        }
        case LUA_TUSERDATA: {
            Message* nested = nullptr;
            if (Value<Message*>::get(value.L, value.index, nested)) m->setValue(key, nested);
            break;
        }
        // Nothing is erased either, so passing nil does not clear a value already stored under the
        // key.
        default:
            break;
    }
}

// Leaving the flag out asks for the dump with full set to false.
std::string dump(Message* m, std::optional<bool> full) {
    return m->dump(full.value_or(false));
}

}  // namespace

// The array readers without a key read the root itself (a decoded file or packet that is an array or
// a byte array).
const LuaClass kAmf3ObjectClass =
    luaClass<Message>("Amf3Object", "engine.Ref",
                      {
                          {"create", classFn(&Message::create)},
                          {"getType", &Message::getType},
                          {"setType", &Message::setType},
                          {"hasValue", &Message::hasValue},
                          {"getBoolValue", get<bool, &Message::getBoolValue>},
                          {"getIntValue", get<int, &Message::getIntValue>},
                          {"getLongValue", get<long, &Message::getLongValue>},
                          {"getFloatValue", get<double, &Message::getFloatValue>},
                          {"getStringValue", getString},
                          {"getObjectValue", &Message::getObjectValue},
                          {"getObjectArray", [](Message* m) { return m->getObjectArray(); },
                           [](Message* m, const char* key) { return m->getObjectArray(key); }},
                          {"getIntArray", [](Message* m) { return m->getIntArray(); },
                           [](Message* m, const char* key) { return m->getIntArray(key); }},
                          {"getLongArray", &Message::getLongArray},
                          {"getByteArray", &Message::getByteArray},
                          {"dump", dump},
                          {"setValue", setByScriptType,
                           doc("the kind follows the value: boolean, number (a long, the fraction "
                               "dropped), string, Amf3Object (a nested copy; one nested deeper than "
                               "128 levels is refused with a log line); other values store nothing")},
                          {"setIntValue", native("setValue"), set<int>},
                          {"setLongValue", native("setValue"), set<long>},
                          {"setDoubleValue", native("setValue"), set<double>},
                          {"setBooleanValue", native("setValue"), set<bool>},
                          {"setStringValue", native("setValue"), set<const std::string&>},
                          {"setAmf3ObjectValue", native("setValue"), set<const Message*>},
                          {"setStringVectorValue", native("setVectorValue"), setVector<std::string>},
                          {"setIntVectorValue", native("setVectorValue"), setVector<int>},
                          {"setLongVectorValue", native("setVectorValue"), setVector<long>},
                          {"setAmf3ObjectVectorValue", native("setVectorValue"), setVector<Message*>},
                      });

// An empty base name and a single class function: scripts call it on the table and need no
// Amf3Utils object.
const LuaClass kAmf3UtilsClass =
    luaClass<Amf3Utils>("Amf3Utils", "", {{"decodeFromFile", classFn(&Amf3Utils::decodeFromFile)}});

// Objects at namespace scope are initialised in the order they are defined within a file, so the
// list stands below the tables it names.
const BindingList kMessageBindings = {
    {BindingGroup::FrameworkManual, kAmf3ObjectClass},
    {BindingGroup::FrameworkManual, kAmf3UtilsClass},
};
