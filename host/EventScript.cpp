/*
 * Parses a line-based script of timed events into HostEvent values. loadEventScript reads the file
 * and passes its text to parseEventScript, which splits each line on blanks and gives it to
 * parseLine; that checks the frame, finds the kind in kKinds and runs the check function of that
 * row. Failures travel up as false with a reason in `why`, and the levels above put the event, the
 * line and the source in front of it. Text lines bypass the table because their blanks must
 * survive.
 */
#include "EventScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "TextNumbers.h"

namespace {

using Kind = HostEvent::Kind;
using Tokens = std::vector<std::string>;

// A run of blanks counts as one separator and a trailing carriage return is dropped, so no token
// is ever empty.
Tokens splitBlanks(const std::string& line) {
    Tokens tokens;
    std::istringstream in(line);
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

// "ID:X,Y"
bool parseTouch(const std::string& text, HostEvent::TouchPoint& out) {
    auto colon = text.find(':');
    // The search starts at the colon, so a comma before it does not count. In "1:2.5,3" the colon
    // is at 1 and the comma at 5, which gives id "1", x "2.5" and y "3".
    auto comma = text.find(',', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || comma == std::string::npos) return false;
    int64_t id = 0;
    if (!parseInt(text.substr(0, colon), id) || id < 0 || id > INT32_MAX) return false;
    out.id = static_cast<int>(id);
    return parseFinite(text.substr(colon + 1, comma - colon - 1), out.x) &&
           parseFinite(text.substr(comma + 1), out.y);
}

// Checks the fields after the kind word(s); `args` excludes frame and kind.
using ArgCheck = bool (*)(const Tokens& args, HostEvent& ev, std::string& why);

bool noArgs(const Tokens& args, HostEvent&, std::string& why) {
    if (args.empty()) return true;
    why = "takes no fields after the event, got '" + args.front() + "'";
    return false;
}

// Points go into ev as they pass, so after a failure ev may hold some of them; parseEventScript
// then drops the whole event.
bool touchArgs(const Tokens& args, HostEvent& ev, std::string& why) {
    if (args.empty()) {
        why = "needs at least one touch ID:X,Y";
        return false;
    }
    std::set<int> ids;
    for (const auto& a : args) {
        HostEvent::TouchPoint p{};
        if (!parseTouch(a, p)) {
            why = "touch '" + a + "' is not ID:X,Y (a whole id 0 or more, two numbers)";
            return false;
        }
        // insert reports false for an id already in the set, so one event cannot move the same
        // finger twice.
        if (!ids.insert(p.id).second) {
            why = "touch id " + std::to_string(p.id) + " appears twice in one event";
            return false;
        }
        ev.touches.push_back(p);
    }
    return true;
}

// The allowed counts also build the message: with counts 3 and 7 and four fields it reads "wants 3
// or 7 fields, got 4".
bool fieldCount(const Tokens& args, std::initializer_list<size_t> counts, std::string& why) {
    for (size_t c : counts)
        if (args.size() == c) return true;
    why = "wants ";
    bool first = true;
    for (size_t c : counts) {
        why += (first ? "" : " or ") + std::to_string(c);
        first = false;
    }
    why += " fields, got " + std::to_string(args.size());
    return false;
}

// Checks the range of a 32-bit int but stores nothing; the field stays text in ev.fields. The
// index must exist, which is why callers put fieldCount first in their && chain.
bool integerField(const Tokens& args, size_t index, const char* what, std::string& why) {
    int64_t v = 0;
    if (parseInt(args[index], v) && v >= INT32_MIN && v <= INT32_MAX) return true;
    why = std::string(what) + " '" + args[index] + "' is not a whole number";
    return false;
}

bool loginOkArgs(const Tokens& args, HostEvent&, std::string& why) {
    return fieldCount(args, {3, 7}, why) && integerField(args, 0, "TYPE", why);
}

bool loginFailArgs(const Tokens& args, HostEvent&, std::string& why) {
    return fieldCount(args, {2}, why) && integerField(args, 0, "TYPE", why) &&
           integerField(args, 1, "RESULT", why);
}

bool refreshOkArgs(const Tokens& args, HostEvent&, std::string& why) {
    return fieldCount(args, {6}, why);
}

// The one field is optional and its content is not checked.
bool wakeupArgs(const Tokens& args, HostEvent&, std::string& why) {
    return fieldCount(args, {0, 1}, why);
}

bool shareArgs(const Tokens& args, HostEvent&, std::string& why) {
    if (!fieldCount(args, {1}, why)) return false;
    if (args[0] == "ok" || args[0] == "fail") return true;
    why = "wants ok or fail, got '" + args[0] + "'";
    return false;
}

// Gives 0 to 15, or -1 for anything else, which unescapeText also uses to mark a digit past the
// end of the text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `\n`, `\t`, `\\` and `\xNN`; any other backslash is a mistake worth naming, not a character.
bool unescapeText(const std::string& raw, std::string& out, std::string& why) {
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (i + 1 == raw.size()) {
            why = "ends in a lone backslash (write \\\\ for one)";
            return false;
        }
        // Moves onto the character after the backslash; the loop's own ++i then steps past it.
        const char e = raw[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 't') {
            out += '\t';
        } else if (e == '\\') {
            out += '\\';
        } else if (e == 'x') {
            const int hi = i + 1 < raw.size() ? hexDigit(raw[i + 1]) : -1;
            const int lo = i + 2 < raw.size() ? hexDigit(raw[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                why = "has \\x without two hex digits after it";
                return false;
            }
            // "\x41" gives 4 * 16 + 1 = 65, the letter A. One escape makes one byte, so a
            // character outside ASCII needs several in a row; that is why UTF-8 is checked after
            // unescaping.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            why = std::string("has an unknown escape '\\") + e + "' (known: \\n \\t \\\\ \\xNN)";
            return false;
        }
    }
    return true;
}

// The byte offset of the first malformed UTF-8 sequence (overlong forms, surrogates and code points
// past U+10FFFF included), or npos.
size_t invalidUtf8At(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        // The first byte sets the length and the leading bits of the code point. 0xC0 and 0xC1 are
        // left out because they could start nothing but overlong forms of ASCII.
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07;
        } else {
            // Reached by a continuation byte with no start before it, by 0xC0 and 0xC1, and by
            // 0xF5 and above.
            return i;
        }
        // The sequence is cut off by the end of the text; this also keeps the loop below within
        // bounds.
        if (i + len > text.size()) return i;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The byte patterns alone let some bad values through: E0 80 80 decodes to 0 (overlong),
        // ED A0 80 to 0xD800 (a surrogate) and F4 90 80 80 to 0x110000 (too high).
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return i;
        i += len;
    }
    return std::string::npos;
}

