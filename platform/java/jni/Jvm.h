#pragma once

#include <jni.h>

#include <string>
#include <vector>

namespace java::jni {

// The JDK the process uses: $JAVA_HOME when set, else the one the `javac` on the PATH belongs to.
// Empty, with the reason in `error`, when there is none.
std::string findJdk(std::string& error);

// Starts a JVM in this process with `classPath` as its class path and -Xrs (SIGINT and SIGTERM stay
// the process's). A process can start only one. A process linked with a JDK's signal-chaining library
// refuses a JVM of another JDK. Null, with a one-line reason in `error`, on failure.
// `extraOptions` are passed on as they stand (e.g. "-XX:ErrorFile=...").
JavaVM* startJvm(const std::string& classPath, const std::vector<std::string>& extraOptions,
                 std::string& error);

}  // namespace java::jni
