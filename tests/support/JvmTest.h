#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "JvmText.h"
#include "device/JavaNatives.h"
#include "device/NativeCrashHandler.h"
#include "java/JavaSide.h"
#include "java/jni/JniJavaSide.h"
#include "java/jni/JniStrings.h"
#include "java/jni/Jvm.h"

// One JVM for the whole test executable (a process can start only one), with the stand-in classes on
// its class path, the library's native methods registered and the crash handler loaded. While a test
// of this fixture runs, the system's Java calls go to that JVM; afterwards to the desktop side again.
class JvmTest : public ::testing::Test {
public:
    static java::jni::JniJavaSide* side() {
        static java::jni::JniJavaSide* instance = [] {
            std::string error;
            // A crash child's JVM writes its own fatal-error report into the child's folder.
            std::vector<std::string> options;
            if (const char* data = std::getenv("CITADEL_CRASH_DATA"))
                options.push_back(std::string("-XX:ErrorFile=") + data + "hs_err.log");
            JavaVM* vm = java::jni::startJvm(CITADEL_TEST_CLASSES, options, error);
            EXPECT_NE(vm, nullptr) << error;
            if (!vm) return static_cast<java::jni::JniJavaSide*>(nullptr);
            auto* s = new java::jni::JniJavaSide(vm);
            registerJavaNatives(s->env());
            java::JavaSide::set(s);
            nativeCrashHandler_onLoad(vm);
            return s;
        }();
        return instance;
    }
    static JNIEnv* env() { return side()->env(); }

    // Calls a static Java method of the stand-in classes from the test.
    static void callStatic(const char* cls, const char* method) {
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
    static bool callStaticBool(const char* cls, const char* method) {
        JNIEnv* e = env();
        jclass c = side()->findClass(e, cls);
        jmethodID id = c ? e->GetStaticMethodID(c, method, "()Z") : nullptr;
        if (!id) {
            e->ExceptionClear();
            ADD_FAILURE() << cls << "." << method << " missing";
            return false;
        }
        return e->CallStaticBooleanMethod(c, id) == JNI_TRUE;
    }
    // Lines the stand-in classes printed since the last take.
    static std::string takeOut() {
        JNIEnv* e = env();
        return testsupport::takeCollectedText(e, side()->findClass(e, "com/kestrova/vurn/Vellumir/Out"));
    }

protected:
    void SetUp() override {
        if (!side()) GTEST_SKIP() << "no JVM";
        java::JavaSide::set(side());
        takeOut();
    }
    void TearDown() override { java::JavaSide::set(nullptr); }
};
