// Loading a panel from its layout (12, 501 and 5,000 widgets) and dropping it again, against rapidjson
// reading the same file, parsing it in place as the loader does and dropping the document: what the
// loader adds is building (and destroying) the widgets. The layouts are shaped as the editor writes
// them (every record carries its ~50 option keys) and name images in the layout's folder, images
// found only through the search paths, and frames of the layout's sprite sheet. The cold row is the
// first load in a fresh process, against the first parse in one.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCold.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/GUIReader.h"
#include "engine/ui/Widget.h"

namespace {

void writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Fills a w by h picture with one byte value in all four channels, so 32 by 32 takes 4096 bytes.
// The row stride is given in bytes (w * 4), and the sizes are widened to size_t before they are
// multiplied.
void writePng(const std::string& path, int w, int h) {
    const std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 0x80);
    std::string error;
    engine::writePng(path, w, h, pixels.data(), size_t(w) * 4, error);
}

// Builds one options object as text. `extra` is pasted in just before the closing brace, so it has
// to be empty or begin with a comma and hold complete key/value pairs. Neither argument is
// escaped, so a quote or backslash in `name` would break the JSON.
std::string options(const std::string& name, const std::string& extra) {
    // The generic keys the editor writes for every record, most at their defaults.
    return "{\"classname\":null,\"name\":\"" + name +
           "\",\"x\":10,\"y\":20,\"width\":100,\"height\":40,\"anchorPointX\":0.5,\"anchorPointY\":0.5,"
           "\"scaleX\":1,\"scaleY\":1,\"rotation\":0,\"visible\":true,\"ZOrder\":0,\"tag\":3,\"actiontag\":7,"
           "\"touchAble\":false,\"opacity\":255,\"colorR\":255,\"colorG\":255,\"colorB\":255,\"flipX\":false,"
           "\"flipY\":false,\"ignoreSize\":false,\"customProperty\":\"\",\"callbackName\":\"\","
           "\"callbackType\":\"\",\"frameEvent\":\"\",\"layoutParameter\":null,\"positionType\":0,"
           "\"positionPercentX\":0,\"positionPercentY\":0,\"sizeType\":0,\"sizePercentX\":0,"
           "\"sizePercentY\":0,\"useMergedTexture\":true,\"classType\":null,\"fileNameData\":null,"
           "\"capInsetsX\":0,\"capInsetsY\":0,\"capInsetsWidth\":0,\"capInsetsHeight\":0,"
           "\"scale9Enable\":false,\"scale9Width\":0,\"scale9Height\":0,\"skewX\":0,\"skewY\":0,"
           "\"UILayoutViewModel\":null,\"adaptScreen\":false" +
           extra + "}";
}

// Wraps an options object into a widget record. `children` is the inside of the array: records
// already joined by commas, or the default empty string, which gives `[]`. The record's own name
// stays null; the name sits in the options.
std::string record(const std::string& cls, const std::string& opts, const std::string& children = "") {
    return "{\"classname\":\"" + cls + "\",\"name\":null,\"children\":[" + children +
           "],\"options\":" + opts + "}";
}

// The callers pass type 1 for the button images, which exist only as frames of sheet0.plist, and
// type 0 for images that are files of their own.
std::string image(const std::string& path, int type) {
    return "{\"path\":\"" + path + "\",\"plistFile\":\"\",\"resourceType\":" + std::to_string(type) + "}";
}

