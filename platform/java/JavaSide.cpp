/*
 * Keeps the process-wide pointer to the installed backend and turns Java calls into one-line text.
 * describeCall joins class, method and arguments; each argument goes through describe, which picks
 * its form from the variant's current type, and strings pass on through quoted to appendEscaped.
 * printableLine shares that escaping but leaves quotes and backslashes as they are.
 */
#include "java/JavaSide.h"

#include <atomic>
#include <charconv>

#include "java/Utf8.h"
#include "java/desktop/DesktopJavaSide.h"

namespace java {

namespace {

// Null means nothing is installed, and get then answers the desktop backend. The pointer is not
// owned: set neither deletes the old backend nor keeps the new one alive.
std::atomic<JavaSide*> s_side{nullptr};

void appendByte(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

// Control characters and bytes that are not UTF-8 escaped, and with `quotes` the quote and backslash.
void appendEscaped(std::string& out, const std::string& text, bool quotes) {
    for (size_t i = 0; i < text.size();) {
        // decodeUtf8 moves `i` on failure too, so the start is kept here, and the loop gains at
        // least one byte per turn.
        const size_t start = i;
        char32_t cp = 0;
        if (!decodeUtf8(text, i, cp)) {
            // Only the first byte is consumed, so the next one is tried afresh: C3 followed by "("
            // gives \xc3 and then "(".
            appendByte(out, static_cast<unsigned char>(text[start]));
        } else if (quotes && (cp == '"' || cp == '\\')) {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F) {
            appendByte(out, static_cast<unsigned char>(cp));
        } else {
            out.append(text, start, i - start);
        }
    }
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    appendEscaped(out, text, true);
    return out + "\"";
}

std::string describe(const Arg& arg) {
    struct Visitor {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(float v) const {
            char buffer[64];
            // to_chars gives the shortest digits that read back as the same float, whatever the
            // locale. It writes no terminator, hence the length taken from result.ptr.
            auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
            return std::string(buffer, result.ptr);
        }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(const std::string& v) const { return quoted(v); }
        std::string operator()(const StackFrames& v) const {
            return std::string("[").append(std::to_string(v.frames.size())).append(" frames]");
        }
    };
    return std::visit(Visitor{}, arg);
}

}  // namespace

std::string printableLine(const std::string& text) {
    std::string out;
    appendEscaped(out, text, false);
    return out;
}

JavaSide* JavaSide::get() {
    JavaSide* side = s_side.load();
    return side ? side : DesktopJavaSide::getInstance();
}

void JavaSide::set(JavaSide* side) {
    s_side.store(side);
}

std::string describeCall(const std::string& cls, const std::string& method, const Args& args) {
    std::string out = cls + "." + method + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += describe(args[i]);
    }
    return out + ")";
}

}  // namespace java
