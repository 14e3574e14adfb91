/*
 * Turns the command line into a HostOptions and prints the help, both from one table, kOptions. An
 * entry holds an option's name, the word that stands for its value, its help line and a setter
 * that checks the text and stores it. parseOptions() splits an argument into name and value, finds
 * the entry and calls its setter; a refusal comes back as a short reason that is wrapped into one
 * line. usageText() walks the same table, so an option added there is parsed and listed at once,
 * while the closing notes on events and exit status are plain text to be kept in step by hand.
 */
#include "Options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <span>
#include <string_view>

#include "TextNumbers.h"
#include "java/JavaSide.h"

namespace {

using Setter = std::function<bool(HostOptions&, const std::string&, std::string&)>;

// One row of the table. The views point into string literals, which live as long as the program; a
// view of a temporary string would dangle.
struct OptionSpec {
    // Without the leading dashes, since parseOptions() strips them before the lookup.
    std::string_view name;
    std::string_view value;  // empty for a flag
    std::string_view help;
    // On false the setter leaves its reason in the last argument, worded to follow the option's
    // name: 'is too large' becomes "option '--frames' is too large (got '...')".
    Setter set;
};

// Makes a setter for a plain text option from a pointer to the member it fills, so such options
// need no function of their own. An empty value, as in --log=, is refused and the field keeps what
// it had.
Setter text(std::string HostOptions::*field) {
    return [field](HostOptions& o, const std::string& v, std::string& error) {
        if (v.empty()) {
            error = "needs a non-empty value";
            return false;
        }
        o.*field = v;
        return true;
    };
}

// Cuts at the first x of either case: in 1280x720 it stands at index 4, leaving 1280 and 720. A
// second x, as in 1x2x3, stays in the height and makes parseInt() refuse it. Both sides must lie
// in 1 to 100000, whole numbers a float holds exactly.
bool setFrameSize(HostOptions& o, const std::string& v, std::string& error) {
    auto x = v.find_first_of("xX");
    int64_t w = 0, h = 0;
    if (x == std::string::npos || !parseInt(v.substr(0, x), w) || !parseInt(v.substr(x + 1), h) || w <= 0 ||
        h <= 0 || w > 100000 || h > 100000) {
        error = "wants WIDTHxHEIGHT in pixels, e.g. 1280x720";
        return false;
    }
    o.frameWidth = static_cast<float>(w);
    o.frameHeight = static_cast<float>(h);
    return true;
}

bool setFrames(HostOptions& o, const std::string& v, std::string& error) {
    int64_t n = 0;
    // Asked first, because parseInt() fails alike for a word and for a number beyond 64 bits.
    // 99999999999999999999 is thus called too large instead of being told that it is not a whole
    // number.
    if (tooLarge(v)) {
        error = "is too large";
        return false;
    }
    if (!parseInt(v, n) || n < 1) {
        error = "wants a whole number of frames, 1 or more";
        return false;
    }
    o.frames = n;
    return true;
}

bool setSeconds(HostOptions& o, const std::string& v, std::string& error) {
    double s = 0;
    // Infinity and NaN are already refused by parseFinite(), so the comparison with 0 sees finite
    // numbers only.
    if (!parseFinite(v, s) || s <= 0) {
        error = "wants a number of seconds above 0";
        return false;
    }
    o.seconds = s;
    return true;
}

bool setPublisher(HostOptions& o, const std::string& v, std::string& error) {
    // The match is exact, case included: Auto is refused.
    if (v != "auto" && v != "manual") {
        error = "wants auto or manual";
        return false;
    }
    o.publisher = v;
    return true;
}

bool setRenderer(HostOptions& o, const std::string& v, std::string& error) {
    if (v != "gl" && v != "software") {
        error = "wants gl or software";
        return false;
    }
    o.renderer = v;
    return true;
}

// FRAME:FILE.png, FRAME from 1.
bool addSnapshot(HostOptions& o, const std::string& v, std::string& error) {
    const auto colon = v.find(':');
    int64_t frame = 0;
    // The first colon ends the frame number, so a file name may hold colons itself: 60:a:b.png
    // gives frame 60 and file a:b.png.
    const std::string file = colon == std::string::npos ? std::string() : v.substr(colon + 1);
    auto endsWithPng = [](const std::string& f) {
        // At least one character must precede the extension; a bare .png has size 4 and is
        // refused.
        if (f.size() <= 4) return false;
        std::string ext = f.substr(f.size() - 4);
        // tolower() is undefined for a negative char other than EOF, hence the cast to unsigned
        // char for bytes above 127.
        for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
        return ext == ".png";
    };
    if (colon == std::string::npos || !parseInt(v.substr(0, colon), frame) || !endsWithPng(file)) {
        error = "wants FRAME:FILE.png, e.g. 60:login.png";
        return false;
    }
    // Checked apart from the format, so that 0:login.png hears about the frame and not about the
    // shape of the value.
    if (frame < 1) {
        error = "wants a FRAME of 1 or more (frames count from 1)";
        return false;
    }
    // Appended, not replaced: a repeated --snapshot adds a picture, in command line order, where
    // another repeated option overwrites its earlier value.
    o.snapshots.emplace_back(frame, file);
    return true;
}

bool setAudioOut(HostOptions& o, const std::string& v, std::string& error) {
    // Four characters or fewer leave the extension empty, which fails the test below, so a bare
    // .wav is refused too.
    std::string ext = v.size() > 4 ? v.substr(v.size() - 4) : std::string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".wav") {
        error = "wants FILE.wav";
        return false;
    }
    o.audioOut = v;
    return true;
}

