#include "engine/base/TraceDoor.h"

namespace engine {

namespace {
TraceDoor* g_door = nullptr;
}

TraceDoor* traceDoor() {
    return g_door;
}

void setTraceDoor(TraceDoor* door) {
    g_door = door;
}

}  // namespace engine
