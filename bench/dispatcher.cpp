// A custom event through the engine's dispatcher against calling its listener's callback directly,
// with one listener alone and with 1,000 listeners of other events (custom, touch and keyboard)
// registered as well: the dispatch must not grow with them.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Director.h"
#include "engine/base/EventDispatcher.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Scene.h"

namespace {

using engine::EventCustom;

const std::string kName = "bench.tick";

std::function<void(EventCustom*)> counter(long* hits) {
    return [hits](EventCustom* e) {
        ++*hits;
        benchmark::DoNotOptimize(e);
    };
}

// Listeners of other events: custom ones by other names, and touch and keyboard listeners on the
// nodes of a running scene.
void addOthers(engine::EventDispatcher* ed, engine::Scene* scene, int count) {
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
            case 0:
            case 1:
                ed->addCustomEventListener("other." + std::to_string(i), [](EventCustom*) {});
                break;
            case 2: {
                engine::Node* n = engine::Node::create();
                scene->addChild(n);
                auto* l = engine::EventListenerTouchOneByOne::create();
                l->onTouchBegan = [](engine::Touch*, engine::Event*) { return false; };
                ed->addEventListenerWithSceneGraphPriority(l, n);
                break;
            }
            default: {
                auto* l = engine::EventListenerKeyboard::create();
                l->onKeyPressed = [](engine::EventKeyboard::KeyCode, engine::Event*) {};
                ed->addEventListenerWithFixedPriority(l, 1 + i);
                break;
            }
        }
    }
}

void dispatchTo(benchmark::State& state, int others) {
    auto* director = engine::Director::getInstance();
    director->reset();
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->mainLoop(0.f);
    auto* ed = director->getEventDispatcher();
    long hits = 0;
    addOthers(ed, scene, others);
    ed->addCustomEventListener(kName, counter(&hits));
    engine::AutoreleasePool::getInstance()->clear();
    for (auto _ : state) ed->dispatchCustomEvent(kName, &hits);
    if (hits != static_cast<long>(state.iterations())) state.SkipWithError("the listener missed events");
    director->reset();
}

void callDirectly(benchmark::State& state) {
    long hits = 0;
    std::function<void(EventCustom*)> callback = counter(&hits);
    EventCustom event(kName);
    for (auto _ : state) {
        benchmark::DoNotOptimize(callback);
        callback(&event);
    }
}

void BM_OneListener(benchmark::State& state) {
    dispatchTo(state, 0);
}
BENCHMARK(BM_OneListener)->Name("custom_event_1_listener/subject");
BENCHMARK(callDirectly)->Name("custom_event_1_listener/reference");

void BM_AmongOthers(benchmark::State& state) {
    dispatchTo(state, 1000);
}
BENCHMARK(BM_AmongOthers)->Name("custom_event_1000_others/subject");
BENCHMARK(callDirectly)->Name("custom_event_1000_others/reference");

}  // namespace
