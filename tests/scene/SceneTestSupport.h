#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/TestEngine.h"
#include "core/ExtraParams.h"
#include "engine/base/Director.h"
#include "engine/base/GLView.h"
#include "engine/io/FileUtils.h"
#include "scene/SceneManager.h"

// Records the codes (and bags) of the events it listens to. Its handlers go quiet when it dies, since
// the manager's event table outlives every test.
class EventRecorder {
public:
    explicit EventRecorder(std::initializer_list<int> codes) {
        for (int code : codes) listen(code);
    }
    void listen(int code) {
        std::weak_ptr<int> self = _token;
        SceneManager::getInstance()->registerEvent(
            static_cast<EventType>(code),
            [this, code](ExtraParams params) {
                codes.push_back(code);
                bags.push_back(params);
            },
            self);
    }
    std::vector<int> codes;
    std::vector<ExtraParams> bags;

private:
    std::shared_ptr<int> _token = std::make_shared<int>(0);
};

// A fresh engine with an asset folder of the test's own as the only search path.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { _dir = testsupport::startEngineWithAssetDir("citadel_scene_"); }
    void TearDown() override {
        SceneManager::getInstance()->destroy();
        engine::Director::getInstance()->reset();
        engine::FileUtils::getInstance()->reset();
        std::filesystem::remove_all(_dir);
    }
    void writeAsset(const std::string& name, const std::string& text) {
        testsupport::writeAssetFile(_dir, name, text);
    }
    // Copies a fixture folder below tests/fixtures/scene into the asset folder.
    void copyFixture(const std::string& folder) {
        std::filesystem::copy(
            std::filesystem::path(CITADEL_FIXTURES) / "scene" / folder, _dir,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        engine::FileUtils::getInstance()->purgeCachedEntries();
    }
    static void frame() { engine::Director::getInstance()->mainLoop(1.f / 60); }
    // init, then one frame so the first scene is running.
    static void start(const std::string& firstScene) {
        SceneManager::getInstance()->setFirstScene(firstScene);
        SceneManager::getInstance()->init();
        frame();
    }
    std::filesystem::path _dir;
};
