/*
 * Brings up one of two Java sides: the desktop one when no class path is given, else a JVM inside
 * this process.
 */
#include "JavaStart.h"

#include "device/JavaNatives.h"
#include "device/NativeCrashHandler.h"
#include "java/jni/JniJavaSide.h"
#include "java/jni/Jvm.h"

namespace {

constexpr const char* kActivityClass = "com/kestrova/vurn/Vellumir/AppActivity";

}  // namespace

bool startJavaSide(const HostOptions& options, std::string& error) {
    if (options.javaClasspath.empty()) {
        // There is no JVM on this path, hence the null pointer.
        nativeCrashHandler_onLoad(nullptr);
        playDesktopJavaStartup(static_cast<int32_t>(options.frameWidth),
                               static_cast<int32_t>(options.frameHeight), options.appVersion);
        return true;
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
    // Made the current Java side before any Java code runs, so calls coming back from it find this
    // one.
    java::JavaSide::set(side);
    JNIEnv* env = side->env();
    if (!env) {
        error = "cannot start the JVM: no JNI environment for the main thread";
        return false;
    }
    // Native methods are registered before onNativeLoaded runs, because Java code started there
    // may already call them.
    registerJavaNatives(env);
    nativeCrashHandler_onLoad(vm);
    side->callStaticVoidMethod(kActivityClass, "onNativeLoaded", "()V", {});
    return true;
}
