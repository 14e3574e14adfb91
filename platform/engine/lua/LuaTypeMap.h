#pragma once

#include <string>
#include <typeinfo>

namespace engine {

class Ref;

// Native class -> script type name. A native object reaches scripts as its own class when that class
// is bound, else as its nearest bound base, so a script always sees the most derived class it can call.
class LuaTypeMap {
public:
    using IsA = bool (*)(const Ref*);

    // `isA` tells whether an object is of the class (null for classes that are not reference-counted);
    // `baseType` is the script type of the bound base ("" for none).
    static void add(const std::type_info& type, const std::string& scriptType, const std::string& baseType,
                    IsA isA);
    // The script type of the class itself, or null when it is not bound.
    static const char* find(const std::type_info& type);
    // The most derived bound script type of the object, or `fallback` when no bound class fits it.
    static const char* typeOf(const Ref* obj, const char* fallback);
};

}  // namespace engine
