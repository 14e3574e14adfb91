// Wrapping a long text at a panel's width against measuring it once: wrapping walks the glyph
// advances once, so it costs about one measure of the whole text (plus the lines it makes).
#include <benchmark/benchmark.h>

#include <string>

#include "BenchText.h"
#include "engine/nodes/TextMetrics.h"

namespace {

using benchtext::prose;

void BM_Wrap(benchmark::State& state) {
    const std::string text = prose(40000);
    for (auto _ : state) benchmark::DoNotOptimize(engine::TextMetrics::wrapLines(text, "", 20, 300));
}
BENCHMARK(BM_Wrap)->Name("text_wrap_40k/subject")->Unit(benchmark::kMillisecond);

void BM_MeasureOnce(benchmark::State& state) {
    const std::string text = prose(40000);
    for (auto _ : state) benchmark::DoNotOptimize(engine::TextMetrics::lineWidth(text, "", 20));
}
BENCHMARK(BM_MeasureOnce)->Name("text_wrap_40k/reference")->Unit(benchmark::kMillisecond);

// The worst case: every character on a line of its own.
void BM_WrapNarrow(benchmark::State& state) {
    const std::string text = prose(200000);
    for (auto _ : state) benchmark::DoNotOptimize(engine::TextMetrics::wrapLines(text, "", 20, 1));
}
BENCHMARK(BM_WrapNarrow)->Name("text_wrap_200k_width_1/subject")->Unit(benchmark::kMillisecond);

void BM_MeasureNarrowOnce(benchmark::State& state) {
    const std::string text = prose(200000);
    for (auto _ : state) benchmark::DoNotOptimize(engine::TextMetrics::lineWidth(text, "", 20));
}
BENCHMARK(BM_MeasureNarrowOnce)->Name("text_wrap_200k_width_1/reference")->Unit(benchmark::kMillisecond);

}  // namespace
