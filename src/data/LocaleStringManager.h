#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>

#include "data/BaseModel.h"
#include "data/DBManager.h"

// One localized text; id and name hold its key, stored once: the name reads the id unless set apart.
class LocaleString : public BaseModel<std::string> {
public:
    using BaseModel<std::string>::parse;
    std::string getName() const override { return mName.empty() ? mId : mName; }
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    // Attributes "key" and "value"; a backslash followed by "n" in the value is a line feed.
    bool parse(tinyxml2::XMLElement* element) override;
    virtual std::string getValue() const { return mValue; }
    virtual void setValue(std::string value) { mValue = std::move(value); }

private:
    std::string mValue;
};

// The arguments of a localized format: integers of at most 32 bits. No checked conversion
// could meet a floating or wider argument, so such calls do not compile rather than being cut.
template <typename T>
concept LocaleFormatInteger = std::integral<T> && sizeof(T) <= sizeof(int32_t);

// The string table of "data/String.xml": every user-visible native text comes from it.
class LocaleStringManager : public DBManager<LocaleString, std::string>,
                            public TableSingleton<LocaleStringManager> {
public:
    static constexpr size_t kMaxFormattedLength = 2047;

    std::string getLocaleString(const char* key, const char* fallback = "") const;

    // The key's text used as a format for integer arguments. The text comes from a file an
    // update can replace, so it is never handed to printf as it stands: only "%%" and integer
    // conversions (d i u o x X, with flags and a width), at most one per argument, are accepted
    // (arguments beyond the conversions are unused); anything else gives the empty text and one
    // log line. The result holds at most kMaxFormattedLength characters.
    template <LocaleFormatInteger... Args>
    std::string getFormatLocaleString(const char* key, Args... args) const {
        const std::array<int32_t, sizeof...(Args)> values{static_cast<int32_t>(args)...};
        return formatLocaleString(key, values);
    }
    std::string formatLocaleString(const char* key, std::span<const int32_t> args) const;

    // Applies a checked format; false when the format is refused (out is then empty).
    static bool formatIntegers(const std::string& format, std::span<const int32_t> args, std::string& out);
};