// The order here is the order of the help. An empty second column makes the option a flag; its
// setter returns the value of the assignment, true, and so stores and succeeds in one expression.
const OptionSpec kOptions[] = {
    {"assets", "DIR", "the game's package assets (default: the bundled demo)", text(&HostOptions::assets)},
    {"data", "DIR", "the writable path (default: $XDG_DATA_HOME/citadel/ or ~/.local/share/citadel/)",
     text(&HostOptions::data)},
    {"cache", "DIR", "the cache path (default: $XDG_CACHE_HOME/citadel/ or ~/.cache/citadel/)",
     text(&HostOptions::cache)},
    {"frame-size", "WxH", "the screen in pixels (default 1280x720)", setFrameSize},
    {"app-version", "TEXT", "the installed application's version name (default " CITADEL_VERSION ")",
     text(&HostOptions::appVersion)},
    {"frames", "N", "end after N frames and exit 0", setFrames},
    {"seconds", "S",
     "end after S seconds (of game time with --fast) and exit 0 (with --frames: whichever comes first)",
     setSeconds},
    {"events", "FILE", "deliver the phone's and the platform's events from FILE, one a line",
     text(&HostOptions::events)},
    {"publisher", "auto|manual", "answer platform logins by itself (auto, default) or only from the events",
     setPublisher},
    {"log", "FILE", "append the log to FILE as well as to standard error", text(&HostOptions::logFile)},
    {"strict", "",
     "for a game's CI: count script errors, failed panel loads and silent failures (each logged as "
     "'strict: FILE:LINE: ...'); exit 1 when any, or no first script",
     [](HostOptions& o, const std::string&, std::string&) { return o.strict = true; }},
    {"java-classpath", "DIR",
     "run the Java side in a JVM of this process with DIR as its class path, from the JDK of $JAVA_HOME or "
     "else of the javac on the PATH (default: the desktop Java side, which logs every call)",
     text(&HostOptions::javaClasspath)},
    {"snapshot", "FRAME:FILE.png", "after frame FRAME is drawn, write it to FILE.png (repeatable)",
     addSnapshot},
    {"window", "",
     "show every frame in a window (SDL2) and play the sound on the sound device: the mouse touches, "
     "Escape is the back key, the keyboard types into the text field that has it",
     [](HostOptions& o, const std::string&, std::string&) { return o.window = true; }},
    {"renderer", "gl|software",
     "draw with OpenGL ES 2 (gl) or in software; default: software for --snapshot, gl for --window alone. "
     "gl makes its context at launch, so the game's shaders compile even when nothing is drawn",
     setRenderer},
    {"audio-out", "FILE.wav",
     "mix the run's sound into a 48 kHz 16-bit stereo WAV written at exit, on the run's clock (second S "
     "of the run, of game time with --fast, is second S of the file)",
     setAudioOut},
    {"fast", "",
     "run frames back to back on game time, each dt exactly 1/60 s; in real time only while a connection "
     "connects, a command sent under 2 s ago awaits its answer or a transfer runs",
     [](HostOptions& o, const std::string&, std::string&) { return o.fast = true; }},
    {"watch", "",
     "while the game runs, reload each changed file of the assets folder (scripts, layouts, images, atlases, "
     "data tables, strings, shaders) at the first frame after 100 ms without a change to it; each logs "
     "'citadel: reloaded FILE'",
     [](HostOptions& o, const std::string&, std::string&) { return o.watch = true; }},
    {"record", "FILE",
     "write what enters the run from outside (events and window input, each frame's dt, the device facts, "
     "the calendar time, the connections' states and messages both ways, the HTTP answers) to the trace FILE (owner-only), flushed at the end of every frame that had any",
     text(&HostOptions::record)},
    {"replay", "FILE",
     "run the trace FILE again with no servers: its dts, events and connections; what the game sends is "
     "compared with the recording and the first difference logged (with --strict, an error)",
     text(&HostOptions::replay)},
    {"help", "", "show this text and exit",
     [](HostOptions& o, const std::string&, std::string&) { return o.help = true; }},
};

