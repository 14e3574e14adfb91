#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

// The one pool of the main thread, drained by the Director at the end of every frame.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();
    void addObject(Ref* obj);
    // Releases every object added so far; objects autoreleased while clearing wait for the next clear.
    void clear();
    bool contains(const Ref* obj) const;
    size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
};

}  // namespace engine
