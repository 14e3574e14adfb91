// A game's shader programs through the real `citadel`: compiled by the driver under --renderer gl
// (errors with its line and column, nothing cached), only read without a GL context, and left out,
// with one line, by the software renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/TestImages.h"
#include "E2eSupport.h"
#include "engine/render/Image.h"

namespace {

using namespace e2e;

// Each test builds a small game folder, launches the real program on it and judges the run by its
// exit status, printed lines, log lines and snapshot pixels. The fixture writes the panel, the
// image, one valid and one broken shader pair, and a first script made of two settings followed by
// a fixed body. That script creates the programs at launch, while the panel's load callback puts
// one on the image. Both settings are read at launch, so a test must rewrite the script before the
// run it is meant to affect.
const char* const kVertex = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_mvp;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = u_mvp * a_position;
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// Scales the image's colour by u_tint.
const char* const kTint = R"(precision mediump float;
uniform sampler2D u_texture;
uniform vec3 u_tint;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    gl_FragColor = vec4(c.rgb * u_tint, c.a);
}
)";

// The operand after `+` is missing on the third line of the source, which is why the expected
// driver message starts its position with `0:3`.
const char* const kBroken = "precision mediump float;\nvoid main() {\n    gl_FragColor = vec4(1.0) +;\n}\n";

// A panel of one grey image; the script creates the programs at launch and puts "tint" on the image
// when the panel loads.
const char* const kScript = R"(
local shaders = ShaderManager:getInstance()
local tint = shaders:getOrCreateProgram("tint")
print("e2e: tint " .. tostring(tint ~= nil) .. " linked " .. tostring(tint ~= nil and tint:isLinked()))
print("e2e: cached " .. tostring(shaders:getOrCreateProgram("tint") == tint))
print("e2e: broken " .. (shaders:getOrCreateProgram("broken") == nil and "nil" or "a program"))
print("e2e: broken again " .. (shaders:getOrCreateProgram("broken") == nil and "nil" or "a program"))
local panel
panel = ScriptWidget:registerWidget("ui_pic", "ui_pic.ExportJson", EVENT_SHOW_LOGO_WIDGET, EVENT_HIDE_LOGO_WIDGET,
    function(bag)
        if USE_PROGRAM and tint ~= nil then
            tint:setUniformFloat("u_tint", TINT[1], TINT[2], TINT[3])
            panel:findWidget("pic"):setGLProgram(tint)
        end
        print("e2e: loaded")
    end, nil, nil)
engine.Scheduler:getInstance():scheduleScriptFunc(function()
    print("e2e: tint linked " .. tostring(tint ~= nil and tint:isLinked()))
end, 0, false)
function onGuideShow(widget, text) end
function onGuideHide(widget, name) end
)";

