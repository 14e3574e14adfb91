#pragma once

#include <atomic>
#include <string>

#include "data/BaseModel.h"
#include "data/DBManager.h"

// One named setting of "config/System.xml"; id and name hold its name.
class SystemConfig : public BaseModel<std::string> {
public:
    using BaseModel<std::string>::parse;
    // Attributes "name" and "value".
    bool parse(tinyxml2::XMLElement* element) override;
    virtual std::string getValue() const { return mValue; }
    virtual void setValue(std::string value) { mValue = std::move(value); }

private:
    std::string mValue;
};

// The system configuration, loaded once at launch, with five entries turned into typed values.
class SystemManager : public DBManager<SystemConfig, std::string>, public TableSingleton<SystemManager> {
public:
    // The configuration's name in the search paths.
    static constexpr const char* kConfigFile = "config/System.xml";

    // Adds the file's entries and recomputes the typed values; false when the file does not
    // load or the server-list address is empty.
    bool load(const char* path) override;

    // The entry's value (empty when the entry is empty), or fallback when there is none.
    std::string getConfig(const std::string& name, const char* fallback = "") const;
    // Changes an existing entry in memory only; the typed values stay as loaded.
    void setConfig(const std::string& name, const std::string& value);

    virtual bool getTestMode() const { return mTestMode.load(); }
    virtual void setTestMode(bool testMode) { mTestMode.store(testMode); }
    virtual bool getShowFps() const { return mShowFps; }
    virtual std::string getServerListURL() const { return mServerListURL; }
    virtual std::string getTestServerListURL() const { return mTestServerListURL; }
    virtual bool getForceUpdate() const { return mForceUpdate; }
    virtual void setForceUpdate(bool forceUpdate) { mForceUpdate = forceUpdate; }

    static const char* const kDefaultServerListURL;
    static const char* const kDefaultTestServerListURL;

private:
    std::atomic<bool> mTestMode{false};  // read by the connection workers
    bool mShowFps = false;
    std::string mServerListURL;
    std::string mTestServerListURL;
    bool mForceUpdate = false;
};
