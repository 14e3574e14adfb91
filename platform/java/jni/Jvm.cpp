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
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        std::string candidate = dir + "/javac";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

}  // namespace

std::string findJdk(std::string& error) {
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
    if (jdk.empty()) return nullptr;
    std::string library = jdk + "/lib/server/libjvm.so";
    engine::LazyLibrary jvm(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    CreateJavaVM create = nullptr;
    if (!jvm.bind({{"JNI_CreateJavaVM", &create}}, error)) return nullptr;
    std::string classPathOption = "-Djava.class.path=" + classPath;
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
