// --watch through the real binary: files of a running game change, and the next frames' output and
// snapshots show the change. Each step waits for the run's "reloaded" line before the next, so the
// order of what the game prints does not hang on timing; snapshots are taken well after the last step.
#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "engine/render/Image.h"

namespace {

using namespace e2e;

// The second snapshot's frame, with margins hung on it: the run lasts 10 frames longer (310), and
// the test requires the tick count to be below 290 once its last edit has been reloaded. More
// steps in that test may need a larger number here.
constexpr int kSnapshotFrame = 300;

// The "loaded:" line joins a looked-up string with the label's text, so one line shows which
// strings and which layout the panel was built from. The tick count lives in this script and not
// in game.ticker, so it keeps rising when that module is reloaded and can serve as a clock for the
// tests.
const char* kFirstScript = R"(
function onGuideShow() end
function onGuideHide() end
local panel
panel = ScriptWidget:registerWidget("ui_w", "ui_w.ExportJson", EVENT_SHOW_LOGO_WIDGET, EVENT_HIDE_LOGO_WIDGET,
    function(bag)
        print("loaded: " .. LocaleStringManager:getInstance():getLocaleString("w_title") .. " / " ..
              panel:findWidget("label"):getString())
    end)
ShaderManager:getInstance():getOrCreateProgram("glow")
-- Looked up at every call, so a reloaded module's function is the one called.
local ticks = 0
engine.Scheduler:getInstance():scheduleScriptFunc(function()
    ticks = ticks + 1
    print("tick " .. ticks .. " " .. require("game.ticker").word())
end, 0, false)
)";

// The body is pasted in as Lua source, so a string result needs its own quotes: return "old" makes
// M.word() give old, and the tick line ends in that word.
std::string ticker(const std::string& body) {
    return "local M = {}\nfunction M.word() " + body + " end\nreturn M\n";
}

// The title goes into the XML attribute unescaped, so it must hold no quote, ampersand or angle
// bracket.
std::string strings(const std::string& title) {
    return "<strings><string key=\"w_title\" value=\"" + title + "\"/></strings>";
}

// Only the label's text differs between two calls, so a changed "loaded:" line can come from
// nothing else in the layout. The text is placed in the JSON unescaped. The block at 100,100 is
// the one whose colour the snapshots are checked for.
std::string layout(const std::string& text) {
    return R"({"designWidth": 960, "designHeight": 640, "textures": [], "widgetTree": {
  "classname": "Panel", "options": {"name": "root", "width": 960, "height": 640},
  "children": [
    {"classname": "ImageView", "options": {"name": "block", "x": 100, "y": 100, "width": 40, "height": 40,
     "fileNameData": {"path": "img/block.png", "resourceType": 0}}, "children": []},
    {"classname": "Label", "options": {"name": "label", "x": 480, "y": 320, "text": ")" +
           text + R"(", "fontSize": 20}, "children": []}]}})";
}