// A name must match whole, so --frame is unknown and not short for --frames. Null means no such
// option.
const OptionSpec* findOption(std::string_view name) {
    for (const auto& entry : kOptions)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace

std::string usageText() {
    std::string out = "usage: citadel";
    // First the synopsis, with the options in brackets, then below it the same table again with
    // one help line for each.
    for (const auto& entry : kOptions) {
        out.append(" [--").append(entry.name);
        if (!entry.value.empty()) out.append(" ").append(entry.value);
        out += "]";
    }
    out +=
        "\n\nRuns a game (scripts, layouts and data below the assets folder) with a headless engine;\n"
        "frames are drawn only for --snapshot and --window (in software, or with OpenGL ES: --renderer);\n"
        "sound is heard only with --window (the sound device) and recorded only with --audio-out.\n\n";
    for (const auto& entry : kOptions) {
        std::string left = std::string("  --").append(entry.name);
        if (!entry.value.empty()) left.append(" ").append(entry.value);
        // Pads the left column to 29 characters with at least two blanks before the help. '
        // --snapshot FRAME:FILE.png' is 27 long and just fits; a longer entry would push its own
        // help text to the right.
        left.resize(std::max<size_t>(left.size() + 2, 29), ' ');
        out += left + std::string(entry.help) + "\n";
    }
    out +=
        "\nEvents file: one event a line, fields separated by blanks, '-' for an empty field, '#' starts a\n"
        "comment line; FRAME counts from 1 and never decreases:\n"
        "  FRAME background|foreground|stop|start|renderer-recreated|quit\n"
        "  FRAME key back\n"
        "  FRAME touch began|moved|ended|cancelled ID:X,Y [ID:X,Y ...]\n"
        "  FRAME platform login-ok TYPE OPENID TOKEN [PAYTOKEN REFRESHTOKEN PF PFKEY]\n"
        "  FRAME platform login-fail TYPE RESULT\n"
        "  FRAME platform refresh-ok OPENID TOKEN PAYTOKEN REFRESHTOKEN PF PFKEY\n"
        "  FRAME platform wakeup [LAUNCHFROM]\n"
        "  FRAME platform share ok|fail\n"
        "  FRAME text TEXT  (the rest of the line after one blank; escapes \\n \\t \\\\ \\xNN)\n"
        "  FRAME key backspace|enter\n"
        "Text and keys go to the text field that has the keyboard (a tap on a field gives it).\n"
        "\nExit status: 0 when the game or the limits end it, 2 for a bad command line or events file, a\n"
        "snapshot or --audio-out file that cannot be written, a frame too large to draw, --window without a\n"
        "display, a JVM that does not start, --renderer gl without an OpenGL ES context, a trace that cannot\n"
        "be written or read, or --replay with --record or --events; 1 with --strict when the run had script\n"
        "errors, failed panel loads, silent failures (a replay's difference is one) or no first script (a\n"
        "failed --watch reload counts as a script error).\n";
    return out;
}

// Stops at the first bad argument, and the options before it have by then been written to `out`,
// so on false the contents of `out` are partly filled. --help does not end the loop: an error
// after it still fails the command line.
bool parseOptions(int argc, char** argv, HostOptions& out, std::string& error) {
    // An argc of 0 gives an empty span instead of a huge count.
    std::span<char*> args(argv + 1, argc > 0 ? argc - 1 : 0);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument '" + java::printableLine(arg) + "' (see --help)";
            return false;
        }
        std::string name = arg.substr(2);
        // Optional, to tell --log= (an empty value was given) from --log (none was given yet).
        std::optional<std::string> value;
        // Cut at the first '=', so the value may hold more of them: --data=a=b gives a=b.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec* entry = findOption(name);
        if (!entry) {
            // The reason stays one line whatever the argument holds.
            error = "unknown option '--" + java::printableLine(name) + "' (see --help)";
            return false;
        }
        // --strict= is refused as well, since an empty value still counts as given.
        if (entry->value.empty() && value) {
            error = "option '--" + name + "' takes no value";
            return false;
        }
        if (!entry->value.empty() && !value) {
            if (i + 1 >= args.size()) {
                error = "option '--" + name + "' needs " + std::string(entry->value);
                return false;
            }
            // The next argument is taken whatever it looks like: --log --strict logs to a file
            // named --strict. The increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        std::string why;
        if (!entry->set(out, value.value_or(""), why)) {
            error =
                "option '--" + name + "' " + why + " (got '" + java::printableLine(value.value_or("")) + "')";
            return false;
        }
    }
    return true;
}
