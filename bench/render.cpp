// Drawing the demo's screens into a 1280x720 frame on each backend (software, and OpenGL ES in a
// surfaceless context: Mesa's llvmpipe here, not a GPU), against the floor of touching every byte of
// that frame once (a memset; a memcpy for the login). Rows: the login (background, login and options
// panels), the city (its layout and buildings), 10,000 sprites of one texture, and a snapshot (draw,
// read-back and PNG file; reference_png writes the same frame's PNG alone, reference_draw draws it). The GL rows count their
// draw calls and texture uploads per frame (first_frame_uploads: the frame that uploaded them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Configuration.h"
#include "engine/base/Director.h"
#include "engine/base/GLView.h"
#include "engine/io/FileUtils.h"
#include "engine/nodes/Scene.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/render/software/SoftwareRenderer.h"
#include "engine/studio/GUIReader.h"
#include "engine/ui/Widget.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

enum Screen { kLogin, kCity, kSprites, kScreenCount };

// The three screens as layers of one scene, one shown at a time, at 960x640 design units and a fixed
// height, as the demo's launch sets the view up.
struct Screens {
    engine::Node* layers[kScreenCount] = {};
    engine::SoftwareRenderer software;
    std::unique_ptr<engine::GLRenderer> gl;
    engine::Renderer::Stats firstGlFrame[kScreenCount];
    std::string error;

    Screens() {
        auto* director = engine::Director::getInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(CITADEL_SOURCE_DIR "/examples/demo/");
        engine::Configuration::getInstance()->setValue("texture.pixel_format_for_png", "rgba4444");
        engine::GLView* view = engine::GLView::create("bench");
        view->setFrameSize(kWidth, kHeight);
        view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::FIXED_HEIGHT);
        director->setOpenGLView(view);
        if (!software.setFrameSize(kWidth, kHeight, error)) return;
        engine::Scene* scene = engine::Scene::create();
        for (auto*& layer : layers) {
            layer = engine::Node::create();
            scene->addChild(layer);
        }
        int z = 0;
        for (const char* layout :
             {"publish/ui_login_bg/ui_login_bg.ExportJson", "publish/ui_login/ui_login.ExportJson",
              "publish/ui_login_options/ui_login_options.ExportJson"}) {
            if (!add(layers[kLogin], layout, z++)) return;
        }
        if (!add(layers[kCity], "publish/ui_city/ui_city.ExportJson", 0)) return;
        const struct {
            const char* image;
            float x, y;
        } buildings[] = {{"publish/ui_city/barracks.png", 300, 380},
                         {"publish/ui_city/castle.png", 560, 420},
                         {"publish/ui_city/farm.png", 180, 220}};
        for (const auto& b : buildings) {
            engine::Sprite* s = engine::Sprite::create(b.image);
            if (!s) {
                fail(b.image);
                return;
            }
            s->setPosition(b.x, b.y);
            layers[kCity]->addChild(s, 1);
        }
        for (int i = 0; i < 10000; ++i) {
            engine::Sprite* s = engine::Sprite::create("publish/ui_city/farm.png");
            if (!s) {
                fail("publish/ui_city/farm.png");
                return;
            }
            s->setScale(0.1f);
            s->setPosition(float(i % 100) * 9.6f + 4, float(i / 100) * 6.4f + 4);
            layers[kSprites]->addChild(s);
        }
        director->runWithScene(scene);
        director->mainLoop(1.f / 60);  // enters the scene
        if (!engine::GLContext::createHeadless(error)) return;
        gl = std::make_unique<engine::GLRenderer>(engine::GLRenderer::Target::Offscreen);
        if (!gl->setFrameSize(kWidth, kHeight, error)) {
            gl.reset();
            return;
        }
        for (int s = 0; s < kScreenCount; ++s) {
            show(Screen(s));
            draw(software);  // decodes the images once
            draw(*gl);       // uploads their textures once
            firstGlFrame[s] = gl->stats();
        }
    }

    bool add(engine::Node* layer, const char* layout, int z) {
        engine::Widget* panel = engine::GUIReader::getInstance()->widgetFromJsonFile(layout);
        if (!panel) {
            fail(layout);
            return false;
        }
        layer->addChild(panel, z);
        return true;
    }
    void fail(const char* what) { error = std::string("the demo's ") + what + " did not load"; }

    void show(Screen screen) {
        for (int s = 0; s < kScreenCount; ++s) layers[s]->setVisible(s == screen);
    }
    engine::Renderer* backend(bool useGl) {
        return useGl ? static_cast<engine::Renderer*>(gl.get()) : &software;
    }

    static void draw(engine::Renderer& renderer) {
        auto* director = engine::Director::getInstance();
        director->setRenderer(&renderer);
        director->drawScene();
        // GL queues its work: the frame is drawn when the driver has finished it.
        if (engine::GLContext::get() && renderer.name() == std::string("gl"))
            engine::GLContext::get()->gl().Finish();
    }
};

