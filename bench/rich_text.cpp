// The rich-text mark-up and widget: parsing a styled notice against tinyxml2 parsing the same
// document (the walk and the elements on top of the XML parse), and laying out a long run at a
// panel's width against wrapping the same text with the text metrics alone (the labels and pieces on
// top of the line breaking).
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <string>

#include "BenchText.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/nodes/TextMetrics.h"
#include "ui/CustomRichText.h"
#include "ui/RichTextHelper.h"

namespace {

std::string notice() {
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "<font color='#FFD700' size='22'>Reward " + std::to_string(i) +
                "</font> for the <font color='#FF6040'>siege</font> of the keep<br/>";
    return text;
}

using benchtext::prose;

void BM_Parse(benchmark::State& state) {
    const std::string text = notice();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RichTextHelper::parseHtml(text, "", engine::Color3B::WHITE, 20));
        engine::AutoreleasePool::getInstance()->clear();
    }
}
BENCHMARK(BM_Parse)->Name("rich_text_parse_notice/subject")->Unit(benchmark::kMicrosecond);

void BM_ParseXml(benchmark::State& state) {
    const std::string doc = buildMarkupDocument(notice(), "font");
    for (auto _ : state) {
        tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(xml.Parse(doc.c_str(), doc.size()));
    }
}
BENCHMARK(BM_ParseXml)->Name("rich_text_parse_notice/reference")->Unit(benchmark::kMicrosecond);

void BM_Layout(benchmark::State& state) {
    const std::string text = prose(40000);
    for (auto _ : state) {
        CustomRichText* w = CustomRichText::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize({300, 0});
        w->setString(text);
        benchmark::DoNotOptimize(w->getLineCount());
        engine::AutoreleasePool::getInstance()->clear();
    }
}
BENCHMARK(BM_Layout)->Name("rich_text_layout_40k/subject")->Unit(benchmark::kMillisecond);

void BM_Wrap(benchmark::State& state) {
    const std::string text = prose(40000);
    for (auto _ : state) benchmark::DoNotOptimize(engine::TextMetrics::wrapLines(text, "", 16, 300));
}
BENCHMARK(BM_Wrap)->Name("rich_text_layout_40k/reference")->Unit(benchmark::kMillisecond);

}  // namespace
