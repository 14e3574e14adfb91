#pragma once

#include <map>
#include <string>

namespace engine {

// Engine-wide settings by name (e.g. the default pixel format of PNG textures).
class Configuration {
public:
    static Configuration* getInstance();
    void setValue(const std::string& key, const std::string& value) { _values[key] = value; }
    std::string getValue(const std::string& key, const std::string& defaultValue = "") const;
    bool hasValue(const std::string& key) const { return _values.count(key) != 0; }
    void clear() { _values.clear(); }

private:
    std::map<std::string, std::string> _values;
};

}  // namespace engine
