/*
 * Tests sound from the outer state down to the samples: the engine's record of music and effects,
 * the mixer, the decoder, and the writer that turns a whole run into a WAV file. The mixer tests
 * feed constant levels, so volume, pan and clipping can be read straight from the output and
 * lengths can be counted in frames. Mixer output is interleaved stereo, which puts frame n at
 * samples 2n and 2n + 1. Each mix call continues where the previous one stopped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "../support/TempDir.h"
#include "../support/TestSounds.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/mix/Decoder.h"
#include "engine/audio/mix/MixAudio.h"
#include "engine/audio/mix/Mixer.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

using engine::Mixer;
using engine::SimpleAudioEngine;

namespace {

// Samples are interleaved, so the buffer holds frames * channels values. The level should not be
// 0, since soundingFrames could not tell such a sound from silence.
engine::SoundPtr constant(int rate, int channels, size_t frames, int16_t level) {
    auto s = std::make_shared<engine::Sound>();
    s->rate = rate;
    s->channels = channels;
    s->samples.assign(frames * size_t(channels), level);
    return s;
}

std::vector<int16_t> mixFrames(Mixer& m, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    m.mix(out.data(), frames);
    return out;
}

// Frames from the start that sound.
size_t soundingFrames(const std::vector<int16_t>& out) {
    // Counts up to the first frame with both channels at 0, so sound after a gap is not included.
    size_t n = 0;
    while (n * 2 < out.size() && (out[n * 2] != 0 || out[n * 2 + 1] != 0)) ++n;
    return n;
}

}  // namespace

TEST(SimpleAudioEngine, KeepsMusicAndEffectState) {
    SimpleAudioEngine* audio = SimpleAudioEngine::getInstance();
    // The engine is one shared instance, so state from an earlier test has to go first.
    audio->reset();
    testsupport::TempDir dir("citadel-audio");
    std::filesystem::create_directories(dir.path() / "sound");
    std::ofstream(dir.path() / "sound/bgm.wav") << "";  // found; the silent backend never reads it
    engine::FileUtils::getInstance()->addSearchPath(dir.path().string() + "/");
    audio->playBackgroundMusic("sound/bgm.wav", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->isBackgroundMusicPaused());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // The path is reported as it was asked for, not as the search path resolved it.
    EXPECT_EQ(audio->getBackgroundMusicPath(), "sound/bgm.wav");
    EXPECT_TRUE(audio->isBackgroundMusicLooping());
    audio->stopBackgroundMusic();
    audio->pauseBackgroundMusic();  // nothing plays: nothing to pause
    EXPECT_FALSE(audio->isBackgroundMusicPaused());

    {
        engine::LogCapture log;
        audio->playBackgroundMusic("sound/none.mp3");  // missing: plays nothing, said once
        audio->playBackgroundMusic("sound/none.mp3");
        EXPECT_FALSE(audio->isBackgroundMusicPlaying());
        EXPECT_EQ(log.count("SimpleAudioEngine: no sound file sound/none.mp3"), 1u);
    }

    // No file exists for either effect, yet each call still returns its own id and the request is
    // recorded.
    const unsigned first = audio->playEffect("sound/click.wav");
    const unsigned second = audio->playEffect("sound/boom.wav", true, 1.5f, -0.5f, 0.25f);
    EXPECT_NE(first, second);
    const auto& last = audio->getLastEffect();
    EXPECT_EQ(last.id, second);
    EXPECT_EQ(last.path, "sound/boom.wav");
    EXPECT_TRUE(last.loop);
    EXPECT_FLOAT_EQ(last.pitch, 1.5f);
    EXPECT_FLOAT_EQ(last.pan, -0.5f);
    EXPECT_FLOAT_EQ(last.gain, 0.25f);
    audio->pauseAllEffects();
    EXPECT_TRUE(audio->areEffectsPaused());
    audio->resumeAllEffects();
    EXPECT_FALSE(audio->areEffectsPaused());
    // Volumes are held to at most 1.
    audio->setEffectsVolume(2.f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.f);
    audio->setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
    audio->reset();
    // The search path points into a directory that goes away with this test, so it must not stay
    // behind.
    engine::FileUtils::getInstance()->reset();
}

// One effect of 480 frames at level 1000 (mono unless said), with the parameters the engine passes.
TEST(Mixer, EffectParametersShapeTheMix) {
    // The parameters are loop, pitch, pan and gain, in that order. Pan lowers only the opposite
    // side: 0.5 to the right leaves 1000 * (1 - 0.5) = 500 on the left. Gain and volume multiply,
    // 1000 * 0.5 * 0.5 = 250. Length follows speed: 480 frames at pitch 2 last 240, and a 24 kHz
    // sound lasts 960 frames in the 48 kHz mix.
    const struct {
        const char* name;
        int rate;
        engine::AudioBackend::EffectParams params;
        float volume;
        int16_t left, right;  // the level of the first frame
        size_t frames;        // how long it sounds in 3000 frames
    } cases[] = {
        {"as recorded", 48000, {}, 1, 1000, 1000, 480},
        {"pan left", 48000, {false, 1, -1, 1}, 1, 1000, 0, 480},
        {"pan half right", 48000, {false, 1, 0.5f, 1}, 1, 500, 1000, 480},
        {"gain and volume", 48000, {false, 1, 0, 0.5f}, 0.5f, 250, 250, 480},
        {"gain above 1 is 1", 48000, {false, 1, 0, 4}, 1, 1000, 1000, 480},
        {"pitch 2 is twice as fast", 48000, {false, 2, 0, 1}, 1, 1000, 1000, 240},
        {"pitch 0.5 is half as fast", 48000, {false, 0.5f, 0, 1}, 1, 1000, 1000, 960},
        {"pitch is at most 2", 48000, {false, 8, 0, 1}, 1, 1000, 1000, 240},
        {"24 kHz resampled", 24000, {}, 1, 1000, 1000, 960},
        {"looped", 48000, {true, 1, 0, 1}, 1, 1000, 1000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mixer per case, since the effect id is always 1 and a looped sound would never
        // end.
        Mixer m;
        m.setEffectsVolume(c.volume);
        m.playEffect(1, constant(c.rate, 1, 480, 1000), c.params);
        const auto out = mixFrames(m, 3000);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        EXPECT_EQ(soundingFrames(out), c.frames);
        // 3000 frames outlast every sound that does not loop, so only the looped one can still be
        // playing.
        EXPECT_EQ(m.silent(), !c.params.loop);
    }
}

TEST(Mixer, StereoMusicAndEffectsAddUpAndClip) {
    Mixer m;
    auto stereo = std::make_shared<engine::Sound>();
    stereo->channels = 2;
    stereo->samples = {100, -200, 100, -200};
    m.playMusic(stereo, true);
    m.setMusicVolume(0.5f);
    // The two effects sum to 60000, beyond the range of a 16-bit sample. The sum has to be clipped
    // to 32767; wrapping round would turn it negative.
    m.playEffect(1, constant(48000, 1, 4, 30000), {});
    m.playEffect(2, constant(48000, 1, 4, 30000), {});
    const auto out = mixFrames(m, 6);
    EXPECT_EQ(out[0], 32767);  // 50 + 60000, clipped
    EXPECT_EQ(out[1], 32767);  // -100 + 60000, clipped
    // Sample 8 is the left side of frame 4, the first one after the four-frame effects.
    EXPECT_EQ(out[8], 50);     // the effects are over, the music loops on
    EXPECT_EQ(out[9], -100);
    m.stopMusic();
    EXPECT_TRUE(m.silent());
}

// The background and foreground steps: what pauses keeps its place and goes on from there.
TEST(Mixer, PauseAndResumeKeepThePlace) {
    Mixer m;
    m.playMusic(constant(48000, 1, 100, 500), false);
    m.playEffect(7, constant(48000, 1, 100, 1000), {});
    m.playEffect(8, constant(48000, 1, 100, 2000), {});
    // Uses up 60 of the 100 frames, which leaves 40 for the music and for effects 7 and 8.
    mixFrames(m, 60);
    m.pauseMusic(true);
    m.pauseAllEffects(true);
    m.playEffect(9, constant(48000, 1, 100, 4000), {});  // started in the background: waits
    // A mixer whose sounds are all paused counts as silent, although none of them has finished.
    EXPECT_TRUE(m.silent());
    const auto paused = mixFrames(m, 500);
    EXPECT_EQ(soundingFrames(paused), 0u);
    m.pauseMusic(false);
    m.pauseAllEffects(false);
    // Paused by itself after the common resume, so it stays quiet while the others go on.
    m.pauseEffect(8, true);
    // One frame more than effect 9 lasts, so that its end at frame 100 can be seen.
    const auto resumed = mixFrames(m, 101);
    EXPECT_EQ(resumed[0], 5500);               // music and effects 7 and 9, not the paused 8
    EXPECT_EQ(soundingFrames(resumed), 100u);  // 9 from its start
    // After 40 frames the music and effect 7 are used up, and effect 9 sounds alone at 4000.
    EXPECT_EQ(resumed[2 * 40], 4000);
    m.stopEffect(8);
    EXPECT_TRUE(m.silent());
    EXPECT_FALSE(m.musicPlaying());  // played to its end
}

TEST(Decoder, ReadsWavOggAndMp3AndRefusesOtherFiles) {
    testsupport::TempDir dir("citadel-decoder");
    const auto tone = testsupport::squareWave(44100, 2, 0.2, 8000);
    const struct {
        const char* file;
        int format;
    } cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"a.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"a.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(testsupport::writeSound(dir.path() / c.file, c.format, tone));
        std::string error;
        engine::SoundPtr s = engine::decodeSound((dir.path() / c.file).string(), error);
        ASSERT_NE(s, nullptr) << error;
        EXPECT_EQ(s->rate, 44100);
        EXPECT_EQ(s->channels, 2);
        // The length has to match exactly even for the lossy formats, so padding added by an
        // encoder must not show up as extra frames.
        EXPECT_EQ(size_t(s->frames()), tone.frames());
        int16_t peak = 0;
        for (int16_t v : s->samples) peak = std::max<int16_t>(peak, v);
        // Lossy coding changes the wave, so half of the original level of 8000 is enough to show
        // that real sound came out.
        EXPECT_GT(peak, 4000);
    }
    testsupport::TempDir other("citadel-decoder");
    std::ofstream(other.path() / "b.ogg") << "not a sound";
    std::string error;
    EXPECT_EQ(engine::decodeSound((other.path() / "b.ogg").string(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

// The WAV of a run: exactly the mix, on the clock it is given, with a header others read.
TEST(MixAudio, WritesTheMixOnTheClockItIsGiven) {
    testsupport::TempDir dir("citadel-mixaudio");
    // 0.01 s at 48000 Hz is 480 frames. It has the rate of the mix, so it passes through without
    // resampling and can be compared sample by sample.
    const auto click = testsupport::squareWave(48000, 1, 0.01, 3000);
    ASSERT_TRUE(testsupport::writeWav(dir.path() / "click.wav", click));
    std::ofstream(dir.path() / "bad.wav") << "RIFF, but no sound";
    const std::string out = (dir.path() / "run.wav").string();
    std::string error;
    auto audio = engine::MixAudio::create({false, out}, error);
    ASSERT_NE(audio, nullptr) << error;
    engine::LogCapture log;
    // 0.25 s of silence puts the click at frame 0.25 * 48000 = 12000.
    audio->advance(0.25);
    audio->playEffect(1, (dir.path() / "click.wav").string(), {false, 1, -1, 1});
    audio->playEffect(2, (dir.path() / "bad.wav").string(), {});
    // The same unreadable file a second time: it is reported once, and the run goes on without it.
    audio->playEffect(3, (dir.path() / "bad.wav").string(), {});
    audio->advance(0.5);
    // Called before the file is read back, so that the output is complete. The two advances make
    // 0.75 s, or 36000 frames.
    audio->finish();
    EXPECT_EQ(log.count("SimpleAudioEngine: cannot decode " + (dir.path() / "bad.wav").string()), 1u);

    bool ok = false;
    const auto wav = testsupport::readSound(out, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.frames(), 36000u);
    EXPECT_EQ(testsupport::firstSound(wav), 12000u);
    // Panned fully left at full gain, the click must appear unchanged on the left and leave the
    // right at exactly 0.
    for (size_t f = 0; f < click.frames(); ++f) {
        ASSERT_EQ(wav.samples[(12000 + f) * 2], click.samples[f]) << f;
        ASSERT_EQ(wav.samples[(12000 + f) * 2 + 1], 0) << f;
    }
    // With nothing left to find, the search returns the frame count, so the rest of the file is
    // silent.
    EXPECT_EQ(testsupport::firstSound(wav, 12000 + click.frames()), wav.frames());

    // The directory does not exist, so the failure comes from create itself and not from a later
    // write.
    EXPECT_EQ(engine::MixAudio::create({false, (dir.path() / "no/such/run.wav").string()}, error), nullptr);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}
