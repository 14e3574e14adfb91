#include "JavaStart.h"

#include <filesystem>
#include <string_view>

#include "device/JavaNatives.h"
#include "device/NativeCrashHandler.h"
#include "java/jni/JniJavaSide.h"
#include "java/jni/Jvm.h"

namespace {

constexpr const char* kActivityClass = "com/kestrova/vurn/Vellumir/AppActivity";

// The JVM takes a class path entry that names nothing and runs without the game's classes: the first
// such entry (a folder, a jar, or "FOLDER/*" for the jars in it), empty when every entry exists.
std::string missingClassPathEntry(const std::string& classPath) {
    std::string_view rest = classPath;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        std::string entry(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, "/*") == 0)
            entry.resize(entry.size() - 2);
        std::error_code ec;
        if (!entry.empty() && !std::filesystem::exists(entry, ec)) return entry;
    }
    return "";
}

}  // namespace

bool startJavaSide(const HostOptions& options, std::string& error) {
    if (options.javaClasspath.empty()) {
        nativeCrashHandler_onLoad(nullptr);
        playDesktopJavaStartup(static_cast<int32_t>(options.frameWidth),
                               static_cast<int32_t>(options.frameHeight), options.appVersion);
        return true;
    }
    if (std::string missing = missingClassPathEntry(options.javaClasspath); !missing.empty()) {
        error = "cannot start the JVM: the class path names " + missing + ", which does not exist";
        return false;
    }
    std::string why;
    // A JVM's own fatal-error report goes to the cache folder, not to the working folder.
    JavaVM* vm = java::jni::startJvm(options.javaClasspath,
                                     {"-XX:ErrorFile=" + options.cache + "hs_err_pid%p.log"}, why);
    if (!vm) {
        error = "cannot start the JVM: " + why;
        return false;
    }
    auto* side = new java::jni::JniJavaSide(vm);  // lives as long as the process
    java::JavaSide::set(side);
    JNIEnv* env = side->env();
    if (!env) {
        error = "cannot start the JVM: no JNI environment for the main thread";
        return false;
    }
    registerJavaNatives(env);
    nativeCrashHandler_onLoad(vm);
    side->callStaticVoidMethod(kActivityClass, "onNativeLoaded", "()V", {});
    return true;
}
