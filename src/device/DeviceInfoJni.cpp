#include <jni.h>

#include <string>

#include "device/DeviceInfoManager.h"
#include "engine/base/Log.h"
#include "java/jni/JniStrings.h"

namespace {

// A field the object's class lacks reads as empty (and the lookup's exception is dropped), so a
// report always replaces every value.
jfieldID field(JNIEnv* env, jclass cls, const char* name, const char* type) {
    jfieldID id = env->GetFieldID(cls, name, type);
    if (env->ExceptionCheck()) env->ExceptionClear();
    // Named, so that a misspelt field of the Java side shows ("mDeviceNam" has no final e).
    if (!id)
        engine::androidLog("DeviceInfoManager", "the device object has no field %s of type %s", name, type);
    return id;
}

std::string stringField(JNIEnv* env, jobject info, jclass cls, const char* name) {
    jfieldID id = field(env, cls, name, "Ljava/lang/String;");
    if (!id) return "";
    auto text = static_cast<jstring>(env->GetObjectField(info, id));
    std::string out = java::jni::toUtf8(env, text);
    if (text) env->DeleteLocalRef(text);
    return out;
}

jint intField(JNIEnv* env, jobject info, jclass cls, const char* name) {
    jfieldID id = field(env, cls, name, "I");
    return id ? env->GetIntField(info, id) : 0;
}

jfloat floatField(JNIEnv* env, jobject info, jclass cls, const char* name) {
    jfieldID id = field(env, cls, name, "F");
    return id ? env->GetFloatField(info, id) : 0.f;
}

}  // namespace

// Device facts from the application's Java side, read by field name ("mDeviceNam" is the Java
// side's spelling).
extern "C" JNIEXPORT void JNICALL Java_com_kestrova_vurn_Vellumir_ZuvelPlatForm_setDeviceInfo(JNIEnv* env,
                                                                                              jclass,
                                                                                              jobject info) {
    jclass cls = info ? env->GetObjectClass(info) : nullptr;
    if (cls == nullptr) {
        if (env->ExceptionCheck()) env->ExceptionClear();
        engine::androidLog("DeviceInfoManager", "%s", "GetObjectClass failed");
        return;
    }
    DeviceInfoManager* device = DeviceInfoManager::getInstance();
    device->setGameVersion(stringField(env, info, cls, "mGameVersion"));
    device->setOsVersion(stringField(env, info, cls, "mOsVersion"));
    device->setDeviceName(stringField(env, info, cls, "mDeviceNam"));
    device->setTelecomOper(stringField(env, info, cls, "mTelecomOper"));
    device->setNetworkVersion(stringField(env, info, cls, "mNetworkVersion"));
    device->setCpuInfo(stringField(env, info, cls, "mCpuInfo"));
    device->setOpenGlVersion(stringField(env, info, cls, "mOpenGlVersion"));
    device->setOpenGlRender(stringField(env, info, cls, "mOpenGlRender"));
    device->setDeviceId(stringField(env, info, cls, "mDeviceId"));
    device->setChannel(stringField(env, info, cls, "mChannel"));
    device->setScreenWidth(intField(env, info, cls, "mScreenWidth"));
    device->setScreenHeight(intField(env, info, cls, "mScreenHeight"));
    device->setMemoryInfo(intField(env, info, cls, "mMemoryInfo"));
    device->setDensity(floatField(env, info, cls, "mDensity"));
    env->DeleteLocalRef(cls);
}
