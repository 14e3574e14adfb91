#pragma once

#include "engine/base/Ref.h"

// Start-up's handle on crash reporting. The signal handlers themselves are installed when the library
// is loaded; this object only takes part in the launch sequence and logs crash texts handed to it.
class CrashReport : public engine::Ref {
public:
    static CrashReport* getInstance();

    bool init();
    void onCrash(const char* info);

private:
    CrashReport() = default;
};
