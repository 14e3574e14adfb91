/*
 * Gets the application's Java side and the native code connected in one of two ways. With a JVM, a
 * table of class, name, signature and function is bound so that Java can call the functions
 * itself. Without one, the facts of this machine are written directly and a handler object is
 * registered by a plain call. Both ways end in the same DeviceInfoManager setters and the same
 * registerHandlerObject.
 */
#include "device/JavaNatives.h"

#include "device/DeviceInfoManager.h"
#include "device/NativeCrashHandler.h"
#include "engine/io/FileUtils.h"
#include "java/desktop/DesktopJavaSide.h"
#include "java/desktop/DeviceFacts.h"

// Defined in DeviceInfoJni.cpp. The parameter list has to be kept equal by hand: with C linkage a
// differing one would still link.
extern "C" JNIEXPORT void JNICALL Java_com_kestrova_vurn_Vellumir_ZuvelPlatForm_setDeviceInfo(JNIEnv* env,
                                                                                              jclass,
                                                                                              jobject info);

namespace {

struct Native {
    const char* cls;
    JNINativeMethod method;
};

// Each signature must agree with both the Java declaration and the function bound to it: "()Z"
// takes nothing and returns a boolean, hence the jboolean result.
const Native kNatives[] = {
    {"com/kestrova/vurn/Vellumir/ZuvelPlatForm",
     {const_cast<char*>("setDeviceInfo"), const_cast<char*>("(Ljava/lang/Object;)V"),
      reinterpret_cast<void*>(Java_com_kestrova_vurn_Vellumir_ZuvelPlatForm_setDeviceInfo)}},
    {NativeCrashHandler::kHandlerClass,
     {const_cast<char*>("nRegisterForNativeCrash"), const_cast<char*>("()Z"),
      reinterpret_cast<void*>(Java_com_kestrova_vurn_Vellumir_NativeCrashHandler_nRegisterForNativeCrash)}},
    {NativeCrashHandler::kHandlerClass,
     {const_cast<char*>("nUnregisterForNativeCrash"), const_cast<char*>("()V"),
      reinterpret_cast<void*>(Java_com_kestrova_vurn_Vellumir_NativeCrashHandler_nUnregisterForNativeCrash)}},
};

}  // namespace

void registerJavaNatives(JNIEnv* env) {
    for (const Native& native : kNatives) {
        jclass cls = env->FindClass(native.cls);
        if (!cls) {
            // A failed FindClass leaves an exception pending, and the next pass may not look up a
            // class until it is cleared.
            env->ExceptionClear();
            continue;
        }
        // One at a time: a class that does not declare one of them keeps the others.
        env->RegisterNatives(cls, &native.method, 1);
        if (env->ExceptionCheck()) env->ExceptionClear();
        // Two entries name the same class, so each pass holds a local reference of its own to
        // drop.
        env->DeleteLocalRef(cls);
    }
}

void playDesktopJavaStartup(int32_t frameWidth, int32_t frameHeight, const std::string& appVersion) {
    java::DeviceFacts facts = java::gatherDeviceFacts(engine::FileUtils::getInstance()->getWritablePath(),
                                                      frameWidth, frameHeight, appVersion);
    DeviceInfoManager* device = DeviceInfoManager::getInstance();
    device->setGameVersion(facts.gameVersion);
    device->setOsVersion(facts.osVersion);
    device->setDeviceName(facts.deviceName);
    device->setTelecomOper(facts.telecomOper);
    device->setNetworkVersion(facts.networkVersion);
    device->setCpuInfo(facts.cpuInfo);
    device->setOpenGlVersion(facts.openGlVersion);
    device->setOpenGlRender(facts.openGlRender);
    device->setDeviceId(facts.deviceId);
    device->setChannel(facts.channel);
    device->setScreenWidth(facts.screenWidth);
    device->setScreenHeight(facts.screenHeight);
    device->setMemoryInfo(facts.memoryInfo);
    device->setDensity(facts.density);
    // Takes effect only after nativeCrashHandler_onLoad has run with a null VM, which marks the
    // class and method as found; before that the registration returns false, and the result is not
    // looked at here.
    NativeCrashHandler::registerHandlerObject(
        java::DesktopJavaSide::getInstance()->makeObject(NativeCrashHandler::kHandlerClass));
}
