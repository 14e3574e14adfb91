#pragma once

#include <jni.h>

#include <string>

namespace java::jni {

// A Java string made from UTF-8 (invalid bytes become U+FFFD); a local reference, null on failure.
jstring newString(JNIEnv* env, const std::string& utf8);
// The string as UTF-8 (unpaired surrogates become U+FFFD); "" for null.
std::string toUtf8(JNIEnv* env, jstring text);

}  // namespace java::jni
