#pragma once

#include <utility>

namespace engine {

// Intrusive, non-atomic reference count. Objects made by create() are autoreleased: the pool drops
// that reference at the end of the frame unless someone retained the object.
class Ref {
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned getReferenceCount() const { return _referenceCount; }
    virtual ~Ref();

    unsigned int _ID;  // unique per object, for tracing
    int _luaID = 0;    // non-zero while a script object stands for this one

protected:
    Ref();
    // A copy is a new object: its own count of 1, its own id and no script object.
    Ref(const Ref&);
    Ref& operator=(const Ref&) { return *this; }

private:
    unsigned _referenceCount = 1;
};

// Autoreleases a freshly made object (count 1) and returns it typed: `return autoreleased(new Node)`.
template <typename T>
T* autoreleased(T* obj) {
    if (obj) obj->autorelease();
    return obj;
}

// The body of the engine's create(): runs the new object's init(args...) and hands it back autoreleased,
// or deletes it and returns nullptr when init fails. `return initialized(new Layout)`.
template <typename T, typename... A>
T* initialized(T* obj, A&&... args) {
    if (!obj->init(std::forward<A>(args)...)) {
        delete obj;
        return nullptr;
    }
    return autoreleased(obj);
}

// The same with an init of another name: `initialized(new Sprite, &Sprite::initWithFile, filename)`.
template <typename T, typename Base, typename... P, typename... A>
T* initialized(T* obj, bool (Base::*init)(P...), A&&... args) {
    if (!(obj->*init)(std::forward<A>(args)...)) {
        delete obj;
        return nullptr;
    }
    return autoreleased(obj);
}

// Holds one reference for its lifetime (RAII for tests and owners).
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : _p(p) {
        if (_p) _p->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o._p) {}
    RefPtr(RefPtr&& o) noexcept : _p(std::exchange(o._p, nullptr)) {}
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(_p, o._p);
        return *this;
    }
    ~RefPtr() {
        if (_p) _p->release();
    }
    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }
    void reset() { RefPtr().swap(*this); }
    void swap(RefPtr& o) noexcept { std::swap(_p, o._p); }

private:
    T* _p = nullptr;
};

}  // namespace engine