class ShaderE2eTest : public ::testing::Test {
protected:
    // An empty `_root` must stop the setup first: `_assets` would then be the relative path
    // `assets`, and the files would land in the working directory.
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        writeFile(_assets / "config/System.xml", "<System/>");
        writeFile(_assets / "publish/widgets.xml",
                  R"(<widgets><widget name="ui_pic/ui_pic.ExportJson" zorder="10"/></widgets>)");
        // The image's centre (480, 320) is the middle of the 960x640 design, so it covers the
        // middle pixel of the 480x320 frame. The name `pic` is the one the script passes to
        // `findWidget`.
        writeFile(
            _assets / "publish/ui_pic/ui_pic.ExportJson",
            R"({"designWidth": 960, "designHeight": 640, "textures": [], "widgetTree": {"classname": "Panel",
"children": [{"classname": "ImageView", "children": [], "options": {"name": "pic", "x": 480, "y": 320,
"scaleX": 8, "scaleY": 8, "fileNameData": {"path": "pic.png", "resourceType": 0}, "ignoreSize": true}},
{"classname": "Label", "children": [], "options": {"name": "title", "x": 480, "y": 580, "fontSize": 40,
"text": "Citadel", "ignoreSize": true}}],
"options": {"name": "root", "width": 960, "height": 640}}})");
        ASSERT_TRUE(testsupport::writePng((_assets / "pic.png").string(), 40, 30, false, 200));
        writeFile(_assets / "shader/tint.vert", kVertex);
        writeFile(_assets / "shader/tint.frag", kTint);
        // The broken pair gets the valid vertex source, so only its fragment file can fail to
        // compile.
        writeFile(_assets / "shader/broken.vert", kVertex);
        writeFile(_assets / "shader/broken.frag", kBroken);
        useProgram(true);
    }
    // Rewrites the whole first script, with `USE_PROGRAM` and `TINT` as globals ahead of the fixed
    // body. `tint` is pasted in as the inside of a Lua table, so it must be three comma-separated
    // numbers. Turning the program off only keeps it from the image; the script still creates both
    // programs.
    void useProgram(bool on, const std::string& tint = "1.0, 0.5, 0.25") {
        writeFile(_assets / "script/logo/logo_widget.lua",
                  std::string("USE_PROGRAM = ") + (on ? "true" : "false") + "\nTINT = {" + tint + "}\n" + kScript);
    }
    // The middle pixel of the snapshot of frame 2 (the image's), as drawn by `renderer`.
    std::vector<int> middle(const std::string& renderer) {
        const std::string file = (_root / "middle.png").string();
        RunResult r = run({"--renderer", renderer, "--frames", "2", "--snapshot", "2:" + file});
        EXPECT_EQ(r.status, 0) << r.err;
        // The software count of one holds only while the script puts the program on the image, so
        // call this for "software" with `useProgram(true)` in force.
        EXPECT_EQ(r.countContaining("cannot run"), renderer == "gl" ? 0u : 1u) << r.err;
        const std::string png = readFile(file);
        engine::Image frame;
        std::string error;
        // An undecodable snapshot gives an empty vector, which callers can tell from a pixel by
        // its size.
        if (!engine::decodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), frame, error)) return {};
        // Row 160, column 240 of a 480-pixel-wide RGBA frame: (160 * 480 + 240) * 4 = byte 308160.
        const uint8_t* p = &frame.rgba[(size_t(160) * 480 + 240) * 4];
        return {p[0], p[1], p[2]};
    }
    RunResult run(std::vector<std::string> extra) {
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(), {"--assets", _assets.string(), "--frame-size", "480x320"});
        args.insert(args.end(), extra.begin(), extra.end());
        return runCitadel(args, _root);
    }
    // Members are initialised in declaration order: `_root` is taken from `_tmp` and `_assets`
    // from `_root`, so keep this order.
    TempDir _tmp{"citadel-shader-e2e"};
    const fs::path _root = _tmp.path();
    const fs::path _assets = _root / "assets";
};

