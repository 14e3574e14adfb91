/*
 * Collects objects whose release is postponed and releases them together in clear(). An object
 * added twice is released twice.
 */
#include "engine/base/AutoreleasePool.h"

#include <algorithm>

#include "engine/base/Ref.h"

namespace engine {

AutoreleasePool* AutoreleasePool::getInstance() {
    static AutoreleasePool* pool = new AutoreleasePool;  // never freed: objects may autorelease at exit
    return pool;
}

void AutoreleasePool::addObject(Ref* obj) {
    _objects.push_back(obj);
}

void AutoreleasePool::clear() {
    std::vector<Ref*> objects;
    // Emptied before the releases, because a destructor may autorelease more objects and growing
    // the vector during the loop would invalidate its iterators.
    objects.swap(_objects);
    for (Ref* obj : objects) obj->release();
}

bool AutoreleasePool::contains(const Ref* obj) const {
    return std::find(_objects.begin(), _objects.end(), obj) != _objects.end();
}

}  // namespace engine
