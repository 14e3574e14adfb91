/*
 * Moves the current point into the previous one before storing the new, so a first call gives a
 * zero delta.
 */
#include "engine/base/Touch.h"

namespace engine {

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _started ? _point : Vec2(x, y);
    _point = Vec2(x, y);
    if (!_started) {
        _startPoint = _point;
        _started = true;
    }
}

}  // namespace engine
