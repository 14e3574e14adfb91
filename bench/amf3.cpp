// Encode and decode of a message shaped like a game-server reply: a bundle of objects with
// integers, doubles, strings and an array.
#include <benchmark/benchmark.h>

#include "amf3/Decoder.h"
#include "amf3/Encoder.h"

namespace {

amf3::ValuePtr typicalMessage() {
    auto root = amf3::Value::dynamicObject();
    auto& members = root->asObject()->dynamicMembers;
    members["cmd"] = amf3::Value::integer(11000);
    amf3::Array maps;
    for (int i = 0; i < 20; ++i) {
        auto item = amf3::Value::dynamicObject();
        auto& m = item->asObject()->dynamicMembers;
        m["cmd"] = amf3::Value::integer(30001 + i);
        m["userId"] = amf3::Value::number(1234567.0 + i);
        m["name"] = amf3::Value::string("building-" + std::to_string(i));
        amf3::Array levels;
        for (int k = 0; k < 10; ++k) levels.dense.push_back(amf3::Value::integer(k * 37));
        m["levels"] = amf3::Value::array(std::move(levels));
        maps.dense.push_back(item);
    }
    members["maps"] = amf3::Value::array(std::move(maps));
    return root;
}

void BM_Amf3Encode(benchmark::State& state) {
    auto message = typicalMessage();
    amf3::Bytes out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(amf3::encode(*message, out));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_Amf3Encode)->Name("amf3_game_reply/reference");

void BM_Amf3Decode(benchmark::State& state) {
    amf3::Bytes bytes = amf3::encode(*typicalMessage());
    for (auto _ : state) benchmark::DoNotOptimize(amf3::decode(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Amf3Decode)->Name("amf3_game_reply/subject");

}  // namespace
