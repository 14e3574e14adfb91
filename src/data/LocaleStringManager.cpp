#include "data/LocaleStringManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/StringHelper.h"
#include "engine/base/Log.h"

bool LocaleString::parse(tinyxml2::XMLElement* element) {
    const char* key = element->Attribute("key");
    const char* value = element->Attribute("value");
    if (key == nullptr || value == nullptr) return false;
    mId = key;
    mName = key;
    mValue = StringHelper::replace(value, "\\n", "\n");
    return true;
}

std::string LocaleStringManager::getLocaleString(const char* key, const char* fallback) const {
    const LocaleString* record = key ? findById(key) : nullptr;
    if (record != nullptr) return record->getValue();
    return fallback ? fallback : "";
}

std::string LocaleStringManager::formatLocaleString(const char* key, std::span<const int32_t> args) const {
    const LocaleString* record = key ? findById(key) : nullptr;
    if (record == nullptr) return {};
    std::string out;
    if (!formatIntegers(record->getValue(), args, out)) {
        engine::log("LocaleStringManager::getFormatLocaleString : refused the format of %s", key);
    }
    return out;
}

namespace {

constexpr size_t kMax = LocaleStringManager::kMaxFormattedLength;
constexpr int kMaxWidth = static_cast<int>(kMax);

bool isOneOf(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// Appends while the result is short of its limit, so a long format costs no more memory.
void appendCapped(std::string& out, const char* text, size_t length) {
    if (out.size() < kMax) out.append(text, std::min(length, kMax - out.size()));
}

// One integer conversion whose text ("%", flags, width, conversion) has been checked.
bool formatOne(const std::string& directive, char conversion, int32_t value, std::string& out) {
    // '#' is undefined for the decimal conversions.
    if (directive.find('#') != std::string::npos && isOneOf(conversion, "diu")) return false;
    char buffer[kMax + 16];
    int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    if (n < 0) return false;
    appendCapped(out, buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
    return true;
}

}  // namespace

bool LocaleStringManager::formatIntegers(const std::string& format, std::span<const int32_t> args,
                                         std::string& out) {
    out.clear();
    size_t next = 0;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            appendCapped(out, &format[i++], 1);
            continue;
        }
        size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            appendCapped(out, "%", 1);
            i = j + 1;
            continue;
        }
        while (j < format.size() && isOneOf(format[j], "-+ 0#")) ++j;
        int width = 0;
        for (; j < format.size() && format[j] >= '0' && format[j] <= '9' && width <= kMaxWidth; ++j) {
            width = width * 10 + (format[j] - '0');
        }
        bool ok = width <= kMaxWidth && j < format.size() && isOneOf(format[j], "diuoxX") &&
                  next < args.size() && formatOne(format.substr(i, j + 1 - i), format[j], args[next], out);
        if (!ok) {
            out.clear();
            return false;
        }
        ++next;
        i = j + 1;
    }
    // Arguments left over are unused, which is safe: a countdown text may show hours and minutes of
    // the hours, minutes and seconds it is given.
    return true;
}