// A panel of `groups` rows, each a panel with a button, a label and an image: 1 + 4 * groups widgets,
// and 3 more of them with 12 widgets in all... (1 root + groups * 4 + extra).
std::string layoutText(int widgets) {
    std::string rows;
    // Starts at 1 because the root panel, wrapped around the rows at the end, counts towards
    // `widgets`.
    int made = 1;
    // Adds rows of four until fewer than four widgets are missing, then single labels. For 12:
    // made goes 1, 5, 9 with two rows, then 10, 11, 12 with three tail labels, so five records sit
    // directly under the root. For 501 it is exactly 125 rows and no tail; for 5000, 1249 rows and
    // three tail labels.
    for (int i = 0; made < widgets; ++i) {
        std::string children;
        const std::string n = std::to_string(i);
        children +=
            record("Button", options("btn_" + n, ",\"normalData\":" + image("btn_normal.png", 1) +
                                                     ",\"pressedData\":" + image("btn_pressed.png", 1) +
                                                     ",\"text\":\"Go\",\"fontSize\":20"));
        children += "," + record("Label", options("lbl_" + n, ",\"text\":\"Level " + n +
                                                                  "\",\"fontSize\":18,\"hAlignment\":1"));
        children += "," + record("ImageView",
                                 options("img_" + n, ",\"fileNameData\":" + image("common/icon.png", 0)));
        // The separator goes in front of every record but the first, which leaves no trailing
        // comma for the JSON parser to reject.
        if (!rows.empty()) rows += ",";
        const int inRow = std::min(4, widgets - made);
        // A full row would overshoot the requested count here, so the three children built above
        // are dropped and one label is added instead.
        if (inRow < 4) {
            rows += record("Label", options("lbl_tail_" + n, ",\"text\":\"tail\""));
            made += 1;
            continue;
        }
        rows += record("Panel",
                       options("row_" + n, ",\"backGroundImageData\":" + image("image/row.png", 0) +
                                               ",\"clipAble\":false,\"colorType\":0"),
                       children);
        // The row panel itself plus its button, label and image.
        made += 4;
    }
    return "{\"classname\":null,\"name\":null,\"designWidth\":960,\"designHeight\":640,\"version\":\"1.6.0."
           "0\","
           "\"textures\":[\"sheet0.plist\"],\"texturesPng\":[\"sheet0.png\"],\"animation\":{\"actionlist\":[]"
           "},"
           "\"widgetTree\":" +
           record("Panel", options("root", ",\"backGroundImageData\":" + image("image/bg.png", 0)), rows) +
           "}";
}

struct Assets {
    std::string dir;
    // Prepares the process and writes the files the layouts refer to. File names are appended to
    // `dir` directly, so it has to end with a slash.
    Assets() {
        dir = benchcold::scratchDir("CITADEL_BENCH_LAYOUT_DIR", "citadel-bench-layout");
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(dir);
        engine::setLogToStderr(false);
        // A child process only needs the settings above, which belong to the process; it relies on
        // the files being in the directory already.
        if (benchcold::isChild()) return;
        // Parents come before the folders inside them, because mkdir creates one level at a time.
        // A folder that already exists just makes the call fail, and the result is ignored.
        for (const char* d : {"publish", "publish/ui_bench", "publish/ui_bench/image", "common"})
            ::mkdir((dir + d).c_str(), 0700);
        writePng(dir + "publish/ui_bench/image/bg.png", 32, 32);
        writePng(dir + "publish/ui_bench/image/row.png", 16, 16);
        writePng(dir + "publish/ui_bench/sheet0.png", 128, 64);
        // Lies outside the layout's folder, so `common/icon.png` resolves against the resource
        // root and not beside the layout.
        writePng(dir + "common/icon.png", 8, 8);
        // Two 60 by 30 frames side by side on the 128 by 64 sheet: the second starts at x = 64 and
        // ends at 124. Their keys must match the names the buttons use in layoutText.
        writeFile(dir + "publish/ui_bench/sheet0.plist",
                  "<plist><dict><key>frames</key><dict>"
                  "<key>btn_normal.png</key><dict><key>frame</key><string>{{0,0},{60,30}}</string>"
                  "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                  "<key>sourceSize</key><string>{60,30}</string></dict>"
                  "<key>btn_pressed.png</key><dict><key>frame</key><string>{{64,0},{60,30}}</string>"
                  "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                  "<key>sourceSize</key><string>{60,30}</string></dict></dict><key>metadata</key><dict>"
                  "<key>format</key><integer>2</integer><key>textureFileName</key><string>sheet0.png</string>"
                  "</dict></dict></plist>");
        writeFile(dir + "publish/ui_bench/small.ExportJson", layoutText(12));
        writeFile(dir + "publish/ui_bench/large.ExportJson", layoutText(501));
        writeFile(dir + "publish/ui_bench/huge.ExportJson", layoutText(5000));
    }
};