// What a game's CI sees with `--renderer gl --frames 1`, and a run without GL.
TEST_F(ShaderE2eTest, UnderRendererGlProgramsCompileForRealAndAFailureIsNilAndNotCached) {
    RunResult gl = run({"--renderer", "gl", "--frames", "1"});
    ASSERT_EQ(gl.status, 0) << gl.err;
    EXPECT_TRUE(inOrder(gl.outLines, {"e2e: tint true linked true", "e2e: cached true", "e2e: broken nil",
                                      "e2e: broken again nil"}))
        << gl.out;
    // Each call tried the files again, and the driver named the line and column.
    EXPECT_EQ(
        gl.countContaining("GLProgram: cannot compile shader/broken.frag: 0:3(28): error: syntax error"), 2u)
        << gl.err;
    // The total equals the two compile errors above, so the valid program logged nothing.
    EXPECT_EQ(gl.countContaining("GLProgram:"), 2u) << gl.err;

    // With no compiler involved, even the broken source yields a program object, and `tint` exists
    // but stays unlinked.
    RunResult none = run({"--frames", "1"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(
        inOrder(none.outLines, {"e2e: tint true linked false", "e2e: cached true", "e2e: broken a program"}))
        << none.out;
    EXPECT_EQ(none.countContaining("GLProgram:"), 0u) << "nothing compiled, nothing to report: " << none.err;
}

// The software renderer cannot run the program: the image is drawn exactly as without it, and the run
// says so once.
TEST_F(ShaderE2eTest, TheSoftwareRendererDrawsWithoutTheProgramAndSaysSoOnce) {
    const std::string with = (_root / "with.png").string(), without = (_root / "without.png").string();
    // The third frame draws the image again after the notice, so a notice written per frame would
    // break the count of one.
    RunResult r =
        run({"--frames", "3", "--snapshot", "2:" + with, "--snapshot", "3:" + _root.string() + "/3.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.printed("e2e: loaded")) << r.out;
    EXPECT_EQ(
        r.countContaining("GLProgram: shader/tint cannot run on the software renderer; drawn without it"), 1u)
        << r.err;

    useProgram(false);
    RunResult plain = run({"--frames", "2", "--snapshot", "2:" + without});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.countContaining("GLProgram:"), 0u);
    const std::string a = readFile(with), b = readFile(without);
    engine::Image frame;
    std::string error;
    ASSERT_TRUE(engine::decodePng(reinterpret_cast<const uint8_t*>(a.data()), a.size(), frame, error))
        << error;
    // Two equally blank frames would also compare equal, so the image must first be shown to be
    // there.
    EXPECT_GT(frame.rgba[(size_t(160) * 480 + 240) * 4], 150) << "the grey image is drawn, at the middle";
    EXPECT_TRUE(a == b) << "the program changed the software frame";
}

// Under gl the image is drawn with the program, with the uniforms the script set.
TEST_F(ShaderE2eTest, UniformsSetByTheScriptChangeTheGlFrame) {
    // The setup left the program on, but this renderer skips it, so this is the untinted colour.
    const std::vector<int> grey = middle("software");
    ASSERT_EQ(grey.size(), 3u);
    // Each tint is given twice, as Lua text and as the expected factors, and the two must agree.
    // The factors differ per channel, so swapped channels show up: a grey of 200 should give about
    // 200, 100, 50, then 50, 200, 100.
    const struct {
        const char* tint;
        float r, g, b;
    } cases[] = {{"1.0, 0.5, 0.25", 1.f, .5f, .25f}, {"0.25, 1.0, 0.5", .25f, 1.f, .5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tint);
        useProgram(true, c.tint);
        const std::vector<int> tinted = middle("gl");
        ASSERT_EQ(tinted.size(), 3u);
        const float want[] = {c.r, c.g, c.b};
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(tinted[k], grey[k] * want[k], 3.0) << "channel " << k;
    }
    useProgram(false);
    const std::vector<int> plain = middle("gl");
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(plain[k], grey[k], 2.0) << "without the program, channel " << k;
}

// A lost context made again: textures, glyphs and programs come back, so the frames match byte for byte.
TEST_F(ShaderE2eTest, FramesBeforeAndAfterARecreatedRendererMatchUnderRendererGl) {
    const std::string before = (_root / "before.png").string(), after = (_root / "after.png").string();
    // The event falls on frame 3, between the two snapshots, so frame 4 is drawn wholly with the
    // new context.
    RunResult r =
        run({"--renderer", "gl", "--frames", "4", "--events", writeEvents(_root, "3 renderer-recreated\n"),
             "--snapshot", "2:" + before, "--snapshot", "4:" + after});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.loggedInOrder({"citadel: frame 2: snapshot " + before,
                                 "citadel: the OpenGL ES context is made again",
                                 "ShaderManager::reloadPrograms", "citadel: frame 4: snapshot " + after}))
        << r.err;
    // The broken program was never cached, so reloading does not try it a third time.
    EXPECT_EQ(r.countContaining("GLProgram: cannot"), 2u)
        << "only the launch's two tries of broken: " << r.err;
    // The script's repeating timer prints the link state once a frame, so four frames give four
    // lines. A reload that came after frame 3's callbacks would turn one of them into `false` and
    // leave three.
    size_t linked = 0;
    for (const auto& line : r.outLines) linked += line == "e2e: tint linked true";
    EXPECT_EQ(linked, 4u) << "linked again before frame 3's callbacks: " << r.out;
    const std::string a = readFile(before), b = readFile(after);
    // Two empty reads would compare equal, so the first snapshot must have content.
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the frame after the new context differs";
}

}  // namespace
