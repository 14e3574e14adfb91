#pragma once

#include <map>
#include <mutex>
#include <string>

namespace engine {

// The small persistent key-value store: "keyvalue.xml" in the writable path, read on first use and
// written whole on flush() (to a temporary file in the same folder, then renamed over the old one),
// readable by the owner only. Each flush keeps the file it replaces as "keyvalue.xml.bak". A file that
// cannot be read is kept aside as "keyvalue.xml.damaged" and the backup is read in its place.
//
// Values are bytes: one that XML cannot carry (a control character, NUL, bytes that are not UTF-8)
// is written as its bytes in hexadecimal with enc="hex", so whatever is stored reads back the same.
class UserDefault {
public:
    static constexpr const char* FILE_NAME = "keyvalue.xml";
    using Values = std::map<std::string, std::string>;

    // The file's text for a set of values, and back; decode is false when the text is no store.
    static std::string encodeStore(const Values& values);
    static bool decodeStore(const std::string& xml, Values& values);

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
    // The same, unless the file already holds exactly these values (the end of a run that changed
    // nothing then leaves the disk alone).
    bool flushChanges();
    const std::string& getFilePath() const { return _path; }

private:
    explicit UserDefault(std::string path);
    bool lookup(const std::string& key, std::string& value);
    void store(const std::string& key, std::string value);
    void load();
    // False when the file exists but is no store.
    bool loadFile(const std::string& path, bool& exists);
    void keepBackup();

    std::mutex _mutex;
    std::string _path;
    std::map<std::string, std::string> _values;
    std::string _fileText;    // what the file holds, as the store writes it, once known
    bool _fileKnown = false;  // the file was read whole, or written, by this store
};

}  // namespace engine
