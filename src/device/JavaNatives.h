#pragma once

#include <jni.h>

#include "java/JavaSide.h"

// The library's native methods, made known to a JVM that cannot find them by their exported names
// (they live in the executable, not in a loaded library). Classes or methods the class path lacks
// are skipped.
void registerJavaNatives(JNIEnv* env);

// Plays the application's Java side at start-up without a JVM: the device facts of this machine go to
// DeviceInfoManager and a stand-in crash-handler object is registered.
void playDesktopJavaStartup(int32_t frameWidth, int32_t frameHeight, const std::string& appVersion);
