// The dispatcher's look-up of a custom event's listeners by name: the engine's FlatStringMap against
// std::unordered_map<std::string, ...> holding the same names (1, 8 and 500 of them), looking up names
// that are there (a dispatch) and names that are not (an event nobody listens to). libstdc++ scans a
// map of up to 20 strings without hashing, so the small rows and the large one differ in kind.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/FlatStringMap.h"

namespace {

struct Listeners {
    std::vector<void*> listeners;
};

// Names of mixed lengths, like the engine's own "event_renderer_recreated".
std::vector<std::string> names(int count) {
    std::vector<std::string> out{"bench.tick"};
    for (int i = 1; i < count; ++i)
        out.push_back(i % 3 == 0   ? "other." + std::to_string(i)
                      : i % 3 == 1 ? "event_renderer_recreated_" + std::to_string(i)
                                   : "ui.tab." + std::to_string(i) + ".changed");
    return out;
}

// The names looked up in turn: those that are there, or the same with one letter changed.
std::vector<std::string> queries(int count, bool present) {
    std::vector<std::string> out = names(count);
    if (!present)
        for (std::string& n : out) n[0] = 'X';
    return out;
}

const Listeners* lookUpIn(const engine::FlatStringMap<Listeners>& map, const std::string& name) {
    return map.find(name);
}

const Listeners* lookUpIn(const std::unordered_map<std::string, Listeners>& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

template <typename Map>
void lookUp(benchmark::State& state, Map& map, bool present) {
    const std::vector<std::string> asked = queries(int(state.range(0)), present);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto* hit = lookUpIn(map, asked[i]);
        benchmark::DoNotOptimize(hit);
        found += hit != nullptr;
        if (++i == asked.size()) i = 0;
    }
    if (found != (present ? size_t(state.iterations()) : 0)) state.SkipWithError("wrong look-up");
}

void flat(benchmark::State& state, bool present) {
    engine::FlatStringMap<Listeners> map;
    for (const std::string& n : names(int(state.range(0)))) map.findOrAdd(n);
    lookUp(state, map, present);
}

void standard(benchmark::State& state, bool present) {
    std::unordered_map<std::string, Listeners> map;
    for (const std::string& n : names(int(state.range(0)))) map[n];
    lookUp(state, map, present);
}

void BM_FlatHit(benchmark::State& state) {
    flat(state, true);
}
void BM_StandardHit(benchmark::State& state) {
    standard(state, true);
}
void BM_FlatMiss(benchmark::State& state) {
    flat(state, false);
}
void BM_StandardMiss(benchmark::State& state) {
    standard(state, false);
}
BENCHMARK(BM_FlatHit)->Name("event_name_found/subject")->Arg(1)->Arg(8)->Arg(500);
BENCHMARK(BM_StandardHit)->Name("event_name_found/reference")->Arg(1)->Arg(8)->Arg(500);
BENCHMARK(BM_FlatMiss)->Name("event_name_missing/subject")->Arg(1)->Arg(8)->Arg(500);
BENCHMARK(BM_StandardMiss)->Name("event_name_missing/reference")->Arg(1)->Arg(8)->Arg(500);

}  // namespace
