// Drawing the demo's login screen (background, login and options panels) into a 1280x720 frame,
// against the floor of touching every byte of that frame once: a memset and a memcpy of it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Configuration.h"
#include "engine/base/Director.h"
#include "engine/base/GLView.h"
#include "engine/io/FileUtils.h"
#include "engine/nodes/Scene.h"
#include "engine/render/software/SoftwareRenderer.h"
#include "engine/studio/GUIReader.h"
#include "engine/ui/Widget.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The demo's login scene as the launch sets it up: 960x640 design units at a fixed height.
struct LoginScreen {
    engine::SoftwareRenderer renderer;
    bool ok = false;

    LoginScreen() {
        auto* director = engine::Director::getInstance();
        engine::FileUtils::getInstance()->setDefaultResourceRootPath(CITADEL_SOURCE_DIR "/examples/demo/");
        engine::Configuration::getInstance()->setValue("texture.pixel_format_for_png", "rgba4444");
        engine::GLView* view = engine::GLView::create("bench");
        view->setFrameSize(kWidth, kHeight);
        view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::FIXED_HEIGHT);
        director->setOpenGLView(view);
        std::string error;
        if (!renderer.setFrameSize(kWidth, kHeight, error)) return;
        director->setRenderer(&renderer);
        engine::Scene* scene = engine::Scene::create();
        int z = 0;
        for (const char* layout :
             {"publish/ui_login_bg/ui_login_bg.ExportJson", "publish/ui_login/ui_login.ExportJson",
              "publish/ui_login_options/ui_login_options.ExportJson"}) {
            engine::Widget* panel = engine::GUIReader::getInstance()->widgetFromJsonFile(layout);
            if (!panel) return;
            scene->addChild(panel, z++);
        }
        director->runWithScene(scene);
        director->mainLoop(1.f / 60);  // enters the scene
        director->drawScene();         // decodes the textures once
        ok = true;
    }
};

LoginScreen& screen() {
    static LoginScreen* s = new LoginScreen;
    return *s;
}

void BM_DrawLogin(benchmark::State& state) {
    LoginScreen& s = screen();
    if (!s.ok) {
        state.SkipWithError("the demo's login panels did not load");
        return;
    }
    for (auto _ : state) {
        engine::Director::getInstance()->drawScene();
        benchmark::DoNotOptimize(s.renderer.pixels());
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawLogin)->Name("draw_login_1280x720/subject");

void BM_Memset(benchmark::State& state) {
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), value++, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memset)->Name("draw_login_1280x720/reference");

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kWidth) * kHeight * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy)->Name("draw_login_1280x720/reference_memcpy");

}  // namespace