// FRAME text TEXT: the rest of the raw line after the word and one blank, taken as written.
bool textLine(const std::string& line, HostEvent& ev, std::string& why) {
    const char* blanks = " \t\v\f\r";
    size_t at = line.find_first_not_of(blanks);
    at = line.find_first_of(blanks, at);          // past FRAME
    // Lands on the blank right after the word. For "5 text  hi" the word starts at 2, so `at` is 6
    // and the text from 7 on is " hi", with the second blank kept. The searches cannot fail, since
    // parseLine has already seen "text" as the second token.
    at = line.find_first_not_of(blanks, at) + 4;  // past "text"
    std::string raw = at < line.size() ? line.substr(at + 1) : std::string();
    // Left over from a file with CRLF line ends, as getline removes just the line feed.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.empty()) {
        why = "needs the text to type after one blank";
        return false;
    }
    if (!unescapeText(raw, ev.text, why)) return false;
    if (size_t bad = invalidUtf8At(ev.text); bad != std::string::npos) {
        why = "is not valid UTF-8 (at byte " + std::to_string(bad + 1) + " after the escapes are read)";
        return false;
    }
    return true;
}

// One row of the event table. `phase` has a meaning for touch rows; the others keep the default.
struct KindSpec {
    std::string_view words;  // the kind as written after FRAME
    Kind kind;
    ArgCheck check;
    HostEvent::TouchPhase phase = HostEvent::TouchPhase::Began;
};

// Rows are matched by their full words, so their order does not matter. A new kind needs a row
// here and a check that accepts its fields.
const KindSpec kKinds[] = {
    {"background", Kind::Background, noArgs},
    {"foreground", Kind::Foreground, noArgs},
    {"stop", Kind::Stop, noArgs},
    {"start", Kind::Start, noArgs},
    {"renderer-recreated", Kind::RendererRecreated, noArgs},
    {"quit", Kind::Quit, noArgs},
    {"key back", Kind::KeyBack, noArgs},
    {"key backspace", Kind::KeyBackspace, noArgs},
    {"key enter", Kind::KeyEnter, noArgs},
    {"touch began", Kind::Touch, touchArgs, HostEvent::TouchPhase::Began},
    {"touch moved", Kind::Touch, touchArgs, HostEvent::TouchPhase::Moved},
    {"touch ended", Kind::Touch, touchArgs, HostEvent::TouchPhase::Ended},
    {"touch cancelled", Kind::Touch, touchArgs, HostEvent::TouchPhase::Cancelled},
    {"platform login-ok", Kind::PlatformLoginOk, loginOkArgs},
    {"platform login-fail", Kind::PlatformLoginFail, loginFailArgs},
    {"platform refresh-ok", Kind::PlatformRefreshOk, refreshOkArgs},
    {"platform wakeup", Kind::PlatformWakeup, wakeupArgs},
    {"platform share", Kind::PlatformShare, shareArgs},
};

