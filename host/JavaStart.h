#pragma once

#include <string>

#include "Options.h"

// Brings the application's Java side up before the launch handler: with --java-classpath a JVM in
// the process (native methods made known, the crash handler's load step, then the activity's
// onNativeLoaded), else the desktop Java side (crash handler, device facts, its crash-handler object).
// False, with a one-line reason, when the JVM does not start. A replay starts no JVM: the desktop Java
// side logs the calls and the trace answers them (--java-classpath is then ignored with one line).
bool startJavaSide(const HostOptions& options, std::string& error);

// Once the trace door is in (--record or --replay): the answers of the Java side's calls go into the
// trace, or come from it.
void traceJavaSide();
