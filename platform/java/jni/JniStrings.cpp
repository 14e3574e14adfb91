/*
 * Converts between UTF-8 and the UTF-16 units of Java strings. newString decodes to code points
 * and splits the large ones into surrogate pairs; toUtf8 joins the pairs and encodes again through
 * append. Whole units are exchanged because JNI's own UTF functions use modified UTF-8, which
 * writes U+0000 and characters from U+10000 up differently.
 */
#include "java/jni/JniStrings.h"

#include <vector>

#include "java/Utf8.h"

namespace java::jni {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One code point at `i`, moving past it; a malformed sequence gives U+FFFD for its first byte.
char32_t decode(const std::string& s, size_t& i) {
    char32_t cp = 0;
    return decodeUtf8(s, i, cp) ? cp : kReplacement;
}

// Encodes one code point without checking it, so `cp` must not exceed 0x10FFFF. For example 0x20AC
// gives E2 82 AC.
void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

jstring newString(JNIEnv* env, const std::string& utf8) {
    std::vector<jchar> units;
    // The byte count is an upper bound: no character takes more UTF-16 units than UTF-8 bytes.
    units.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = decode(utf8, i);
        if (cp >= 0x10000) {
            // 0x1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            units.push_back(static_cast<jchar>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(cp));
        }
    }
    return env->NewString(units.data(), static_cast<jsize>(units.size()));
}

std::string toUtf8(JNIEnv* env, jstring text) {
    if (text == nullptr) return "";
    jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (units == nullptr) return "";
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        char32_t u = units[i];
        // The units have no terminator to rely on, so the length is tested before looking at the
        // next one.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            append(out, kReplacement);
        } else {
            append(out, u);
        }
    }
    // `units` must not be read after this, and a return added above it would have to release them
    // as well.
    env->ReleaseStringChars(text, units);
    return out;
}

}  // namespace java::jni
