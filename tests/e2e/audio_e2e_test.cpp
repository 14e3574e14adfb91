// The run's sound through the real `citadel`: --audio-out mixes what plays into a WAV on the run's
// clock; --window plays the same mix on the sound device (SDL's disk driver stands in for one here).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../support/TestSounds.h"
#include "E2eSupport.h"

namespace {

using namespace e2e;
using testsupport::TestSound;

constexpr double kRate = 48000;
constexpr double kFrame = 1.0 / 60;

// Sets an environment variable for the children started while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : _name(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(_name); }

private:
    const char* _name;
};

// The prompt opens at frame 2; the script prints the clock of frame 30, where the test's touch ends
// on the confirm button (the click).
const char* kPromptScript = R"(
local scenes = SceneManager:getInstance()
local frames, clock = 0, 0
engine.Scheduler:getInstance():scheduleScriptFunc(function(dt)
    frames = frames + 1
    clock = clock + dt
    if frames == 2 then
        local prompt = ExtraParams:create()
        prompt:setStringValue("content", "Upgrade?")
        prompt:setIntValue("event_type", EVENT_UPDATE_CITY_WIDGET)
        scenes:dispatchEvent(EVENT_SHOW_PROMPT_WIDGET, prompt)
    end
    if frames == 30 then print(string.format("e2e: clock %.6f", clock)) end
end, 0, false)
)";

const char* kClickEvents = "20 touch began 0:350,175\n30 touch ended 0:350,175\n";

class AudioE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_root.empty());
        writePromptAssets(_assets);
        ASSERT_TRUE(testsupport::writeSound(_assets / "sounds/UI_Click.mp3",
                                            SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III,
                                            testsupport::squareWave(44100, 1, 0.05, 12000, 440)));
        // 0.1 s that never touches 0, so any silent frame of a run's WAV is a frame where it did not play.
        ASSERT_TRUE(testsupport::writeWav(_assets / "sounds/theme.wav", _theme));
    }

    RunResult run(const std::string& script, const std::string& events, int frames,
                  std::vector<std::string> extra = {}) {
        writeFile(_assets / "script/logo/logo_widget.lua", script);
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(), {"--frame-size", "960x640", "--frames", std::to_string(frames), "--audio-out",
                                 _wav.string(), "--events", writeEvents(_root, events)});
        args.insert(args.end(), extra.begin(), extra.end());
        return runCitadel(args, _root);
    }

    TestSound wav() {
        bool ok = false;
        TestSound s = testsupport::readSound(_wav, ok);
        EXPECT_TRUE(ok) << "no WAV at " << _wav;
        EXPECT_EQ(s.rate, 48000);
        EXPECT_EQ(s.channels, 2);
        return s;
    }

    static double clockOf(const RunResult& r) {
        for (const auto& line : r.outLines)
            if (line.rfind("e2e: clock ", 0) == 0) return std::stod(line.substr(11));
        ADD_FAILURE() << "no clock line in " << r.out;
        return 0;
    }

    TempDir _tmp{"citadel-audio-e2e"};
    const fs::path _root = _tmp.path();
    const fs::path _assets = _root / "assets";
    const fs::path _wav = _root / "run.wav";
    const TestSound _theme = testsupport::squareWave(48000, 1, 0.1, 6000);
};

TEST_F(AudioE2eTest, ThePromptsClickLandsAtTheFrameOfItsTouch) {
    RunResult r = run(kPromptScript, kClickEvents, 45);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.logged("__cancel_lv__51")) << r.err;
    const double clock = clockOf(r);
    EXPECT_GE(clock, 29 * kFrame - 0.001);
    const TestSound s = wav();
    const size_t first = testsupport::firstSound(s);
    ASSERT_LT(first, s.frames()) << "the click is not in the WAV";
    EXPECT_NEAR(first / kRate, clock, kFrame);
    // Second S of the run is second S of the file: 45 frames are 44 intervals long.
    EXPECT_GE(s.frames() / kRate, 44 * kFrame - 0.001);
}

