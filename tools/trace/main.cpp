/*
 * Prints the records of a trace file as text, or copies a range of frames to a new trace. Both
 * commands first load the file with trace::readFile; print passes each record through describe,
 * and cut passes the chosen ones to a trace::Writer. A trace that was read but is marked
 * incomplete is still processed, with a note on standard error at the end.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "trace/Json.h"
#include "trace/Trace.h"

namespace {

const char kUsage[] =
    "usage: citadel-trace print FILE\n"
    "       citadel-trace cut FILE FIRST LAST OUT\n"
    "print: one line per record (FRAME KIND ...), messages as cmd N and their JSON text.\n"
    "cut: writes the records of frames FIRST to LAST (and the trace's info) to the new trace OUT.\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Works on its own copy, so the record keeps its line breaks while the printed line stays whole.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// Lines start with the frame number, except for Info, which belongs to the whole trace.
std::string describe(const trace::Record& r) {
    using trace::Kind;
    const std::string frame = std::to_string(r.frame);
    switch (r.kind) {
        case Kind::Info:
            return "info " + oneLine(r.text);
        case Kind::Frame: {
            char dt[32];
            // Nine significant digits are enough to read a 32-bit float back exactly.
            std::snprintf(dt, sizeof dt, "%.9g", static_cast<double>(r.dt));
            return frame + " frame dt " + dt;
        }
        case Kind::Event:
            return frame + " event " + r.text;
        case Kind::Connection:
            return frame + " connection " + std::to_string(r.connection) + " " + trace::stateName(r.state) +
                   (r.text.empty() ? "" : std::string(" ").append(oneLine(r.text)));
        case Kind::Received:
        case Kind::Sent:
            return frame + " " + trace::kindName(r.kind) + " " + std::to_string(r.connection) + " " +
                   trace::describeMessage(r.bytes);
        case Kind::Clock:
            return frame + " clock " + std::to_string(r.seconds);
        case Kind::Java:
            return frame + " java " + oneLine(r.text) + (r.answer ? " answered an object" : " answered null");
        case Kind::HandOver:
            return frame + " hand-over " + std::to_string(r.connection) + " posted at " + std::to_string(r.seconds);
        // Progress is printed as a number of entries, not their values. The body is given by its
        // size, or by the name in beside when that is set.
        case Kind::Http:
            return frame + " http " + r.text + " result " + std::to_string(r.http.result) + " status " +
                   std::to_string(r.http.status) + " length " + std::to_string(r.http.contentLength) +
                   (r.http.location.empty() ? "" : " location " + r.http.location) + " progress " +
                   std::to_string(r.http.progress.size()) + (r.http.beside.empty() ? " body " + std::to_string(r.bytes.size()) + " bytes" : " body beside " + r.http.beside);
    }
    // Reached for a kind that has no case above.
    return frame + " ?";
}

// Refuses "", "12x" and "-1", and then leaves out unchanged.
bool parseFrame(const char* text, int64_t& out) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || v < 0) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1], path = argv[2];
    // The counts include the program's name: 3 for print, 6 for cut.
    if (!((command == "print" && argc == 3) || (command == "cut" && argc == 6))) return usage();
    trace::ReadResult result;
    std::string error;
    if (!trace::readFile(path, result, error)) {
        std::fprintf(stderr, "citadel-trace: %s\n", error.c_str());
        return 1;
    }
    if (command == "print") {
        for (const auto& r : result.records) std::printf("%s\n", describe(r).c_str());
    } else {
        int64_t first = 0, last = 0;
        // Checked before the writer opens OUT, so a bad range does not touch that file.
        if (!parseFrame(argv[3], first) || !parseFrame(argv[4], last) || first > last) return usage();
        trace::Writer out;
        if (!out.open(argv[5], error)) {
            std::fprintf(stderr, "citadel-trace: %s\n", error.c_str());
            return 1;
        }
        for (const auto& r : result.records) {
            // Both ends belong to the range: 10 to 20 keeps frames 10 and 20. Info records pass
            // whatever their frame.
            if (r.kind != trace::Kind::Info && (r.frame < first || r.frame > last)) continue;
            if (r.kind == trace::Kind::Frame) out.flush();
            out.write(r);
        }
        out.close();
    }
    // Goes to standard error to keep printed records apart from it; the exit status stays 0.
    if (!result.complete) std::fprintf(stderr, "citadel-trace: the trace %s %s\n", path.c_str(), result.end.c_str());
    return 0;
}
