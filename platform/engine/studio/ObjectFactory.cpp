/*
 * Keeps a table from class name to creating function and calls the function on request.
 */
#include "engine/studio/ObjectFactory.h"

namespace engine {

ObjectFactory* ObjectFactory::getInstance() {
    static ObjectFactory* instance = new ObjectFactory;
    return instance;
}

void ObjectFactory::registerType(const std::string& className, Instance create) {
    // An empty function removes the name, so createObject never calls an empty one.
    if (create)
        _types[className] = std::move(create);
    else
        _types.erase(className);
}

void ObjectFactory::removeType(const std::string& className) {
    _types.erase(className);
}

Ref* ObjectFactory::createObject(const std::string& className) const {
    auto it = _types.find(className);
    return it == _types.end() ? nullptr : it->second();
}

}  // namespace engine