// On game time the file follows the frames exactly: 1/60 s, 800 samples, a frame.
TEST_F(AudioE2eTest, UnderFastTheClickIsAtItsFramesSample) {
    RunResult r = run(kPromptScript, kClickEvents, 45, {"--fast"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(clockOf(r), 0.5, 1e-6);
    const TestSound s = wav();
    EXPECT_EQ(s.frames(), 45u * 800u);
    EXPECT_EQ(testsupport::firstSound(s), 30u * 800u);
}

TEST_F(AudioE2eTest, AMutedRunIsSilent) {
    writeFile(_root / "data/keyvalue.xml",
              R"(<?xml version="1.0" encoding="utf-8"?>
<store>
<entry key="sound_mute" value="true"/>
</store>
)");
    RunResult r = run(kPromptScript, kClickEvents, 45);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.logged("__cancel_lv__51")) << "the click was not asked for: " << r.err;
    const TestSound s = wav();
    EXPECT_GT(s.frames(), 0u);
    EXPECT_EQ(testsupport::firstSound(s), s.frames());
}

// The background step pauses the music and the foreground step resumes it; the file goes on in
// between, silent.
TEST_F(AudioE2eTest, ARunInTheBackgroundIsSilentThere) {
    const char* script =
        R"(engine.SimpleAudioEngine:getInstance():playBackgroundMusic("sounds/theme.wav", true))";
    RunResult r = run(script, "20 background\n50 foreground\n", 70);
    ASSERT_EQ(r.status, 0) << r.err;
    const TestSound s = wav();
    const size_t quiet = testsupport::firstSound(s) == 0 ? 0 : s.frames();
    ASSERT_EQ(quiet, 0u) << "the music plays from the launch";
    size_t start = 0;
    while (start < s.frames() && !testsupport::silentFrame(s, start)) ++start;
    size_t end = start;
    while (end < s.frames() && testsupport::silentFrame(s, end)) ++end;
    EXPECT_GE(start / kRate, 19 * kFrame - 0.001);
    EXPECT_GE((end - start) / kRate, 29 * kFrame) << "silent from " << start << " to " << end;
    ASSERT_LT(end, s.frames()) << "the music did not come back";
    for (size_t f = end; f < s.frames(); ++f) ASSERT_FALSE(testsupport::silentFrame(s, f)) << f;
}

// Music that loops goes on past its file's length; music that does not stops there. Files that are
// missing or cannot be decoded add nothing and are logged once each.
TEST_F(AudioE2eTest, MusicLoopsAndBadFilesPlayNothing) {
    writeFile(_assets / "sounds/bad.mp3", "not a sound");
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        const std::string script = std::string(R"(
local a = engine.SimpleAudioEngine:getInstance()
for i = 1, 2 do
    a:playEffect("sounds/missing.ogg")
    a:playEffect("sounds/bad.mp3")
end
a:playBackgroundMusic("sounds/theme.wav", )") +
                                   (loop ? "true" : "false") + ")\n";
        RunResult r = run(script, "", 30);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.countContaining("SimpleAudioEngine: no sound file sounds/missing.ogg"), 1u) << r.err;
        EXPECT_EQ(r.countContaining("SimpleAudioEngine: cannot decode "), 1u) << r.err;
        const TestSound s = wav();
        ASSERT_GT(s.frames(), 2 * _theme.frames());
        size_t sounding = 0;
        while (sounding < s.frames() && !testsupport::silentFrame(s, sounding)) ++sounding;
        EXPECT_EQ(sounding, loop ? s.frames() : _theme.frames());
        for (size_t f = 0; f < _theme.frames(); ++f) {
            ASSERT_EQ(s.samples[2 * f], _theme.samples[f]) << f;
            ASSERT_EQ(s.samples[2 * f + 1], _theme.samples[f]) << f;
        }
    }
}

// The window plays the same mix on the device; without one the run says so once and goes on.
TEST_F(AudioE2eTest, TheWindowPlaysTheMixOnTheSoundDevice) {
    ScopedEnv video("SDL_VIDEODRIVER", "offscreen");
    const char* script =
        R"(engine.SimpleAudioEngine:getInstance():playBackgroundMusic("sounds/theme.wav", true))";
    {
        const fs::path raw = _root / "device.raw";
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", raw.string());
        RunResult r = run(script, "", 40, {"--window"});
        ASSERT_EQ(r.status, 0) << r.err;
        const TestSound s = wav();
        // The device's stream: the run's frames, with silence wherever the device waited for them.
        const std::string bytes = readFile(raw);
        std::vector<int16_t> played;
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            int16_t l, rgt;
            std::memcpy(&l, bytes.data() + i, 2);
            std::memcpy(&rgt, bytes.data() + i + 2, 2);
            if (l != 0 || rgt != 0) played.insert(played.end(), {l, rgt});
        }
        ASSERT_GE(played.size() / 2, _theme.frames()) << "the device played less than the music's length";
        ASSERT_LE(played.size(), s.samples.size());
        EXPECT_TRUE(std::equal(played.begin(), played.end(), s.samples.begin()));
    }
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        RunResult r = run(script, "", 10, {"--window"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.countContaining("SimpleAudioEngine: no sound device"), 1u) << r.err;
        const TestSound s = wav();
        EXPECT_EQ(testsupport::firstSound(s), 0u) << "the WAV has the sound all the same";
    }
}

TEST_F(AudioE2eTest, AnAudioOutFileThatCannotBeWrittenEndsTheRunAtStart) {
    writeFile(_assets / "script/logo/logo_widget.lua", "");
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {(_root / "run.mp3").string(), "wants FILE.wav"},
        {(_root / "no/such/folder/run.wav").string(), "cannot write"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = folderArgs(_root);
        args.insert(args.end(), {"--frames", "2", "--audio-out", c.file});
        RunResult r = runCitadel(args, _root);
        EXPECT_EQ(r.status, 2) << c.file;
        ASSERT_EQ(r.errLines.size(), 1u) << r.err;
        EXPECT_NE(r.errLines[0].find(c.reason), std::string::npos) << r.errLines[0];
    }
    // A file that fills up: the run ends as it would, then the WAV cannot be completed.
    fs::create_symlink("/dev/full", _root / "full.wav");
    std::vector<std::string> args = folderArgs(_root);
    args.insert(args.end(), {"--frames", "30", "--audio-out", (_root / "full.wav").string()});
    RunResult full = runCitadel(args, _root);
    EXPECT_EQ(full.status, 2);
    EXPECT_TRUE(full.loggedStartingWith("SimpleAudioEngine: cannot write " + (_root / "full.wav").string()))
        << full.err;

    RunResult help = runCitadel({"--help"}, _root);
    EXPECT_NE(help.out.find("--audio-out FILE.wav"), std::string::npos);
}

}  // namespace
