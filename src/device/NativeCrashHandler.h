#pragma once

#include <jni.h>
#include <signal.h>

#include "java/JavaSide.h"

// The native crash handler: signal handlers for the fatal signals, installed once at load, that hand
// a report (the reason, the native stack from the signal context, the crashing thread's id) to the
// Java crash-handler object the application registered, and then let the process end by the signal.
//
// A report is built and delivered by a reporter thread made at load (attached to the VM when there is
// one), never on the crashing thread's signal stack: the handler copies the signal context, wakes the
// reporter and waits for it, a bounded time, before it ends the process.
extern "C" {

// Installation with the VM of the process (null: no JVM; the desktop Java side takes the reports).
void nativeCrashHandler_onLoad(JavaVM* vm);

// A report of `message` without a stack trace.
void makeNativeCrashReport(const char* message);
// One report of `message`, with the stack of `context` when `info` is given, from the calling thread.
void _makeNativeCrashReport(const char* message, siginfo_t* info, void* context);
// The handler of every handled signal.
void nativeCrashHandler_sigaction(int signal, siginfo_t* info, void* context);

JNIEXPORT jboolean JNICALL
Java_com_kestrova_vurn_Vellumir_NativeCrashHandler_nRegisterForNativeCrash(JNIEnv* env, jobject self);
JNIEXPORT void JNICALL
Java_com_kestrova_vurn_Vellumir_NativeCrashHandler_nUnregisterForNativeCrash(JNIEnv* env, jobject self);
}

namespace NativeCrashHandler {

inline constexpr const char* kHandlerClass = "com/kestrova/vurn/Vellumir/NativeCrashHandler";
inline constexpr const char* kReportMethod = "makeCrashReport";
inline constexpr const char* kReportSignature = "(Ljava/lang/String;[Ljava/lang/StackTraceElement;I)V";

// What nRegisterForNativeCrash and nUnregisterForNativeCrash do, for a Java side without a JVM.
bool registerHandlerObject(java::ObjectRef object);
void unregisterHandlerObject();

}  // namespace NativeCrashHandler