// Writes a one-colour square of the size the layout gives its block. It writes to the final path
// directly, unlike save(), so the image test covers a file rewritten in place.
bool writeSolidPng(const fs::path& path, png_byte r, png_byte g, png_byte b) {
    fs::create_directories(path.parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 40;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels;
    for (int i = 0; i < 40 * 40; ++i) pixels.insert(pixels.end(), {r, g, b});
    // A row stride of 0 tells libpng that the rows are packed with no padding, which fits the 40 *
    // 40 * 3 = 4800 bytes built above. The call returns 0 on failure.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// The colour of the snapshot's pixel at design point (x, y): the frame is the design size.
std::vector<int> colourAt(const fs::path& snapshot, int x, int y) {
    const std::string bytes = readFile(snapshot);
    engine::Image image;
    std::string error;
    // An undecodable snapshot gives an empty vector, which equals no three-part colour, so the
    // caller's comparison fails instead of reading pixels that are not there.
    if (!engine::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, error))
        return {};
    // Design y runs upwards and rows are counted the other way: in a 640 high frame, y 100 is row
    // 539. Each pixel takes 4 bytes, so x 100 starts at byte 400. The point is not range-checked
    // and must lie inside the frame.
    const uint8_t* p = image.row(image.height - 1 - y) + size_t(x) * 4;
    return {p[0], p[1], p[2]};
}

// The number of the last "tick N ..." line printed so far.
int lastTick(const std::string& out) {
    // Stays 0 when no tick has been printed yet.
    int last = 0;
    // The space after the digits matters because the output is read while the game still writes: a
    // line cut off as "tick 12" of "tick 123 old" does not match, so a partial number is never
    // returned. The regex is a named object because the iterator keeps a pointer to it.
    const std::regex tick("tick (\\d+) ");
    for (std::sregex_iterator it(out.begin(), out.end(), tick), end; it != end; ++it)
        last = std::stoi((*it)[1]);
    return last;
}

// Each test gets its own asset tree in a temporary folder, complete before the test body starts
// the game, so later writes are the only changes made during the run.
class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(_assets / "config/System.xml", "<System/>");
        writeFile(_assets / "data/String.xml", strings("one"));
        writeFile(_assets / "publish/widgets.xml", "<widgets/>");
        writeFile(_assets / "publish/ui_w/ui_w.ExportJson", layout("layout one"));
        writeFile(_assets / "script/logo/logo_widget.lua", kFirstScript);
        writeFile(_assets / "script/game/ticker.lua", ticker("return \"old\""));
        // A failed assertion here makes gtest skip the test body, so the game is not started with
        // a missing image.
        ASSERT_TRUE(writeSolidPng(_assets / "img/block.png", 255, 0, 0));
        writeFile(_assets / "shader/glow.vert", "void main() { gl_Position = vec4(0.0); }\n");
        writeFile(_assets / "shader/glow.frag", "void main() { gl_FragColor = vec4(1.0); }\n");
    }

    // The frame size equals the layout's design size, which is what lets colourAt() use design
    // points as pixels. The test's own options come last.
    std::vector<std::string> args(std::vector<std::string> extra) {
        std::vector<std::string> a = {CITADEL_BIN, "--watch", "--frame-size", "960x640"};
        for (const auto& f : folderArgs(_root)) a.push_back(f);
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }

    // As an editor saves: the new text in a temporary file, renamed over the old one.
    void save(const std::string& file, const std::string& text) {
        // For ticker.lua the temporary file is .ticker.lua.tmp in the same folder. Staying in that
        // folder keeps the rename within one file system, where it replaces the old file in one
        // step, so a reader sees the old text or the new but no half-written file.
        const fs::path target = _assets / file;
        const fs::path temporary = target.parent_path() / std::string(".").append(target.filename().string()).append(".tmp");
        writeFile(temporary, text);
        fs::rename(temporary, target);
    }

    // These three are initialised in the order they are declared, each from the one before, so the
    // order must stay.
    TempDir _tmp{"citadel-watch"};
    fs::path _root = _tmp.path();
    fs::path _assets = _root / "assets";
};

TEST_F(WatchTest, ChangedScriptStringLayoutAndImageShowInTheNextFrames) {
    const fs::path before = _root / "before.png", after = _root / "after.png";
    ChildProcess citadel(
        args({"--frames", std::to_string(kSnapshotFrame + 10), "--snapshot", "2:" + before.string(),
              "--snapshot", std::to_string(kSnapshotFrame) + ":" + after.string()}),
        _root / "stdout", _root / "stderr");
    // The text to wait for is a pattern, as the \d+ further down shows, so a dot in a file name
    // matches any character.
    ASSERT_TRUE(citadel.waitForOutput("loaded: one / layout one\n"));
    ASSERT_TRUE(citadel.waitForOutput("tick 1 old\n"));

    // Editors' own files beside a script are never taken for it.
    writeFile(_assets / "script/game/.ticker.lua.swp", "x");
    // The backup is a working module on purpose: if it were loaded in place of ticker.lua, the
    // ticks would print "backup", which is checked for at the end.
    writeFile(_assets / "script/game/ticker.lua~", ticker("return \"backup\""));
    save("script/game/ticker.lua", ticker("return \"new\""));
    ASSERT_TRUE(citadel.waitForLog("citadel: reloaded script/game/ticker.lua\n")) << citadel.err();
    // Which tick is the first to call the new function depends on timing, so any number is
    // accepted.
    ASSERT_TRUE(citadel.waitForOutput("tick \\d+ new\n"));

    // A string reaches a panel when it loads again: here, when its layout changes.
    writeFile(_assets / "data/String.xml", strings("two"));
    // This wait must come before the layout is saved. Otherwise the panel could load again with
    // the old string and print "loaded: one / layout two".
    ASSERT_TRUE(citadel.waitForLog("citadel: reloaded data/String.xml\n"));
    save("publish/ui_w/ui_w.ExportJson", layout("layout two"));
    ASSERT_TRUE(citadel.waitForLog("citadel: reloaded publish/ui_w/ui_w.ExportJson\n"));
    ASSERT_TRUE(citadel.waitForOutput("loaded: two / layout two\n")) << citadel.out();

    ASSERT_TRUE(writeSolidPng(_assets / "img/block.png", 0, 0, 255));
    ASSERT_TRUE(citadel.waitForLog("citadel: reloaded img/block.png\n"));
    writeFile(_assets / "shader/glow.frag", "void main() { gl_FragColor = vec4(0.5); }\n");
    ASSERT_TRUE(citadel.waitForLog("citadel: reloaded shader/glow.frag\n"));
    // A folder made during the run is watched too.
    writeFile(_assets / "script/later/late.lua", "print('late')\n");
    ASSERT_TRUE(citadel.waitForLog("citadel: reloaded script/later/late.lua\n"));
    // Ticks stand in for frames here. If the last edit was reloaded too near frame 300, the second
    // snapshot would prove nothing, so the test stops with a reason instead of a puzzling colour
    // mismatch.
    ASSERT_LT(lastTick(citadel.out()), kSnapshotFrame - 10)
        << "the machine is too slow for this test's frames";

    RunResult r = citadel.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    // One save may raise several file events, yet each file must be reported exactly once.
    for (const char* file : {"script/game/ticker.lua", "data/String.xml", "publish/ui_w/ui_w.ExportJson",
                             "img/block.png", "shader/glow.frag", "script/later/late.lua"})
        EXPECT_EQ(r.countContaining(std::string("citadel: reloaded ") + file), 1u) << file;
    // Six is the length of the list above, so the total also shows that no swap, backup or
    // temporary file was reported as reloaded.
    EXPECT_EQ(r.countContaining("citadel: reloaded"), 6u) << r.err;
    // The panel on screen was unloaded and shown again; a script nothing loaded was not run.
    EXPECT_TRUE(inOrder(r.outLines, {"loaded: one / layout one", "tick 1 old", "loaded: two / layout two"}));
    EXPECT_EQ(r.out.find("late\n"), std::string::npos);
    EXPECT_EQ(r.out.find("backup"), std::string::npos);
    EXPECT_EQ(colourAt(before, 100, 100), (std::vector<int>{255, 0, 0}));
    // Red before and blue after at the same point shows that the new image reached the drawn
    // frame, not just the log.
    EXPECT_EQ(colourAt(after, 100, 100), (std::vector<int>{0, 0, 255}));
}

