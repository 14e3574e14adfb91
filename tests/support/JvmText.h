// What a stand-in Java class collected: its static "take()Ljava/lang/String;" as UTF-8, emptied by the call.
#pragma once

#include <jni.h>

#include <string>

#include "java/jni/JniStrings.h"

namespace testsupport {

inline std::string takeCollectedText(JNIEnv* env, jclass cls) {
    jmethodID id = env->GetStaticMethodID(cls, "take", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(cls, id));
    std::string out = java::jni::toUtf8(env, text);
    env->DeleteLocalRef(text);
    return out;
}

}  // namespace testsupport
