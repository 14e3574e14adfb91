/*
 * Answers Java calls by logging them instead of running them. reportLines() turns a call into
 * text, the call itself first and its stack frames after it, and logLines() prints the result. A
 * makeCrashReport call also has those same lines written to a file, so log and report agree.
 */
#include "java/desktop/DesktopJavaSide.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace java {

namespace {

class StandIn : public Object {
public:
    explicit StandIn(std::string cls) : cls(std::move(cls)) {}
    std::string cls;
};

void logLines(const std::vector<std::string>& lines) {
    for (const auto& line : lines) engine::log("java: %s", line.c_str());
}

// crash/SECONDS-TID.txt in the writable path, the report's lines as they were logged.
void keepCrashReport(const std::vector<std::string>& lines, int32_t tid) {
    namespace fs = std::filesystem;
    std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    if (writable.empty()) return;
    fs::path folder = fs::path(writable) / "crash";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The name joins the time in seconds and the thread id, as in 1700000000-42.txt; a second
    // report with the same pair replaces the first.
    fs::path file = folder / (std::to_string(static_cast<long long>(std::time(nullptr))) + "-" +
                              std::to_string(tid) + ".txt");
    std::ofstream out(file, std::ios::trunc);
    for (const auto& line : lines) out << "java: " << line << '\n';
    if (!out) engine::log("java: cannot write the crash report %s", file.c_str());
}

std::vector<std::string> reportLines(const std::string& cls, const std::string& method, const Args& args) {
    std::vector<std::string> lines{describeCall(cls, method, args)};
    for (const auto& arg : args) {
        // Arguments other than traces add no lines of their own; a frame reads like "  at
        // Foo.bar(Foo.java:12)".
        if (const auto* trace = std::get_if<StackFrames>(&arg)) {
            for (const auto& frame : trace->frames)
                lines.push_back("  at " + frame.declaringClass + "." + frame.method + "(" + frame.file + ":" +
                                std::to_string(frame.line) + ")");
        }
    }
    return lines;
}

}  // namespace

DesktopJavaSide* DesktopJavaSide::getInstance() {
    // Built on the first call and shared by all later ones; callers must not delete it.
    static DesktopJavaSide side;
    return &side;
}

void DesktopJavaSide::callStaticVoidMethod(const std::string& cls, const std::string& method,
                                           const std::string&, const Args& args) {
    logLines(reportLines(cls, method, args));
}

ObjectRef DesktopJavaSide::callStaticObjectMethod(const std::string& cls, const std::string& method,
                                                  const std::string&, const Args& args) {
    logLines(reportLines(cls, method, args));
    // The method name alone decides this, not the signature or the class, which is only stored in
    // the object.
    if (method == "getInstance") return makeObject(cls);
    return nullptr;
}

void DesktopJavaSide::callVoidMethod(const ObjectRef& object, const std::string& cls,
                                     const std::string& method, const std::string&, const Args& args) {
    if (!object) return;
    std::vector<std::string> lines = reportLines(cls, method, args);
    logLines(lines);
    if (method == "makeCrashReport") {
        // The thread id is taken from the last argument. With no arguments, or a last one that is
        // not an int32_t, it stays 0 and the file is still written.
        int32_t tid = 0;
        if (!args.empty())
            if (const auto* id = std::get_if<int32_t>(&args.back())) tid = *id;
        keepCrashReport(lines, tid);
    }
}

ObjectRef DesktopJavaSide::makeObject(const std::string& cls) {
    return std::make_shared<StandIn>(cls);
}

}  // namespace java
