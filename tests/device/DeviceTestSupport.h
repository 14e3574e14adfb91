#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "java/JavaSide.h"
#include "java/jni/JniJavaSide.h"

// One JVM for the whole test executable (a process can start only one), with the stand-in classes on
// its class path, the library's native methods registered and the crash handler loaded. While a test
// of this fixture runs, the system's Java calls go to that JVM; afterwards to the desktop side again.
class JvmTest : public ::testing::Test {
public:
    static java::jni::JniJavaSide* side();
    static JNIEnv* env() { return side()->env(); }

    // Calls a static Java method of the stand-in classes from the test.
    static void callStatic(const char* cls, const char* method);
    static bool callStaticBool(const char* cls, const char* method);
    // Lines the stand-in classes printed since the last take.
    static std::string takeOut();

protected:
    void SetUp() override;
    void TearDown() override { java::JavaSide::set(nullptr); }
};
