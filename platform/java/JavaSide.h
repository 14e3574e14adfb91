#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The application's Java side as the native code sees it: classes found by path, static and instance
// methods by name and JNI signature, called with ints, floats, booleans, strings (UTF-8 here, Java
// strings there) and stack traces. A class or method that cannot be found makes the call do nothing.
// Backends: jni/ (a JVM in the process) and desktop/ (logs every call).
namespace java {

// One element of a java.lang.StackTraceElement[].
struct StackFrame {
    std::string declaringClass;
    std::string method;
    std::string file;
    int32_t line = 0;
};
struct StackFrames {
    std::vector<StackFrame> frames;
};

using Arg = std::variant<std::nullptr_t, int32_t, float, bool, std::string, StackFrames>;
using Args = std::vector<Arg>;

// A Java object the native side holds on to (a global reference in a JVM).
class Object {
public:
    virtual ~Object() = default;
};
using ObjectRef = std::shared_ptr<Object>;

class JavaSide {
public:
    virtual ~JavaSide() = default;

    virtual void callStaticVoidMethod(const std::string& cls, const std::string& method,
                                      const std::string& signature, const Args& args = {}) = 0;
    // Null when the class, the method or the object is missing.
    virtual ObjectRef callStaticObjectMethod(const std::string& cls, const std::string& method,
                                             const std::string& signature, const Args& args = {}) = 0;
    // `cls` names the class the method is looked up in; a null object does nothing.
    virtual void callVoidMethod(const ObjectRef& object, const std::string& cls, const std::string& method,
                                const std::string& signature, const Args& args = {}) = 0;

    // The backend in use: the desktop one until another is installed. Installed once, before the
    // launch handler, and kept for the process.
    static JavaSide* get();
    static void set(JavaSide* side);
};

// "CLASS.METHOD(ARG, ARG, …)" on one line: numbers in decimal, booleans true/false, strings in double
// quotes with \" and \\ escaped, \n, \r and \t for those controls and \xNN for the other control
// characters and for bytes that are not UTF-8; stack traces as "[N frames]", null as "null".
std::string describeCall(const std::string& cls, const std::string& method, const Args& args);

// `text` on one printable line, its controls and non-UTF-8 bytes escaped as in describeCall.
std::string printableLine(const std::string& text);

}  // namespace java
