/*
 * Keeps settings as strings in memory, loads them from an XML file on construction and writes them
 * back whole. The typed getters and setters convert around lookup() and store(), which touch
 * memory only; flush() or flushChanges() puts the values on disk. _mutex guards the values
 * together with _fileText and _fileKnown, which record what the file is known to hold so that
 * flushChanges() can skip a needless write. Writing goes through a temporary file, a backup of the
 * old store and a rename, in that order.
 */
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

// Read and changed only under s_instanceMutex, which is separate from the mutex guarding the
// values.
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

// True when `text` is UTF-8 made only of characters XML 1.0 allows (tab, line feed and carriage return
// being the only controls).
bool isXmlText(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
            ++i;
            continue;
        }
        // The lead byte gives the number of bytes that follow. 0xC0 and 0xC1 could only start
        // overlong forms and bytes above 0xF4 only values past 0x10FFFF, so they get 0 and are
        // rejected, like a stray continuation byte.
        const size_t extra = c >= 0xC2 && c <= 0xDF   ? 1
                             : c >= 0xE0 && c <= 0xEF ? 2
                             : c >= 0xF0 && c <= 0xF4 ? 3
                                                      : 0;
        // i + extra is the index of the last byte of the sequence, so one cut off by the end of
        // the text is refused before it is read.
        if (extra == 0 || i + extra >= n) return false;
        // The shift leaves the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes.
        // For C3 A9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The smallest code point that needs each length, indexed by extra. Anything lower is an
        // overlong form, such as E0 80 80 for 0.
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE ||
            cp == 0xFFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

void appendHex(std::string& out, const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    // The unsigned type matters: with a signed char, bytes from 0x80 up would give a negative
    // index into digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses appendHex() and also takes upper-case digits. An odd length or a bad digit fails and
// may leave some decoded bytes in out, so callers use it only on success.
bool decodeHex(const char* text, std::string& out) {
    out.clear();
    const size_t n = std::strlen(text);
    if (n % 2) return false;
    for (size_t i = 0; i < n; i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += char((hi << 4) | lo);
    }
    return true;
}

// The store's own files are read by path, never through the search paths and their cache.
bool readFile(const std::string& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    bool ok = true;
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is repeated; it is neither an error nor the end of the
        // file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    ::close(fd);
    return ok;
}

// write() may accept only part of the data, so the loop continues from the count already done.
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
    // The path is fixed here, so a different writable path must be set before the first call; a
    // later one takes effect only after destroyInstance().
    if (!s_instance) s_instance = new UserDefault(FileUtils::getInstance()->getWritablePath() + FILE_NAME);
    return s_instance;
}

// Pointers obtained from getInstance() dangle after this. The next getInstance() builds a new
// store from the file.
void UserDefault::destroyInstance() {
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    delete s_instance;
    s_instance = nullptr;
}

UserDefault::UserDefault(std::string path) : _path(std::move(path)) {
    load();
}

// Fails when the text does not parse, as an empty file does not, or has no store element. Values
// are cleared first, so a failure leaves none from before. If a key occurs twice, the last usable
// entry wins.
bool UserDefault::decodeStore(const std::string& xml, Values& values) {
    values.clear();
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.FirstChildElement("store");
    if (!root) return false;
    for (const auto* e = root->FirstChildElement("entry"); e; e = e->NextSiblingElement("entry")) {
        const char* key = e->Attribute("key");
        const char* value = e->Attribute("value");
        if (!key) continue;
        // Attribute() with two arguments returns non-null only when the attribute has that very
        // value, so entries without enc are read as plain text.
        if (value && e->Attribute("enc", "hex")) {
            std::string bytes;
            // A value that is not hexadecimal after all is dropped, not read as garbage.
            if (decodeHex(value, bytes)) values[key] = std::move(bytes);
            continue;
        }
        values[key] = value ? value : "";
    }
    return true;
}

// The text must depend on the values alone, because flushChanges() compares it with the text last
// written to detect a change.
std::string UserDefault::encodeStore(const Values& values) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<store>\n";
    for (const auto& [key, value] : values) {
        if (!isXmlText(key)) {
            // Keys are the game's own names; one XML cannot carry would make the whole file unreadable.
            log("UserDefault::flush : a key of %zu bytes that XML cannot carry is not written", key.size());
            continue;
        }
        xml += "  <entry key=\"";
        appendEscaped(xml, key);
        xml += "\" value=\"";
        if (isXmlText(value)) {
            appendEscaped(xml, value);
            xml += "\"/>\n";
        } else {
            // Bytes XML cannot carry are kept as hexadecimal: a value of the single byte 0x01 is
            // written as "01" with enc="hex", which decodeStore() turns back.
            appendHex(xml, value);
            xml += "\" enc=\"hex\"/>\n";
        }
    }
    xml += "</store>\n";
    return xml;
}

