#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/ProcessState.h"
#include "../support/TempDir.h"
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

// A fresh process on a 960 by 640 screen with an asset folder of the test's own as the only search path.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::freshProcessState();
        testsupport::useTestScreen();
        engine::FileUtils::getInstance()->setSearchPaths({_assets.folder()});
    }
    void TearDown() override { testsupport::freshProcessState(); }
    // Writes a file below the asset folder and drops the file cache, so the engine sees the new text.
    void writeAsset(const std::string& name, const std::string& text) {
        _assets.write(name, text);
        engine::FileUtils::getInstance()->purgeCachedEntries();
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
    testsupport::TempDir _assets{"citadel_scene"};
    const std::filesystem::path _dir = _assets.path();
};
