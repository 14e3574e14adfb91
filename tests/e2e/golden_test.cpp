// Golden images: the fixture game under tests/fixtures/render/game drawn by the real `citadel` through
// each backend (software, and OpenGL ES on Mesa's llvmpipe) and compared with the PNGs in
// tests/fixtures/render/golden within a small tolerance. A failing case writes NAME.BACKEND.actual.png
// and NAME.BACKEND.diff.png to the build's test-output/golden folder; `make goldens` writes the goldens
// afresh from the software backend (then look at them before committing).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "engine/render/Image.h"

namespace {

using namespace e2e;

const std::string kGame = CITADEL_FIXTURES "/render/game";
const std::string kGoldens = CITADEL_FIXTURES "/render/golden";
const std::string kOutput = CITADEL_TEST_OUTPUT "/golden";
// A channel may differ this much (rounding, FreeType's anti-aliasing) and the pixel still matches;
// this share of the pixels may differ more. Both backends are held to it: GL (premultiplied textures,
// each sprite sampled within its own frame as the software backend does) lands within 1 of the software
// frame on all but a few pixels.
constexpr int kChannelTolerance = 24;
constexpr double kMismatchShare = 0.001;

bool loadPng(const fs::path& path, engine::Image& out) {
    const std::string bytes = readFile(path);
    std::string error;
    return !bytes.empty() &&
           engine::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

bool savePng(const fs::path& path, const engine::Image& image) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string error;
    return engine::writePng(path.string(), image.width, image.height, image.rgba.data(),
                            size_t(image.width) * 4, error);
}

// Pixels that differ beyond the tolerance, and an image of them: matching pixels as a dim grey copy of
// the golden, differing ones in red as strong as the difference.
size_t compare(const engine::Image& golden, const engine::Image& actual, engine::Image& diff) {
    diff = golden;
    size_t off = 0;
    for (size_t i = 0; i < golden.rgba.size(); i += 4) {
        int worst = 0;
        for (size_t k = 0; k < 4; ++k)
            worst = std::max(worst, std::abs(int(golden.rgba[i + k]) - int(actual.rgba[i + k])));
        uint8_t* d = &diff.rgba[i];
        if (worst > kChannelTolerance) {
            ++off;
            d[0] = uint8_t(std::min(255, 128 + worst)), d[1] = d[2] = 0;
        } else {
            d[0] = d[1] = d[2] = uint8_t((d[0] + d[1] + d[2]) / 9);
        }
        d[3] = 255;
    }
    return off;
}

class GoldenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(_tmp.path().empty()); }

    // Runs the fixture game to `frame` with `extra` options through both backends and checks each
    // snapshot against NAME.png.
    void check(const std::string& name, int frame, const std::vector<std::string>& extra = {}) {
        for (const char* backend : {"software", "gl"}) {
            SCOPED_TRACE(backend);
            check(name, backend, frame, extra);
        }
    }

    void check(const std::string& name, const std::string& backend, int frame,
               std::vector<std::string> extra) {
        const std::string actualFile = (_tmp.path() / (backend + ".png")).string();
        std::vector<std::string> args = {"--assets",     _game,
                                         "--data",       (_tmp.path() / "data").string(),
                                         "--cache",      (_tmp.path() / "cache").string(),
                                         "--frame-size", "480x320",
                                         "--frames",     std::to_string(frame),
                                         "--snapshot",   std::to_string(frame) + ":" + actualFile,
                                         "--renderer",   backend};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = runCitadel(args, _tmp.path());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.countContaining("[LUA ERROR]"), 0u) << r.err;
        engine::Image actual;
        ASSERT_TRUE(loadPng(actualFile, actual)) << r.err;

        const fs::path goldenFile = fs::path(kGoldens) / (name + ".png");
        const char* update = std::getenv("CITADEL_UPDATE_GOLDENS");
        if (update && *update == '1' && backend != _goldenBackend) return;
        if (update && *update == '1') {
            ASSERT_TRUE(savePng(goldenFile, actual));
            std::printf("golden: wrote %s\n", goldenFile.c_str());
            return;
        }
        expectMatches(name, backend, actual);
    }

    // `actual` (drawn by `how`) against the golden NAME.png.
    void expectMatches(const std::string& name, const std::string& how, const engine::Image& actual) {
        const fs::path goldenFile = fs::path(kGoldens) / (name + ".png");
        engine::Image golden, diff;
        ASSERT_TRUE(loadPng(goldenFile, golden)) << goldenFile << " is missing: run make goldens";
        size_t off = actual.rgba.size();
        if (golden.width == actual.width && golden.height == actual.height)
            off = compare(golden, actual, diff);
        const size_t pixels = size_t(golden.width) * size_t(golden.height);
        if (off > size_t(double(pixels) * kMismatchShare)) {
            const fs::path base = fs::path(kOutput) / (name + "." + how);
            savePng(base.string() + ".actual.png", actual);
            if (!diff.empty()) savePng(base.string() + ".diff.png", diff);
            ADD_FAILURE() << name << ": " << off << " of " << pixels << " pixels differ from " << goldenFile
                          << "; see " << base.string() << ".actual.png and .diff.png";
        }
    }

    TempDir _tmp{"citadel-golden"};
    std::string _game = kGame;
    std::string _goldenBackend = "software";  // whose frame `make goldens` writes
};

// A login-like box (translucent panel, wrapped centred text, atlas buttons with titles, a half-opaque
// button, a loading bar at 60%), atlas sprites (a frame stored turned, flipped, turned by the node,
// a tinted soft disk blended over the gradient), a clipping list, a rich text of coloured runs, and
// widgets built from those nodes (a ticked check box, a slider at 40%, a text field's placeholder).
TEST_F(GoldenTest, TheFixturePanelAsDrawn) {
    check("panel", 4);
}

