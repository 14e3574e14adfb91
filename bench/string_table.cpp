// Loading a string table of 10,000 entries (about 944 KB) against tinyxml2 reading the same file and
// walking its entries (both drop their parsed document at the end): what the table adds is making
// and indexing the records. Destroying the table is not timed.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "data/LocaleStringManager.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace {

// The constructor builds the fixture on disk and points the resource root at its folder. The table
// can then load by the relative name data/String.xml while tinyxml2 opens the same file by its
// full path.
struct Table {
    std::string dir;
    std::string path;
    Table() {
        // mkdtemp replaces the six X's in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/citadel-bench-strings-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<strings>\n";
        for (int i = 0; i < 10000; ++i) {
            char line[160];
            // Entry 100 gets the key ui_city_building_00100 and the number 3 (100 % 97). The
            // doubled backslash puts a backslash and an n into the value, not a line break.
            std::snprintf(line, sizeof line,
                          "  <string key=\"ui_city_building_%05d\" value=\"The barracks train %d soldiers "
                          "an hour;\\nupgrade it to train more.\"/>\n",
                          i, i % 97);
            xml += line;
        }
        xml += "</strings>\n";
        ::mkdir((dir + "data").c_str(), 0700);
        path = dir + "data/String.xml";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(xml.data(), 1, xml.size(), f);
        std::fclose(f);
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(dir);
        engine::setLogToStderr(false);
    }
};

// Built on the first call and shared by both benchmarks, whichever of them runs first.
const Table& table() {
    static Table t;
    return t;
}

void BM_StringTable(benchmark::State& state) {
    // Called ahead of the loop so that writing the file is not timed and the resource root is set
    // before load() needs it.
    table();
    for (auto _ : state) {
        auto* strings = LocaleStringManager::getInstance();
        benchmark::DoNotOptimize(strings->load("data/String.xml"));
        state.PauseTiming();
        // Dropped every round so that the next load does not start on a table that is already
        // filled.
        LocaleStringManager::destroyInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StringTable)->Name("string_table_10000/subject")->Unit(benchmark::kMillisecond);

void BM_TinyXmlWalk(benchmark::State& state) {
    const std::string& path = table().path;
    for (auto _ : state) {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        doc.LoadFile(path.c_str());
        size_t n = 0;
        // The first FirstChildElement() is <strings>, the second its first <string>.
        for (auto* e = doc.FirstChildElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const char* key = e->Attribute("key");
            const char* value = e->Attribute("value");
            // Adds 2 for each entry with both attributes, so 20,000 here; handing the sum on keeps
            // the lookups from being optimised away.
            n += (key != nullptr) + (value != nullptr);
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_TinyXmlWalk)->Name("string_table_10000/reference")->Unit(benchmark::kMillisecond);

}  // namespace
