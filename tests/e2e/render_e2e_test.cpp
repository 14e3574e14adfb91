// Frames as pixels from the real `citadel` binary: snapshots, their bad input and the window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"
#include "engine/render/Image.h"

namespace {

using namespace e2e;

// Runs the real `citadel` on a nearly empty asset folder and judges it from outside, by exit
// status, log lines and the PNG files it leaves. The fixture gives each test its own temporary
// tree, and its run() keeps assets, data and cache inside that tree. Snapshots are decoded back
// into pixels, so size and colour are compared rather than file bytes. Display variables are
// changed in the test process before a launch, because they decide how far `--window` gets.
bool loadPng(const fs::path& path, engine::Image& out) {
    const std::string bytes = readFile(path);
    std::string error;
    return engine::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body. With an empty path, _assets would become
        // "/assets" at the root of the file system.
        ASSERT_FALSE(_tmp.path().empty());
        writeFile(_assets + "/config/System.xml", "<System/>");
    }
    RunResult run(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--assets",      _assets,   "--data",
                                         _root + "/data", "--cache", _root + "/cache"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runCitadel(args, _root);
    }
    // Members are built in declaration order: _root reads _tmp and _assets reads _root, so these
    // three lines cannot be reordered.
    TempDir _tmp{"citadel-render"};
    std::string _root = _tmp.path().string();
    std::string _assets = _root + "/assets";
};

TEST_F(SnapshotTest, EachSnapshotIsWrittenAfterItsFrameAtTheFrameSize) {
    const std::string a = _root + "/a.png", b = _root + "/b.png", late = _root + "/late.png";
    // Frame 3 is asked for before frame 1, yet the log must show 1 first: frame order counts, not
    // argument order. Frame 9 lies past the 4 frames of the run, which is reported but still exits
    // 0.
    RunResult r = run({"--frames", "4", "--frame-size", "64x48", "--snapshot", "3:" + b, "--snapshot",
                       "1:" + a, "--snapshot", "9:" + late});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.loggedInOrder({"citadel: frame 1: snapshot " + a, "citadel: frame 3: snapshot " + b}));
    EXPECT_TRUE(r.logged("citadel: snapshot " + late + " of frame 9 not written: the run ended at frame 4"));
    EXPECT_FALSE(fs::exists(late));
    for (const auto& file : {a, b}) {
        engine::Image image;
        ASSERT_TRUE(loadPng(file, image)) << file;
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 48);
        // No game: a black frame.
        EXPECT_EQ(image.rgba[0], 0);
        // Byte 3 of the first pixel is its alpha, so the black is opaque and not merely an
        // untouched, all-zero buffer.
        EXPECT_EQ(image.rgba[3], 255);
    }
}

TEST_F(SnapshotTest, BadSnapshotsFrameSizesAndWindowsExitTwoWithOneLine) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    const struct {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--snapshot", "0:" + _root + "/a.png"}, "FRAME of 1 or more"},
        {{"--snapshot", _root + "/a.png"}, "FRAME:FILE.png"},
        {{"--snapshot", "x:" + _root + "/a.png"}, "FRAME:FILE.png"},
        {{"--snapshot", "5:"}, "FRAME:FILE.png"},
        {{"--snapshot", "5:" + _root + "/a.txt"}, "FRAME:FILE.png"},
        {{"--snapshot"}, "--snapshot"},
        {{"--window=yes"}, "--window"},
        {{"--snapshot", "5:" + _root + "/no/such/folder/a.png"}, "cannot write the snapshot"},
        {{"--snapshot", "5:" + _root + "/a.png", "--frame-size", "90000x90000"}, "too large"},
        {{"--window"}, "--window needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set (without one, "
                       "as for tests: SDL_VIDEODRIVER=offscreen)"},
        {{"--renderer", "vulkan"}, "wants gl or software"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        ASSERT_EQ(r.errLines.size(), 1u) << r.err;
        EXPECT_NE(r.errLines[0].find(c.reason), std::string::npos) << r.errLines[0];
    }
    EXPECT_FALSE(fs::exists(_root + "/a.png"));  // the check leaves no file behind
}