// A finger held on "Log in": the button shows its pressed image.
TEST_F(GoldenTest, APressedButtonShowsItsPressedImage) {
    check("pressed", 4, {"--events", writeEvents(_tmp.path(), "3 touch began 0:290,310\n")});
}

// The demo's city shader (examples/demo/shader/city_glow) on the demo's three buildings, set up as the
// demo's city script does: under gl the buildings are in its warm light; the software renderer cannot
// run it and draws them plain, far from the golden.
TEST_F(GoldenTest, TheDemosCityShaderShowsUnderGl) {
    const fs::path demo = fs::path(CITADEL_SOURCE_DIR) / "examples/demo";
    const fs::path game = _tmp.path() / "city";
    fs::create_directories(game / "publish/ui_city");
    fs::copy(demo / "shader", game / "shader", fs::copy_options::recursive);
    for (const char* image : {"barracks.png", "castle.png", "farm.png", "grass.png"})
        fs::copy_file(demo / "publish/ui_city" / image, game / "publish/ui_city" / image);
    writeFile(game / "config/System.xml", "<System/>");
    writeFile(game / "publish/widgets.xml",
              R"(<widgets><widget name="ui_glow/ui_glow.ExportJson" zorder="10"/></widgets>)");
    auto image = [](const char* name, int x, int y) {
        return std::string(R"({"classname": "ImageView", "children": [], "options": {"name": ")") + name +
               R"(", "x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) +
               R"(, "fileNameData": {"path": "publish/ui_city/)" + name + R"(.png", "resourceType": 0},
"ignoreSize": true}})";
    };
    writeFile(game / "publish/ui_glow/ui_glow.ExportJson",
              R"({"designWidth": 960, "designHeight": 640, "textures": [], "widgetTree": {"classname": "Panel",
"children": [)" + image("barracks", 170, 320) + "," + image("castle", 480, 340) + "," + image("farm", 790, 320) +
                  R"(], "options": {"name": "root", "width": 960, "height": 640, "bgColorOpacity": 255,
"colorType": 1, "bgColorR": 60, "bgColorG": 110, "bgColorB": 60}}})");
    writeFile(game / "script/logo/logo_widget.lua", R"(
local panel
panel = ScriptWidget:registerWidget("ui_glow", "ui_glow.ExportJson", EVENT_SHOW_LOGO_WIDGET, EVENT_HIDE_LOGO_WIDGET,
    function(bag)
        local glow = ShaderManager:getInstance():getOrCreateProgram("city_glow")
        glow:setUniformFloat("u_glow", 0.8)
        for _, name in ipairs({"barracks", "castle", "farm"}) do panel:findWidget(name):setGLProgram(glow) end
    end, nil, nil)
function onGuideShow(widget, text) end
function onGuideHide(widget, name) end
)");
    _game = game.string();
    _goldenBackend = "gl";
    check("city_glow", "gl", 4, {});

    const std::string plainFile = (_tmp.path() / "plain.png").string();
    RunResult r = runCitadel({"--assets", _game, "--data", (_tmp.path() / "data").string(), "--cache",
                              (_tmp.path() / "cache").string(), "--frame-size", "480x320", "--frames", "4",
                              "--snapshot", "4:" + plainFile},
                             _tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.logged("GLProgram: shader/city_glow cannot run on the software renderer; drawn without it"))
        << r.err;
    engine::Image plain, golden, diff;
    ASSERT_TRUE(loadPng(plainFile, plain));
    ASSERT_TRUE(loadPng(fs::path(kGoldens) / "city_glow.png", golden));
    ASSERT_EQ(plain.rgba.size(), golden.rgba.size());
    EXPECT_GT(compare(golden, plain, diff), size_t(plain.width * plain.height / 20)) << "the light shows only under gl";
}

// The window on OpenGL ES (its default; SDL's offscreen driver: no display) shows the golden frame.
TEST_F(GoldenTest, TheGlWindowShowsTheGoldenFrame) {
    const std::string shown = (_tmp.path() / "window.png").string();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("CITADEL_WINDOW_CAPTURE", ("4:" + shown).c_str(), 1);
    RunResult r =
        runCitadel({"--assets", kGame, "--data", (_tmp.path() / "data").string(), "--cache",
                    (_tmp.path() / "cache").string(), "--frame-size", "480x320", "--frames", "4", "--window"},
                   _tmp.path());
    ::unsetenv("CITADEL_WINDOW_CAPTURE");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.loggedStartingWith("citadel: OpenGL ES 2 on ")) << r.err;
    engine::Image image;
    ASSERT_TRUE(loadPng(shown, image)) << r.err;
    expectMatches("panel", "window", image);
}

// The window shows what the snapshot of the same frame holds (SDL's offscreen driver: no display).
TEST_F(GoldenTest, TheWindowShowsTheSnapshotsFrame) {
    const std::string snap = (_tmp.path() / "snap.png").string(),
                      shown = (_tmp.path() / "window.png").string();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("CITADEL_WINDOW_CAPTURE", ("3:" + shown).c_str(), 1);
    RunResult r = runCitadel({"--assets", kGame, "--data", (_tmp.path() / "data").string(), "--cache",
                              (_tmp.path() / "cache").string(), "--frame-size", "480x320", "--frames", "4",
                              "--window", "--snapshot", "3:" + snap},
                             _tmp.path());
    ::unsetenv("CITADEL_WINDOW_CAPTURE");
    ASSERT_EQ(r.status, 0) << r.err;
    engine::Image a, b;
    ASSERT_TRUE(loadPng(snap, a));
    ASSERT_TRUE(loadPng(shown, b)) << r.err;
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.rgba == b.rgba);
}

}  // namespace
