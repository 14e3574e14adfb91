#pragma once

#include <map>
#include <mutex>
#include <string>

namespace engine {

// The small persistent key-value store: "keyvalue.xml" in the writable path, read on first use and
// written whole on flush() (to a temporary file in the same folder, then renamed over the old one),
// readable by the owner only. A damaged file reads as an empty store.
class UserDefault {
public:
    static constexpr const char* FILE_NAME = "keyvalue.xml";

    static UserDefault* getInstance();
    // Forgets the loaded store (unflushed changes are lost); the next getInstance reads the file of the
    // then writable path. For tests and a change of writable path.
    static void destroyInstance();

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
    void setStringForKey(const std::string& key, const std::string& value);
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    void setBoolForKey(const std::string& key, bool value);
    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    void setIntegerForKey(const std::string& key, int value);
    float getFloatForKey(const std::string& key, float defaultValue = 0.f);
    void setFloatForKey(const std::string& key, float value);
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0);
    void setDoubleForKey(const std::string& key, double value);
    void deleteValueForKey(const std::string& key);
    bool hasKey(const std::string& key);

    // Writes the store; false (and a log line) when it could not be written, the old file then stays.
    bool flush();
    const std::string& getFilePath() const { return _path; }

private:
    explicit UserDefault(std::string path);
    bool lookup(const std::string& key, std::string& value);
    void store(const std::string& key, std::string value);
    void load();

    std::mutex _mutex;
    std::string _path;
    std::map<std::string, std::string> _values;
};

}  // namespace engine
