#include "engine/io/UserDefault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

UserDefault* s_instance = nullptr;
std::mutex s_instanceMutex;

// Attribute text with every character XML could misread as markup or white space spelled as an entity.
void appendEscaped(std::string& out, const std::string& text) {
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                out += ch;
        }
    }
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (!s_instance) s_instance = new UserDefault(FileUtils::getInstance()->getWritablePath() + FILE_NAME);
    return s_instance;
}

void UserDefault::destroyInstance() {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    delete s_instance;
    s_instance = nullptr;
}

UserDefault::UserDefault(std::string path) : _path(std::move(path)) {
    load();
}

void UserDefault::load() {
    _values.clear();
    // A missing, empty, cut or garbled file is an empty store: the game starts as on a fresh install.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.LoadFile(_path.c_str()) != tinyxml2::XML_SUCCESS) return;
    const tinyxml2::XMLElement* root = doc.FirstChildElement("store");
    if (!root) return;
    for (const auto* e = root->FirstChildElement("entry"); e; e = e->NextSiblingElement("entry")) {
        const char* key = e->Attribute("key");
        const char* value = e->Attribute("value");
        if (key) _values[key] = value ? value : "";
    }
}

bool UserDefault::lookup(const std::string& key, std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    if (it == _values.end()) return false;
    value = it->second;
    return true;
}

void UserDefault::store(const std::string& key, std::string value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = std::move(value);
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    std::string v;
    return lookup(key, v) ? v : defaultValue;
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    store(key, value);
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    std::string v;
    if (!lookup(key, v)) return defaultValue;
    return v == "true";
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    store(key, value ? "true" : "false");
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    std::string v;
    if (!lookup(key, v)) return defaultValue;
    const long long n = std::strtoll(v.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

void UserDefault::setIntegerForKey(const std::string& key, int value) {
    store(key, std::to_string(value));
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    std::string v;
    if (!lookup(key, v)) return defaultValue;
    return std::strtof(v.c_str(), nullptr);
}

void UserDefault::setFloatForKey(const std::string& key, float value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    store(key, buf);
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    std::string v;
    if (!lookup(key, v)) return defaultValue;
    return std::strtod(v.c_str(), nullptr);
}

void UserDefault::setDoubleForKey(const std::string& key, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    store(key, buf);
}

void UserDefault::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values.erase(key);
}

bool UserDefault::hasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    return _values.count(key) != 0;
}

bool UserDefault::flush() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<store>\n";
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const auto& [key, value] : _values) {
            xml += "  <entry key=\"";
            appendEscaped(xml, key);
            xml += "\" value=\"";
            appendEscaped(xml, value);
            xml += "\"/>\n";
        }
    }
    xml += "</store>\n";

    // Whole file to a temporary beside it, then rename: a crash leaves the old store or the new, never
    // half of one. The store holds a login token, so only the owner may read it.
    const std::string tmp = _path + ".tmp";
    // A leftover (or planted) temporary is removed first, so the token never goes through a link.
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("UserDefault::flush : cannot write %s (%s)", tmp.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, xml) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), _path.c_str()) != 0) ok = false;
    if (!ok) {
        log("UserDefault::flush : cannot write %s (%s)", _path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
    }
    return ok;
}

}  // namespace engine