// A missing file counts as success with exists false, so load() can tell a first start from a
// damaged store.
bool UserDefault::loadFile(const std::string& path, bool& exists) {
    struct stat st {};
    exists = ::stat(path.c_str(), &st) == 0;
    if (!exists) return true;
    std::string xml;
    return readFile(path, xml) && decodeStore(xml, _values);
}

void UserDefault::load() {
    _values.clear();
    // A missing file is a fresh install. A damaged one is kept for a look later and never overwritten;
    // the store then comes from the backup of the flush before.
    bool exists = false;
    // Stays false when there is no file or the values come from the backup, so the next
    // flushChanges() writes even if nothing was set.
    _fileKnown = false;
    if (loadFile(_path, exists)) {
        _fileKnown = exists;
        // The values are encoded again instead of keeping the raw text, so a file that differs
        // only in layout does not count as changed.
        if (exists) _fileText = encodeStore(_values);
        return;
    }
    log("UserDefault: %s is damaged, kept as %s.damaged", FILE_NAME, FILE_NAME);
    // Moving the file away also protects the backup: keepBackup() finds no store at the next flush
    // and leaves the good .bak in place.
    if (::rename(_path.c_str(), (_path + ".damaged").c_str()) != 0)
        log("UserDefault: cannot keep %s aside (%s)", _path.c_str(), std::strerror(errno));
    if (!loadFile(_path + ".bak", exists)) _values.clear();
}

bool UserDefault::lookup(const std::string& key, std::string& value) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _values.find(key);
    if (it == _values.end()) return false;
    // Copied while the lock is held, so the caller's string is unaffected by later changes. When
    // the key is missing, value is left as it was.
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
    // The default applies only to a missing key; any stored text other than "true", such as "1",
    // reads as false.
    return v == "true";
}

void UserDefault::setBoolForKey(const std::string& key, bool value) {
    store(key, value ? "true" : "false");
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    std::string v;
    if (!lookup(key, v)) return defaultValue;
    const long long n = std::strtoll(v.c_str(), nullptr, 10);
    // Parsing in 64 bits first allows clamping: "3000000000" gives 2147483647. Text that does not
    // start with a number gives 0, not the default.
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
    // Nine significant digits are enough to get the same float back: 0.1f is stored as
    // 0.100000001.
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
    // A double needs 17 significant digits to survive the trip through text unchanged.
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

void UserDefault::keepBackup() {
    // The file about to be replaced becomes the backup: a second name for it, so the store itself never
    // goes missing in between. Only the owner may read it, as the store.
    const std::string bak = _path + ".bak";
    struct stat st {};
    // lstat does not follow links, so only a regular file at the store's own path is backed up.
    // Otherwise the function returns before the old backup is removed.
    if (::lstat(_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    ::unlink(bak.c_str());
    // Both names now refer to the old file. The rename in flush() then moves only the store's name
    // to the new file, and .bak keeps the old content. The old .bak had to go first, since link()
    // fails on an existing name.
    if (::link(_path.c_str(), bak.c_str()) == 0) {
        ::chmod(bak.c_str(), 0600);
        return;
    }
    // A file system without hard links: a copy.
    std::string old;
    if (!readFile(_path, old)) return;
    const int fd = ::open(bak.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("UserDefault::flush : cannot keep %s (%s)", bak.c_str(), std::strerror(errno));
        return;
    }
    const bool ok = writeAll(fd, old);
    // close() can report a write error that came late, so it counts as well; a partial copy is
    // removed, not left as a backup.
    if (::close(fd) != 0 || !ok) {
        log("UserDefault::flush : cannot keep %s", bak.c_str());
        ::unlink(bak.c_str());
    }
}

bool UserDefault::flush() {
    std::string xml;
    {
        // The lock covers only this snapshot, so getters and setters need not wait for the disk.
        std::lock_guard<std::mutex> lock(_mutex);
        xml = encodeStore(_values);
    }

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
    // The mode given to open() is narrowed by the umask, while fchmod sets it exactly. fsync must
    // come before the rename, or a crash could leave the store's name on a file whose data never
    // reached the disk.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, xml) && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    // The old backup is touched only once the new file is complete, so a failed write, on a full
    // disk for example, leaves both the store and its backup alone.
    if (ok) keepBackup();
    if (ok && ::rename(tmp.c_str(), _path.c_str()) != 0) ok = false;
    if (!ok) {
        log("UserDefault::flush : cannot write %s (%s)", _path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        std::lock_guard<std::mutex> lock(_mutex);
        // What the file holds is no longer taken as known, so the next flushChanges() tries again
        // even if no value changes.
        _fileKnown = false;
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    // This is the snapshot that was written, not the current values, so a value set during the
    // write still shows up as a difference in flushChanges().
    _fileText = std::move(xml);
    _fileKnown = true;
    return true;
}

// Compares encoded text, so setting a value and then restoring it causes no write. The inner block
// releases the lock before flush(), which takes the same mutex and would otherwise deadlock.
bool UserDefault::flushChanges() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_fileKnown && encodeStore(_values) == _fileText) return true;
    }
    return flush();
}

}  // namespace engine