// The kinds of one or two words that start with `first`; "key", "touch" and "platform" take a second.
const KindSpec* findKind(const Tokens& tokens, size_t& words, std::string& why) {
    // Needs at least two tokens, which parseLine makes sure of before the call.
    const std::string& first = tokens[1];
    for (const auto& entry : kKinds) {
        if (entry.words == first) {
            // `words` tells parseLine how many tokens the kind took, so that the fields start
            // after them.
            words = 1;
            return &entry;
        }
    }
    if (tokens.size() > 2) {
        std::string two = first + " " + tokens[2];
        for (const auto& entry : kKinds) {
            if (entry.words == two) {
                words = 2;
                return &entry;
            }
        }
    }
    // Chooses the message and nothing else: "key home" gives "unknown key event 'home'", while
    // "jump" gives "unknown event 'jump'".
    bool prefix = false;
    for (const auto& entry : kKinds) prefix = prefix || entry.words.rfind(first + " ", 0) == 0;
    why = prefix ? "unknown " + first + " event '" + (tokens.size() > 2 ? tokens[2] : std::string()) + "'"
                 : "unknown event '" + first + "'";
    return nullptr;
}

bool parseLine(const std::string& line, const Tokens& tokens, int64_t lastFrame, HostEvent& ev,
               std::string& why) {
    int64_t frame = 0;
    // Tested before parseInt so that an oversized number gets its own reason instead of the
    // general one below.
    if (tooLarge(tokens[0])) {
        why = "frame " + tokens[0] + " is too large";
        return false;
    }
    if (!parseInt(tokens[0], frame) || frame < 1) {
        why = "frame '" + tokens[0] + "' is not a whole number 1 or more";
        return false;
    }
    // Equal frames pass, so several events can share a frame and keep the order of their lines.
    if (frame < lastFrame) {
        why = "frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame) +
              " (frames never decrease)";
        return false;
    }
    if (tokens.size() < 2) {
        why = "has a frame but no event";
        return false;
    }
    // Needs the raw line, because the tokens have lost the blanks between words. `fields` stays
    // empty for this kind.
    if (tokens[1] == "text") {
        ev.frame = frame;
        ev.kind = Kind::Text;
        ev.name = "text";
        if (textLine(line, ev, why)) return true;
        why = "'text' " + why;
        return false;
    }
    size_t words = 0;
    const KindSpec* entry = findKind(tokens, words, why);
    if (!entry) return false;
    ev.frame = frame;
    ev.kind = entry->kind;
    ev.name = std::string(entry->words);
    ev.phase = entry->phase;
    // Skips the frame and the kind: for "5 touch began 0:1,2" words is 2, so the fields start at
    // token 3.
    Tokens args(tokens.begin() + 1 + words, tokens.end());
    if (!entry->check(args, ev, why)) {
        why = "'" + ev.name + "' " + why;
        return false;
    }
    // Touch points are already in ev.touches. A lone "-" stands for an empty field, which
    // splitting on blanks could not produce; the checks above still saw it as "-".
    if (ev.kind != Kind::Touch)
        for (auto& a : args) ev.fields.push_back(a == "-" ? std::string() : a);
    return true;
}

}  // namespace

// Appends to `out` without clearing it, and events from lines before a bad one stay there when it
// returns false.
bool parseEventScript(const std::string& text, const std::string& source, std::vector<HostEvent>& out,
                      std::string& error) {
    std::istringstream in(text);
    int64_t lastFrame = 1;
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        Tokens tokens = splitBlanks(line);
        // Blank lines and comments are skipped after being counted, so the reported number matches
        // the line in the file. A "#" later in a line is ordinary content.
        if (tokens.empty() || tokens[0][0] == '#') continue;
        HostEvent ev;
        ev.line = lineNo;
        std::string why;
        if (!parseLine(line, tokens, lastFrame, ev, why)) {
            error = source + " line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        lastFrame = ev.frame;
        ev.raw = line;
        out.push_back(std::move(ev));
    }
    return true;
}

bool loadEventScript(const std::string& path, std::vector<HostEvent>& out, std::string& error) {
    std::error_code ec;
    // Tested apart because on Linux opening a folder for reading can succeed and fail later at the
    // read. A path that does not exist passes this test and is reported by the open below.
    if (std::filesystem::is_directory(path, ec)) {
        error = "the events file " + path + " is a folder";
        return false;
    }
    // Cleared so that the message cannot show an older error; if the stream leaves errno at 0, a
    // fixed code is used.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the events file " + path + ": " + std::strerror(errno ? errno : ENOENT);
        return false;
    }
    std::ostringstream text;
    // An empty file sets the fail state on `text`, not on `in`, so it passes the check below and
    // yields no events.
    text << in.rdbuf();
    if (in.bad()) {
        error = "cannot read the events file " + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return parseEventScript(text.str(), "events file " + path, out, error);
}
