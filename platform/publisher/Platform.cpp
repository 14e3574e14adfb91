/*
 * Holds one unowned bridge pointer for the process; while it is null, a request fills in the
 * desktop platform.
 */
#include "publisher/Platform.h"

#include "publisher/desktop/DesktopPlatform.h"

namespace publisher {

namespace {
Platform* s_platform = nullptr;
}

Platform* Platform::getInstance() {
    if (!s_platform) s_platform = DesktopPlatform::getInstance();
    return s_platform;
}

void Platform::setInstance(Platform* platform) { s_platform = platform; }

}  // namespace publisher
