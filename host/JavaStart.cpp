#include "JavaStart.h"

#include <filesystem>
#include <string_view>

#include "device/JavaNatives.h"
#include "engine/base/Log.h"
#include "engine/base/TraceDoor.h"
#include "java/desktop/DesktopJavaSide.h"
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

// The installed side with its answers through the trace door: a recording notes each answer; a
// replay (over the desktop side, which logs the call) answers as the recording did.
class TracedJavaSide final : public java::JavaSide {
public:
    explicit TracedJavaSide(java::JavaSide* inner) : _inner(inner) {}

    void callStaticVoidMethod(const std::string& cls, const std::string& method, const std::string& signature,
                              const java::Args& args) override {
        _inner->callStaticVoidMethod(cls, method, signature, args);
    }
    java::ObjectRef callStaticObjectMethod(const std::string& cls, const std::string& method,
                                           const std::string& signature, const java::Args& args) override {
        java::ObjectRef answer = _inner->callStaticObjectMethod(cls, method, signature, args);
        engine::TraceDoor* door = engine::traceDoor();
        if (!door) return answer;
        // Argument values stay out of the trace: they may hold what a trace must not.
        const std::string call = cls + "." + method + " " + signature;
        if (!door->replaying()) {
            door->javaAnswered(call, answer != nullptr);
            return answer;
        }
        bool object = false;
        if (!door->nextJavaAnswer(call, object)) return answer;
        if (!object) return nullptr;
        return answer ? answer : java::DesktopJavaSide::getInstance()->makeObject(cls);
    }
    void callVoidMethod(const java::ObjectRef& object, const std::string& cls, const std::string& method,
                        const std::string& signature, const java::Args& args) override {
        _inner->callVoidMethod(object, cls, method, signature, args);
    }

private:
    java::JavaSide* _inner;
};

}  // namespace

void traceJavaSide() {
    static TracedJavaSide side(java::JavaSide::get());
    java::JavaSide::set(&side);
}

bool startJavaSide(const HostOptions& options, std::string& error) {
    if (!options.javaClasspath.empty() && !options.replay.empty())
        engine::log("citadel: --java-classpath is ignored during a replay: the trace answers for the Java side");
    if (options.javaClasspath.empty() || !options.replay.empty()) {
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
