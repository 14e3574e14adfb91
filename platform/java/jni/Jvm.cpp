#include "java/jni/Jvm.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/base/LazyLibrary.h"

namespace java::jni {

namespace fs = std::filesystem;

namespace {

using CreateJavaVM = jint (*)(JavaVM**, void**, void*);

std::string javacOnPath() {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string_view rest(path);
    while (!rest.empty()) {
        auto colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // Without a further colon the rest becomes empty, which ends the loop after this entry.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        std::string candidate = dir + "/javac";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The signal-chaining library this process was linked with, when it was: executables that start a
// JVM link the one of the JDK the build found.
std::string linkedSignalChaining() {
    void* symbol = ::dlsym(RTLD_DEFAULT, "JVM_begin_signal_setting");
    Dl_info where{};
    if (symbol == nullptr || ::dladdr(symbol, &where) == 0 || where.dli_fname == nullptr) return "";
    return where.dli_fname;
}

// The JVM and the signal-chaining library must come from one JDK, but the build and the run find
// theirs each on its own.
bool sameJdkAsSignalChaining(const std::string& jdk, std::string& error) {
    const std::string chaining = linkedSignalChaining();
    if (chaining.empty()) return true;
    std::error_code ec;
    if (fs::equivalent(chaining, jdk + "/lib/libjsig.so", ec)) return true;
    error = jdk + " is not the JDK this program was built with, whose signal-chaining library " + chaining +
            " it runs with: set JAVA_HOME to that JDK";
    return false;
}

}  // namespace

std::string findJdk(std::string& error) {
    // An empty JAVA_HOME counts as unset, but one naming something other than a folder is an error
    // and does not fall back to the PATH.
    if (const char* home = std::getenv("JAVA_HOME"); home && *home) {
        if (fs::is_directory(home)) return home;
        error = std::string("JAVA_HOME names ") + home + ", which is not a folder";
        return "";
    }
    std::string javac = javacOnPath();
    if (javac.empty()) {
        error = "no JDK: JAVA_HOME is not set and there is no javac on the PATH";
        return "";
    }
    std::error_code ec;
    // The javac on the PATH is often a symbolic link, so it is resolved before going up. A link
    // /usr/bin/javac to /opt/jdk/bin/javac gives /opt/jdk rather than /usr.
    fs::path real = fs::canonical(javac, ec);
    if (ec) {
        error = "cannot resolve " + javac;
        return "";
    }
    return real.parent_path().parent_path().string();
}

JavaVM* startJvm(const std::string& classPath, const std::vector<std::string>& extraOptions,
                 std::string& error) {
    std::string jdk = findJdk(error);
    if (jdk.empty() || !sameJdkAsSignalChaining(jdk, error)) return nullptr;
    std::string library = jdk + "/lib/server/libjvm.so";
    engine::LazyLibrary jvm(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    CreateJavaVM create = nullptr;
    if (!jvm.bind({{"JNI_CreateJavaVM", &create}}, error)) return nullptr;
    std::string classPathOption = "-Djava.class.path=" + classPath;
    // -Xrs: the JVM leaves SIGINT, SIGTERM, SIGHUP and SIGQUIT alone (no shutdown hooks on them, no
    // thread dump), so the host's own handlers keep ending the run through its exit steps; the JVM
    // would otherwise take them over and end the process itself, skipping those steps. Its handlers
    // for SIGSEGV and the like, which its own null checks need, stay: the signal-chaining library lets
    // the crash reporter share those.
    std::vector<std::string> texts{classPathOption, "-Xrs"};
    texts.insert(texts.end(), extraOptions.begin(), extraOptions.end());
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = texts[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_6;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jint status = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (status != JNI_OK) {
        error = "the JVM of " + jdk + " did not start (JNI error " + std::to_string(status) + ")";
        return nullptr;
    }
    return vm;
}

}  // namespace java::jni
