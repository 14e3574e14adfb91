#pragma once

#include <string>

namespace benchtext {

// Plain words (with kerning pairs) repeated to exactly length bytes, for the text layout rows.
inline std::string prose(size_t length) {
    static const char* words[] = {"the ",    "fortress ", "of ",     "Citadel ",
                                  "stands ", "tall, ",    "AVAWAY ", "and "};
    std::string text;
    for (size_t i = 0; text.size() < length; ++i) text += words[i % 8];
    text.resize(length);
    return text;
}

}  // namespace benchtext
