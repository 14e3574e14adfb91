#include "data/LocaleStringManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "data/StringHelper.h"
#include "engine/base/Log.h"
#include "engine/base/Strict.h"

namespace {

// String tables hold thousands of records, made and dropped together on the main thread; they come
// from a free list instead of one heap allocation each. Freed blocks are kept for the next load.
struct RecordPool {
    static constexpr size_t kChunk = 512;
    struct Block {
        Block* next;
    };
    Block* free = nullptr;

    void* take(size_t size) {
        if (free == nullptr) {
            char* chunk = static_cast<char*>(::operator new(size* kChunk));
            for (size_t i = 0; i < kChunk; ++i) give(chunk + i * size);
        }
        return std::exchange(free, free->next);
    }
    void give(void* p) { free = new (p) Block{free}; }
};

RecordPool& pool() {
    static auto* p = new RecordPool;  // outlives every table
    return *p;
}

}  // namespace

// Under AddressSanitizer every record is its own allocation, so a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define CITADEL_RECORD_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CITADEL_RECORD_POOL 0
#endif
#endif
#ifndef CITADEL_RECORD_POOL
#define CITADEL_RECORD_POOL 1
#endif

void* LocaleString::operator new(size_t size) {
    if (!CITADEL_RECORD_POOL || size != sizeof(LocaleString)) return ::operator new(size);
    return pool().take(size);
}

void LocaleString::operator delete(void* p, size_t size) {
    if (!CITADEL_RECORD_POOL || size != sizeof(LocaleString)) return ::operator delete(p);
    pool().give(p);
}

bool LocaleString::parse(tinyxml2::XMLElement* element) {
    // One walk over the attributes (a document names each attribute of an element once).
    const char* key = nullptr;
    const char* value = nullptr;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        if (key == nullptr && std::strcmp(name, "key") == 0)
            key = a->Value();
        else if (value == nullptr && std::strcmp(name, "value") == 0)
            value = a->Value();
    }
    if (key == nullptr || value == nullptr) return false;
    mId = key;
    // The two characters backslash and "n" stand for a line feed, left to right without overlaps.
    const char* end = value + std::strlen(value);
    mValue.clear();
    mValue.reserve(size_t(end - value));  // one allocation, however many line breaks
    const char* from = value;
    for (const char* at = from; (at = static_cast<const char*>(std::memchr(at, '\\', size_t(end - at))));) {
        if (at + 1 == end || at[1] != 'n') {
            ++at;
            continue;
        }
        mValue.append(from, size_t(at - from));
        mValue += '\n';
        from = at += 2;
    }
    mValue.append(from, size_t(end - from));
    return true;
}

std::string LocaleStringManager::getLocaleString(const char* key, const char* fallback) const {
    const LocaleString* record = key ? findById(key) : nullptr;
    if (record != nullptr) return record->getValue();
    if (key) engine::strict::missing("string key", key);
    return fallback ? fallback : "";
}

std::string LocaleStringManager::formatLocaleString(const char* key, std::span<const int32_t> args) const {
    const LocaleString* record = key ? findById(key) : nullptr;
    if (record == nullptr) {
        if (key) engine::strict::missing("string key", key);
        return {};
    }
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
