/*
 * Loads named settings from XML and turns five of them into typed members. SystemConfig::parse
 * reads one entry, DBManager::load brings in the file, and load then looks entries up through
 * getConfig.
 */
#include "data/SystemManager.h"

// Build settings: the server lists used when the configuration names none.
#ifndef CITADEL_DEFAULT_SERVER_LIST_URL
#define CITADEL_DEFAULT_SERVER_LIST_URL "http://127.0.0.1:8080/server_list"
#endif
#ifndef CITADEL_DEFAULT_TEST_SERVER_LIST_URL
#define CITADEL_DEFAULT_TEST_SERVER_LIST_URL "http://127.0.0.1:8080/test_server_list"
#endif

const char* const SystemManager::kDefaultServerListURL = CITADEL_DEFAULT_SERVER_LIST_URL;
const char* const SystemManager::kDefaultTestServerListURL = CITADEL_DEFAULT_TEST_SERVER_LIST_URL;

bool SystemConfig::parse(tinyxml2::XMLElement* element) {
    const char* name = element->Attribute("name");
    const char* value = element->Attribute("value");
    if (name == nullptr || value == nullptr) return false;
    mId = name;
    mName = name;
    mValue = value;
    return true;
}

bool SystemManager::load(const char* path) {
    // The flags are cleared first, so a failed load leaves them off.
    mTestMode = false;
    mShowFps = false;
    mForceUpdate = false;
    if (!DBManager::load(path)) return false;
    // Only the exact text "true" switches a flag on; "True" or "1" leaves it off.
    mShowFps = getConfig("showFps", "false") == "true";
    mTestMode = getConfig("test", "false") == "true";
    mForceUpdate = getConfig("forceUpdate", "false") == "true";
    mTestServerListURL = getConfig("test_server_list_url", kDefaultTestServerListURL);
    // The default applies only when the entry is missing. An entry with an empty value overrides
    // it and makes load return false.
    mServerListURL = getConfig("server_list_url", kDefaultServerListURL);
    return !mServerListURL.empty();
}

std::string SystemManager::getConfig(const std::string& name, const char* fallback) const {
    const SystemConfig* entry = findById(name);
    if (entry != nullptr) return entry->getValue();
    return fallback ? fallback : "";
}

void SystemManager::setConfig(const std::string& name, const std::string& value) {
    // An unknown name is ignored, not added.
    if (SystemConfig* entry = findById(name)) entry->setValue(value);
}