// The window's code is a module loaded from beside the executable: one that does not load is a one-line
// exit 2.
TEST_F(SnapshotTest, AWindowModuleThatCannotBeLoadedExitsTwoWithOneLine) {
    const fs::path bin = fs::path(_root) / "bin";
    fs::create_directories(bin);
    // The binary is copied so that the folder beside the executable belongs to the test, and the
    // bogus module can be placed there without touching the build's own files.
    fs::copy_file(CITADEL_BIN, bin / "citadel");
    writeFile(bin / "libcitadel_window.so", "not a library");
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The e2e:: prefix is needed: the fixture's run() hides the free function, and it would start
    // CITADEL_BIN instead of the copy.
    RunResult r = e2e::run({(bin / "citadel").string(), "--assets", _assets, "--data", _root + "/data",
                            "--cache", _root + "/cache", "--frames", "1", "--window"},
                           _root);
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(r.errLines.size(), 1u) << r.err;
    EXPECT_NE(r.errLines[0].find("--window cannot load the window module " +
                                 (bin / "libcitadel_window.so").string()),
              std::string::npos)
        << r.errLines[0];
}

// The libraries a run loaded, as the dynamic loader reports them.
bool loads(const RunResult& r, const std::string& library) {
    return r.err.find("file=" + library) != std::string::npos;
}

// --renderer gl makes its context at launch with nothing to draw (Mesa's surfaceless EGL); a run that
// asks for no GL loads neither EGL nor GLES.
TEST_F(SnapshotTest, RendererGlMakesItsContextAtLaunchAndOtherRunsLoadNoGl) {
    RunResult gl = run({"--frames", "1", "--renderer", "gl"});
    EXPECT_EQ(gl.status, 0) << gl.err;
    EXPECT_TRUE(gl.loggedStartingWith("citadel: OpenGL ES 2 on ")) << gl.err;

    ::setenv("LD_DEBUG", "files", 1);
    for (const auto& args :
         {std::vector<std::string>{"--frames", "1"},
          {"--frames", "2", "--renderer", "software", "--snapshot", "1:" + _root + "/a.png"}}) {
        RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(loads(r, "libEGL.so.1"));
        EXPECT_FALSE(loads(r, "libGLESv2.so.2"));
    }
    ::unsetenv("LD_DEBUG");
}

// Asked for by name, gl without a context refuses the run in one line (EGL here finds no driver).
TEST_F(SnapshotTest, RendererGlWithoutAContextExitsTwoWithOneLine) {
    ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", (_root + "/no-such-vendor.json").c_str(), 1);
    RunResult r = run({"--frames", "1", "--renderer", "gl"});
    ::unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    EXPECT_EQ(r.status, 2);
    ASSERT_EQ(r.errLines.size(), 1u) << r.err;
    EXPECT_EQ(r.errLines[0].rfind("citadel: --renderer gl: no OpenGL ES 2 context: ", 0), 0u)
        << r.errLines[0];
}

// A window whose video driver has no OpenGL ES (SDL's dummy driver) draws in software, saying so once;
// asked for gl by name, it refuses the run.
TEST_F(SnapshotTest, AWindowWithoutGlFallsBackToSoftwareUnlessGlWasAsked) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    RunResult fallback = run({"--frames", "2", "--window"});
    RunResult asked = run({"--frames", "2", "--window", "--renderer", "gl"});
    ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(fallback.status, 0) << fallback.err;
    EXPECT_EQ(fallback.countContaining("citadel: the window draws in software: no OpenGL ES 2 context: "), 1u)
        << fallback.err;
    EXPECT_EQ(asked.status, 2);
    ASSERT_EQ(asked.errLines.size(), 1u) << asked.err;
    EXPECT_EQ(asked.errLines[0].rfind("citadel: --renderer gl: the window has no OpenGL ES 2 context: ", 0),
              0u)
        << asked.errLines[0];
}

TEST_F(SnapshotTest, ASnapshotThatCannotBeWrittenMidRunEndsItWithTwo) {
    // The folder exists at start and is gone by frame 3.
    const std::string folder = _root + "/out";
    fs::create_directories(folder);
    // The folder path is pasted into a Lua string literal. os.remove deletes a directory only when
    // it is empty, so this also depends on the start-up check leaving no file in it. The second
    // callback removes it, ahead of the snapshot due at frame 4.
    writeFile(_assets + "/script/logo/logo_widget.lua", R"(
local scheduler = engine.Scheduler:getInstance()
local n = 0
local id
id = scheduler:scheduleScriptFunc(function()
    n = n + 1
    if n == 2 then os.remove(")" + folder + R"(") end
end, 0, false)
)");
    RunResult r = run({"--frames", "5", "--frame-size", "32x32", "--snapshot", "4:" + folder + "/a.png"});
    EXPECT_EQ(r.status, 2);
    // Only the start of the line is compared, since the text after the colon is the reason for the
    // failure.
    EXPECT_TRUE(r.loggedStartingWith("citadel: cannot write the snapshot " + folder + "/a.png: ")) << r.err;
}

}  // namespace
