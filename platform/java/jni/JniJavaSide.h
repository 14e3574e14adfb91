#pragma once

#include <jni.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "java/JavaSide.h"

namespace java::jni {

// The Java side in a JVM of this process. Calls run with the calling thread's JNI environment (a
// thread the VM does not know is attached, as a daemon, on its first call); classes are looked up
// once through the application's class path and kept. A Java exception thrown by a call is printed
// and cleared.
class JniJavaSide : public JavaSide {
public:
    explicit JniJavaSide(JavaVM* vm);
    ~JniJavaSide() override;

    void callStaticVoidMethod(const std::string& cls, const std::string& method, const std::string& signature,
                              const Args& args) override;
    ObjectRef callStaticObjectMethod(const std::string& cls, const std::string& method,
                                     const std::string& signature, const Args& args) override;
    void callVoidMethod(const ObjectRef& object, const std::string& cls, const std::string& method,
                        const std::string& signature, const Args& args) override;

    JavaVM* vm() const { return _vm; }
    // The calling thread's environment, attaching the thread when needed; null when that fails.
    JNIEnv* env();

    // Holds `object` through a global reference (null stays null).
    static ObjectRef wrap(JNIEnv* env, jobject object);
    // The object behind a reference made by wrap (null for anything else).
    static jobject unwrap(const ObjectRef& object);

    // The class as a global reference, null (with no pending exception) when it cannot be found.
    jclass findClass(JNIEnv* env, const std::string& cls);

private:
    enum class Kind { Static, Instance };
    jmethodID findMethod(JNIEnv* env, jclass cls, const std::string& method, const std::string& signature,
                         Kind kind);
    // Converts the arguments into `values` (local references live until the caller pops its frame);
    // false when one could not be made.
    bool convert(JNIEnv* env, const Args& args, jvalue* values);
    jobjectArray makeFrames(JNIEnv* env, const StackFrames& frames);

    JavaVM* _vm;
    std::mutex _mutex;
    std::unordered_map<std::string, jclass> _classes;
    std::unordered_map<std::string, jmethodID> _methods;
};

}  // namespace java::jni
