#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/base/Ref.h"

namespace engine {

// Creates objects by class name: the widgets layouts name and their readers. The engine's own widgets and
// readers are there from the start; a later registration under a name replaces the earlier one.
class ObjectFactory {
public:
    using Instance = std::function<Ref*()>;

    static ObjectFactory* getInstance();
    void registerType(const std::string& className, Instance create);
    void removeType(const std::string& className);
    bool isRegistered(const std::string& className) const { return _types.count(className) != 0; }
    // Null when the name is not registered.
    Ref* createObject(const std::string& className) const;

private:
    ObjectFactory() = default;
    std::unordered_map<std::string, Instance> _types;
};

}  // namespace engine
