/*
 * Plain text helpers: splitting, replacing, key=value reading, number conversion and a hash. They
 * share no state, and readConfig() is built on split(), so a change to the splitting rules also
 * changes which configuration lines are accepted.
 */
#include "data/StringHelper.h"

#include "core/NumberText.h"
#include "engine/io/FileUtils.h"

void StringHelper::split(const std::string& text, const std::string& separators,
                         std::vector<std::string>& out) {
    if (text.empty()) return;
    size_t start = 0;
    while (true) {
        size_t pos = text.find_first_of(separators, start);
        if (pos == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, pos - start));
        // Skipping the whole run here is what merges separators: ",1,,2," split at "," gives "",
        // "1" and "2".
        start = text.find_first_not_of(separators, pos);
        if (start == std::string::npos) return;
    }
}

std::string StringHelper::replace(const std::string& text, const std::string& pattern,
                                  const std::string& replacement) {
    if (pattern.empty()) return text;
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    // The search resumes after the match in the source text, so inserted text is never matched
    // again: "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t pos; (pos = text.find(pattern, start)) != std::string::npos; start = pos + pattern.size()) {
        result.append(text, start, pos - start);
        result += replacement;
    }
    result.append(text, start, std::string::npos);
    return result;
}

bool StringHelper::endsWith(const std::string& text, const std::string& suffix) {
    // The length test comes first because the subtraction is unsigned and would wrap for a longer
    // suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string StringHelper::getFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ExtraParams StringHelper::readConfig(const std::string& path) {
    ExtraParams config;
    std::vector<std::string> lines;
    split(engine::FileUtils::getInstance()->getStringFromFile(path), "\r\n", lines);
    for (const std::string& line : lines) {
        std::vector<std::string> pair;
        split(line, "=", pair);
        // Lines such as "a=" (one piece) and "a=b=c" (three) are skipped, while "a==b" counts as a
        // pair.
        if (pair.size() == 2) config.setValue(pair[0].c_str(), pair[1]);
    }
    return config;
}

std::string intToString(int32_t value) {
    return numberToText(value);
}

std::string doubleToString(double value) {
    return numberToText(value);
}

std::string boolToString(bool value) {
    return value ? "true" : "false";
}

int32_t stringToInt(const std::string& text) {
    return leadingInt(text);
}

int32_t BKDRHash(const char* text) {
    uint32_t hash = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        // The signed char step gives bytes above 127 the same value on platforms where char is
        // unsigned. Unsigned arithmetic lets the product wrap; "ab" gives 97 * 131 + 98 = 12805,
        // and null or empty text gives 0.
        hash = hash * 131u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    }
    return static_cast<int32_t>(hash & 0x7FFFFFFFu);
}
