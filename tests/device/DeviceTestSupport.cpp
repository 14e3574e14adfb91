/*
 * Starts the single JVM the device tests share, makes it the current Java side for a test and
 * calls static Java methods in it. The first side() call does the whole start-up and later calls
 * return the stored pointer, which SetUp() checks to skip a test when there is no JVM. SetUp()
 * also empties the collected output, so a later takeOut() returns the running test's own lines.
 */
#include "DeviceTestSupport.h"

#include <cstdlib>
#include <vector>

#include "../support/JvmText.h"
#include "device/JavaNatives.h"
#include "device/NativeCrashHandler.h"
#include "java/jni/JniStrings.h"
#include "java/jni/Jvm.h"

java::jni::JniJavaSide* JvmTest::side() {
    static java::jni::JniJavaSide* instance = [] {
        std::string error;
        // A crash child's JVM writes its own fatal-error report into the child's folder.
        std::vector<std::string> options;
        // The file name is appended with no separator, so the value must end in a slash: /tmp/c/
        // gives /tmp/c/hs_err.log.
        if (const char* data = std::getenv("CITADEL_CRASH_DATA"))
            options.push_back(std::string("-XX:ErrorFile=") + data + "hs_err.log");
        JavaVM* vm = java::jni::startJvm(CITADEL_TEST_CLASSES, options, error);
        EXPECT_NE(vm, nullptr) << error;
        // A failed start is stored as well: later calls return null and do not try again.
        if (!vm) return static_cast<java::jni::JniJavaSide*>(nullptr);
        auto* s = new java::jni::JniJavaSide(vm);
        registerJavaNatives(s->env());
        java::JavaSide::set(s);
        nativeCrashHandler_onLoad(vm);
        return s;
    }();
    return instance;
}

void JvmTest::SetUp() {
    if (!side()) GTEST_SKIP() << "no JVM";
    java::JavaSide::set(side());
    takeOut();
}

void JvmTest::callStatic(const char* cls, const char* method) {
    JNIEnv* e = env();
    jclass c = side()->findClass(e, cls);
    ASSERT_NE(c, nullptr) << cls;
    jmethodID id = e->GetStaticMethodID(c, method, "()V");
    ASSERT_NE(id, nullptr) << method;
    e->CallStaticVoidMethod(c, id);
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();
        e->ExceptionClear();
        ADD_FAILURE() << cls << "." << method << " threw";
    }
}

bool JvmTest::callStaticBool(const char* cls, const char* method) {
    JNIEnv* e = env();
    jclass c = side()->findClass(e, cls);
    jmethodID id = c ? e->GetStaticMethodID(c, method, "()Z") : nullptr;
    if (!id) {
        // A failed method lookup leaves a Java exception pending, which must be cleared before
        // further JNI calls.
        e->ExceptionClear();
        ADD_FAILURE() << cls << "." << method << " missing";
        return false;
    }
    return e->CallStaticBooleanMethod(c, id) == JNI_TRUE;
}

std::string JvmTest::takeOut() {
    JNIEnv* e = env();
    return testsupport::takeCollectedText(e, side()->findClass(e, "com/kestrova/vurn/Vellumir/Out"));
}