Screens& screens() {
    static Screens* s = new Screens;
    return *s;
}

engine::Renderer* prepare(benchmark::State& state, Screen screen, bool useGl) {
    Screens& s = screens();
    engine::Renderer* r = s.backend(useGl);
    if (!s.error.empty() || !r) {
        state.SkipWithError(s.error.empty() ? "no OpenGL ES context" : s.error.c_str());
        return nullptr;
    }
    s.show(screen);
    return r;
}

void countWork(benchmark::State& state, Screen screen, const engine::Renderer& r, bool useGl) {
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (!useGl) return;
    state.counters["draw_calls"] = r.stats().drawCalls;
    state.counters["texture_uploads"] = r.stats().textureUploads;
    state.counters["first_frame_uploads"] = screens().firstGlFrame[screen].textureUploads;
}

void BM_Draw(benchmark::State& state, Screen screen, bool useGl) {
    engine::Renderer* r = prepare(state, screen, useGl);
    if (!r) return;
    for (auto _ : state) {
        Screens::draw(*r);
        benchmark::ClobberMemory();
    }
    countWork(state, screen, *r, useGl);
}

void BM_Snapshot(benchmark::State& state, bool useGl) {
    engine::Renderer* r = prepare(state, kLogin, useGl);
    if (!r) return;
    const std::string file = "/tmp/citadel-bench-snapshot-" + std::to_string(::getpid()) + ".png";
    std::string error;
    for (auto _ : state) {
        Screens::draw(*r);
        if (!r->writePng(file, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    ::unlink(file.c_str());
    countWork(state, kLogin, *r, useGl);
}

void BM_Png(benchmark::State& state) {
    Screens& s = screens();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    s.show(kLogin);
    Screens::draw(s.software);
    const std::string file = "/tmp/citadel-bench-png-" + std::to_string(::getpid()) + ".png";
    std::string error;
    for (auto _ : state)
        if (!s.software.writePng(file, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    ::unlink(file.c_str());
}

void BM_Memset(benchmark::State& state) {
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), value++, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Each row with its subject and the memset of the frame beside it.
const struct {
    const char* row;
    Screen screen;
} kDrawRows[] = {{"draw_login_1280x720", kLogin}, {"draw_city_1280x720", kCity}, {"sprites_10000", kSprites}};

[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& row : kDrawRows)
        for (bool useGl : {false, true}) {
            const std::string name = std::string(row.row) + (useGl ? "_gl" : "_software");
            benchmark::RegisterBenchmark((name + "/subject").c_str(), BM_Draw, row.screen, useGl)
                ->UseRealTime();
            benchmark::RegisterBenchmark((name + "/reference").c_str(), BM_Memset);
        }
    benchmark::RegisterBenchmark("draw_login_1280x720_software/reference_memcpy", BM_Memcpy);
    for (bool useGl : {false, true}) {
        const std::string name = std::string("snapshot_login_1280x720") + (useGl ? "_gl" : "_software");
        benchmark::RegisterBenchmark((name + "/subject").c_str(), BM_Snapshot, useGl)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/reference").c_str(), BM_Memset);
        benchmark::RegisterBenchmark((name + "/reference_png").c_str(), BM_Png);
        // What the snapshot adds to the frame: its PNG against the draw.
        if (!useGl)
            benchmark::RegisterBenchmark((name + "/reference_draw").c_str(), BM_Draw, kLogin, false)->UseRealTime();
    }
    return true;
}();

}  // namespace
