// A headless frame (the director's mainLoop: scheduler, actions, the scene's visit, the autorelease
// pool; nothing drawn) of a steady scene of 1,000 and 10,000 nodes, every tenth of them turning
// through a repeated sequence of actions and every hundredth with a scheduled callback, against the
// scene's visit alone. This program counts every operator new: `allocs_per_frame` is how many the
// timed frames made, which should be none once the scene is steady.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/actions/ActionInterval.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Director.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"

namespace {

std::atomic<uint64_t> s_allocations{0};

void* counted(std::size_t size) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* countedAligned(std::size_t size, std::align_val_t align) {
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) { return countedAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return countedAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr float kDt = 1.f / 60;

// One scene at a time on the director: the row's size, entered and run until steady.
engine::Scene* steadyScene(int nodes) {
    static int shown = -1;
    static engine::Scene* scene = nullptr;
    auto* director = engine::Director::getInstance();
    if (shown == nodes) return scene;
    engine::Scene* next = engine::Scene::create();
    for (int i = 0; i < nodes; ++i) {
        engine::Node* node = engine::Node::create();
        node->setPosition(engine::Vec2(float(i % 100) * 9.f, float(i / 100) * 7.f));
        next->addChild(node, i % 7);
        if (i % 10 == 0)
            node->runAction(engine::RepeatForever::create(engine::Sequence::create(
                {engine::MoveBy::create(0.5f, engine::Vec2(20, 0)), engine::ScaleTo::create(0.25f, 1.5f),
                 engine::MoveBy::create(0.5f, engine::Vec2(-20, 0)), engine::ScaleTo::create(0.25f, 1.f)})));
        if (i % 100 == 0) node->schedule([node](float) { node->setRotation(node->getRotation() + 1.f); }, "turn");
    }
    if (scene)
        director->replaceScene(next);
    else
        director->runWithScene(next);
    scene = next;
    shown = nodes;
    // Two full turns of the sequences: every action and list has reached its size.
    for (int i = 0; i < 180; ++i) director->mainLoop(kDt);
    return scene;
}

void BM_Frame(benchmark::State& state) {
    steadyScene(int(state.range(0)));
    auto* director = engine::Director::getInstance();
    const uint64_t before = s_allocations.load();
    for (auto _ : state) director->mainLoop(kDt);
    state.counters["allocs_per_frame"] = double(s_allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_Frame)->Name("headless_frame/subject")->Arg(1000)->Arg(10000);

void BM_Visit(benchmark::State& state) {
    engine::Scene* scene = steadyScene(int(state.range(0)));
    const uint64_t before = s_allocations.load();
    for (auto _ : state) scene->visit();
    state.counters["allocs_per_frame"] = double(s_allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_Visit)->Name("headless_frame/reference")->Arg(1000)->Arg(10000);

}  // namespace