const Assets& assets() {
    // Built on the first call and kept until exit, so the files are written once however many
    // benchmarks run.
    static Assets a;
    return a;
}

// One load and teardown; the number of widgets under the root, or -1 when the layout did not load.
long loadOnce(const char* file) {
    // The path is relative to the resource root, so assets() must have run before this.
    engine::Widget* root = engine::GUIReader::getInstance()->widgetFromJsonFile(file);
    if (!root) return -1;
    // Read before the pool is cleared, since nothing here retains the root and it may not outlive
    // the clear.
    const long widgets = long(root->getChildrenCount());
    engine::AutoreleasePool::getInstance()->clear();
    engine::ActionManagerEx::getInstance()->releaseActions();
    return widgets;
}

// Opens the file with stdio, so unlike loadOnce it needs the full path.
bool parseOnce(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // Read afresh on each call because the in-place parse overwrites the buffer. It is declared
    // before the document, whose strings point into it, and so is destroyed after it.
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    rapidjson::Document doc;
    // The parser needs a terminating zero, which std::string supplies. The iterative flag keeps
    // nesting depth off the call stack.
    doc.ParseInsitu<rapidjson::kParseIterativeFlag>(text.data());
    benchmark::DoNotOptimize(doc.IsObject());
    return !doc.HasParseError();
}

void load(benchmark::State& state, const char* file) {
    // Called ahead of the loop so that writing the files is not timed.
    assets();
    long widgets = 0;
    for (auto _ : state) {
        widgets = loadOnce(file);
        if (widgets < 0) {
            state.SkipWithError("layout did not load");
            break;
        }
    }
    state.counters["root_children"] = double(widgets);
}

void parse(benchmark::State& state, const char* file) {
    // Going through assets() also creates the files, before timing starts.
    const std::string path = assets().dir + file;
    for (auto _ : state) {
        if (!parseOnce(path)) {
            state.SkipWithError("layout did not parse");
            break;
        }
    }
}

// Relative to the resource root: load() passes them on as they are, parse() puts the directory in
// front.
constexpr const char* kSmall = "publish/ui_bench/small.ExportJson";
constexpr const char* kLarge = "publish/ui_bench/large.ExportJson";
constexpr const char* kHuge = "publish/ui_bench/huge.ExportJson";

void BM_LoadSmall(benchmark::State& s) {
    load(s, kSmall);
}
void BM_ParseSmall(benchmark::State& s) {
    parse(s, kSmall);
}
void BM_LoadLarge(benchmark::State& s) {
    load(s, kLarge);
}
void BM_ParseLarge(benchmark::State& s) {
    parse(s, kLarge);
}
void BM_LoadHuge(benchmark::State& s) {
    load(s, kHuge);
}
void BM_ParseHuge(benchmark::State& s) {
    parse(s, kHuge);
}
BENCHMARK(BM_LoadSmall)->Name("layout_load_12/subject")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseSmall)->Name("layout_load_12/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLarge)->Name("layout_load_501/subject")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseLarge)->Name("layout_load_501/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadHuge)->Name("layout_load_5000/subject")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseHuge)->Name("layout_load_5000/reference")->Unit(benchmark::kMicrosecond);

// The variable exists for its initialiser, which registers the cold rows before main runs. Only
// lambdas are handed over, so no files are written and no engine singleton is touched during
// static initialisation.
int cold = [] {
    const auto prepare = [] { assets(); };
    // loadOnce reports failure as -1, and a root without children would still count as loaded,
    // hence the test against zero.
    benchcold::add(
        "layout_load_501_cold", "subject", [] { return loadOnce(kLarge) >= 0; }, prepare);
    benchcold::add(
        "layout_load_501_cold", "reference", [] { return parseOnce(assets().dir + kLarge); }, prepare);
    return 0;
}();

}  // namespace

BENCHCOLD_MAIN()
