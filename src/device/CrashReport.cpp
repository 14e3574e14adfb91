/*
 * Creates one instance on first use, never frees it, and logs a null crash text as empty.
 */
#include "device/CrashReport.h"

#include "engine/base/Log.h"

CrashReport* CrashReport::getInstance() {
    static CrashReport* s_instance = new CrashReport();
    return s_instance;
}

bool CrashReport::init() {
    return true;
}

void CrashReport::onCrash(const char* info) {
    engine::log("crash info: %s", info ? info : "");
}
