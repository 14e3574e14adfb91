// Loading a string table of 10,000 entries (about 944 KB) against tinyxml2 reading the same file and
// walking its entries, both timed up to the end of the table or document: what the table adds is
// making, indexing and freeing the records. The cold row is the first load in a fresh process (the
// record pool empty), against tinyxml2's first load and walk in one.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BenchCold.h"
#include "data/LocaleStringManager.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace {

struct Table {
    std::string dir;
    std::string path;
    Table() {
        dir = benchcold::scratchDir("CITADEL_BENCH_STRINGS_DIR", "citadel-bench-strings");
        path = dir + "data/String.xml";
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(dir);
        engine::setLogToStderr(false);
        if (benchcold::isChild()) return;
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<strings>\n";
        for (int i = 0; i < 10000; ++i) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "  <string key=\"ui_city_building_%05d\" value=\"The barracks train %d soldiers "
                          "an hour;\\nupgrade it to train more.\"/>\n",
                          i, i % 97);
            xml += line;
        }
        xml += "</strings>\n";
        ::mkdir((dir + "data").c_str(), 0700);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(xml.data(), 1, xml.size(), f);
        std::fclose(f);
    }
};

// Built on the first call and shared by both benchmarks, whichever of them runs first.
const Table& table() {
    static Table t;
    return t;
}

bool loadOnce() {
    const bool loaded = LocaleStringManager::getInstance()->load("data/String.xml");
    LocaleStringManager::destroyInstance();
    return loaded;
}

bool walkOnce(const std::string& path) {
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) return false;
    size_t n = 0;
    for (auto* e = doc.FirstChildElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* key = e->Attribute("key");
        const char* value = e->Attribute("value");
        n += (key != nullptr) + (value != nullptr);
    }
    benchmark::DoNotOptimize(n);
    return n > 0;
}

void BM_StringTable(benchmark::State& state) {
    table();
    for (auto _ : state) {
        if (!loadOnce()) {
            state.SkipWithError("string table did not load");
            break;
        }
    }
}
BENCHMARK(BM_StringTable)->Name("string_table_10000/subject")->Unit(benchmark::kMillisecond);

void BM_TinyXmlWalk(benchmark::State& state) {
    const std::string& path = table().path;
    for (auto _ : state) {
        if (!walkOnce(path)) {
            state.SkipWithError("string table did not parse");
            break;
        }
    }
}
BENCHMARK(BM_TinyXmlWalk)->Name("string_table_10000/reference")->Unit(benchmark::kMillisecond);

int cold = [] {
    const auto prepare = [] { table(); };
    benchcold::add("string_table_10000_cold", "subject", loadOnce, prepare);
    benchcold::add(
        "string_table_10000_cold", "reference", [] { return walkOnce(table().path); }, prepare);
    return 0;
}();

}  // namespace

BENCHCOLD_MAIN()
