/*
 * Looks up settings in one shared map; a key stored with an empty value returns that value, not
 * the default.
 */
#include "engine/base/Configuration.h"

namespace engine {

Configuration* Configuration::getInstance() {
    static Configuration instance;
    return &instance;
}

std::string Configuration::getValue(const std::string& key, const std::string& defaultValue) const {
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

}  // namespace engine
