/*
 * Drives the native device and crash code from Java classes in a test JVM and checks what arrives
 * on the C++ side. The device tests call a static Java method, then read the values back from the
 * DeviceInfoManager singleton, which outlives a test and is therefore filled with markers first.
 * The crash tests register a Java handler, send reports from C++ and compare the recorded Java
 * call that takeOut() returns.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "../support/JvmTest.h"
#include "device/DeviceInfoManager.h"
#include "device/NativeCrashHandler.h"
#include "engine/base/Log.h"

namespace {

// The markers differ from the values a successful read gives, so a field that Java did not write
// fails its check instead of passing on a leftover.
void resetDevice() {
    DeviceInfoManager* d = DeviceInfoManager::getInstance();
    d->setGameVersion("old");
    d->setOsVersion("old");
    d->setDeviceName("old");
    d->setScreenWidth(-1);
    d->setDensity(-1.f);
}

}  // namespace

using DeviceInfoFromJava = JvmTest;

TEST_F(DeviceInfoFromJava, EveryFieldIsReadByItsJavaName) {
    resetDevice();
    callStatic("citadel/test/Devices", "standard");
    DeviceInfoManager* d = DeviceInfoManager::getInstance();
    EXPECT_EQ(d->getGameVersion(), "stand-in 2.5");
    EXPECT_EQ(d->getOsVersion(), "StandInOS 14");
    EXPECT_EQ(d->getDeviceName(), "Stand-in Phone");
    // The bytes are UTF-8 with a two-byte and a four-byte character. JNI's modified UTF-8 would
    // give the second as six bytes, so a plain copy of GetStringUTFChars would not match.
    EXPECT_EQ(d->getTelecomOper(), "Carrier \xc3\xa9t\xc3\xa9 \xf0\x9f\x98\x80");
    EXPECT_EQ(d->getNetworkVersion(), "wifi");
    EXPECT_EQ(d->getCpuInfo(), "stand-in cpu");
    EXPECT_EQ(d->getOpenGlVersion(), "OpenGL ES 3.2");
    EXPECT_EQ(d->getOpenGlRender(), "Stand-in GPU");
    EXPECT_EQ(d->getDeviceId(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(d->getChannel(), "standin");
    EXPECT_EQ(d->getScreenWidth(), 2400);
    EXPECT_EQ(d->getScreenHeight(), 1080);
    EXPECT_EQ(d->getMemoryInfo(), 7890);
    EXPECT_FLOAT_EQ(d->getDensity(), 2.75f);
}

TEST_F(DeviceInfoFromJava, MissingAndNullFieldsReadAsEmpty) {
    resetDevice();
    // The name field spelled "mDeviceName" is not the device name; fields the class lacks are empty.
    engine::LogCapture log;
    callStatic("citadel/test/Devices", "finalE");
    EXPECT_TRUE(log.contains(
        "DeviceInfoManager: the device object has no field mDeviceNam of type Ljava/lang/String;"));
    EXPECT_TRUE(log.contains("DeviceInfoManager: the device object has no field mDensity of type F"));
    EXPECT_FALSE(log.contains("no field mGameVersion"));
    DeviceInfoManager* d = DeviceInfoManager::getInstance();
    EXPECT_EQ(d->getGameVersion(), "e 1");
    EXPECT_EQ(d->getDeviceName(), "");
    // Empty instead of "old" shows that a missing field overwrites the earlier value and is not
    // skipped.
    EXPECT_EQ(d->getOsVersion(), "");
    EXPECT_EQ(d->getScreenWidth(), 11);
    EXPECT_EQ(d->getScreenHeight(), 0);
    EXPECT_EQ(d->getDensity(), 0.f);

    callStatic("citadel/test/Devices", "nullFields");
    EXPECT_EQ(d->getOsVersion(), "");
    EXPECT_EQ(d->getDeviceName(), "");
    // The change from "e 1" proves that the second call wrote its object, so the two empty texts
    // above are not left over from the first.
    EXPECT_EQ(d->getGameVersion(), "stand-in 2.5");
}

TEST_F(DeviceInfoFromJava, ANullObjectIsLoggedAndChangesNothing) {
    resetDevice();
    engine::LogCapture log;
    callStatic("citadel/test/Devices", "nullObject");
    EXPECT_TRUE(log.contains("GetObjectClass failed"));
    EXPECT_EQ(DeviceInfoManager::getInstance()->getGameVersion(), "old");
}

using CrashHandlerRegistration = JvmTest;

TEST_F(CrashHandlerRegistration, ReportsReachTheRegisteredObjectOnly) {
    engine::LogCapture log;
    makeNativeCrashReport("before registration");
    EXPECT_TRUE(
        log.contains("NativeCrashHandler: Could not create native crash report as registerForNativeCrash was "
                     "not called in JAVA context.\nCrash was: before registration"));
    EXPECT_EQ(takeOut(), "");

    // Registration is shared by the whole process, so each test that registers also unregisters at
    // its end.
    EXPECT_TRUE(callStaticBool("citadel/test/Crashes", "register"));
    makeNativeCrashReport("a message");
    EXPECT_TRUE(log.contains("gantry: cannot get detail siginfo"));
    EXPECT_EQ(takeOut(),
              "NativeCrashHandler.makeCrashReport(\"a message\", null, " + std::to_string(gettid()) + ")");

    callStatic("citadel/test/Crashes", "unregister");
    makeNativeCrashReport("after");
    EXPECT_EQ(takeOut(), "");
}

TEST_F(CrashHandlerRegistration, AReportFromAThreadTheVmDoesNotKnowAttachesItFirst) {
    ASSERT_TRUE(callStaticBool("citadel/test/Crashes", "register"));
    engine::LogCapture log;
    pid_t tid = 0;
    // The worker writes tid through a reference; join() makes that write visible before the test
    // reads it.
    std::thread([&tid] {
        tid = gettid();
        makeNativeCrashReport("from a worker");
    }).join();
    EXPECT_TRUE(log.contains("NativeCrashHandler: Native crash occured in a non jvm-attached thread"));
    EXPECT_EQ(takeOut(),
              "NativeCrashHandler.makeCrashReport(\"from a worker\", null, " + std::to_string(tid) + ")");
    callStatic("citadel/test/Crashes", "unregister");
}

TEST_F(CrashHandlerRegistration, JavaNullPointersStayTheJvmsOwn) {
    // The JVM handles its own SIGSEGV (a caught NullPointerException) with our handlers installed.
    JNIEnv* e = env();
    jclass c = side()->findClass(e, "citadel/test/Recorder");
    jmethodID id = e->GetStaticMethodID(c, "catchNull", "()Ljava/lang/String;");
    for (int i = 0; i < 3; ++i) {
        auto text = static_cast<jstring>(e->CallStaticObjectMethod(c, id));
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(e->ExceptionCheck());
        // Local references made from a native loop pile up until the native frame ends, so each
        // one is released here.
        e->DeleteLocalRef(text);
    }
    EXPECT_EQ(takeOut(), "");
}
