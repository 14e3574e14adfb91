#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

// One finger, in world coordinates (design units).
class Touch : public Ref {
public:
    Touch() = default;
    void setTouchInfo(int id, float x, float y);  // a new position; the first one is also the start

    int getID() const { return _id; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _prevPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    Vec2 getDelta() const { return _point - _prevPoint; }

private:
    int _id = 0;
    bool _started = false;
    Vec2 _point;
    Vec2 _prevPoint;
    Vec2 _startPoint;
};

}  // namespace engine