TEST_F(WatchTest, FailedReloadsKeepTheOldAndCountUnderStrict) {
    // No frame limit is given, so this run lasts until the test sends it a signal.
    ChildProcess citadel(args({"--strict"}), _root / "stdout", _root / "stderr");
    ASSERT_TRUE(citadel.waitForOutput("tick 1 old\n"));

    // Two ways for a script to fail: this one does not compile because its table is never closed,
    // while the next compiles and raises an error when run.
    save("script/game/ticker.lua", "local M = {\n");
    ASSERT_TRUE(citadel.waitForLog("citadel: reload of script/game/ticker.lua failed; the old one stays\n"));
    save("script/game/ticker.lua", "error('boom')\n");
    // The old failure line is already in the log, so the pattern asks for "boom" first. [\s\S] is
    // used because a dot does not match the line breaks in between.
    ASSERT_TRUE(citadel.waitForLog("boom[\\s\\S]*reload of script/game/ticker.lua failed"));
    save("publish/ui_w/ui_w.ExportJson", "{\"widgetTree\": ");
    ASSERT_TRUE(
        citadel.waitForLog("citadel: reload of publish/ui_w/ui_w.ExportJson failed; the old one stays\n"));
    writeFile(_assets / "shader/glow.frag", "");
    ASSERT_TRUE(citadel.waitForLog("citadel: reload of shader/glow.frag failed; the old one stays\n"));
    const int failedAt = lastTick(citadel.out());
    // If the last tick seen was 40, this waits for "tick 42 old", a line printed after all four
    // failures, so the first module is still the one being called.
    ASSERT_TRUE(citadel.waitForOutput("tick " + std::to_string(failedAt + 2) + " old\n"));

    citadel.signal(SIGINT);
    RunResult r = citadel.wait();
    // The interrupted run still exits by itself, and the failed reloads turn its status to 1 under
    // --strict.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.countContaining("citadel: reloaded"), 0u) << r.err;
    EXPECT_EQ(r.countContaining("[LUA ERROR]"), 2u) << r.err;
    // The panel stayed: loaded once, never taken down for the broken layout.
    EXPECT_EQ(r.countContaining("widget load error"), 0u);
    EXPECT_EQ(std::count(r.outLines.begin(), r.outLines.end(), "loaded: one / layout one"), 1);
    // The four are the two Lua errors, the broken layout and the empty shader. The layout counts
    // as a script error and not as a failed panel load, since the panel was not loaded again.
    EXPECT_TRUE(r.loggedStartingWith("citadel: strict: 4 script errors, 0 failed panel loads")) << r.err;
}

}  // namespace
