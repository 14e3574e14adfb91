// What the update tests share: the test HTTP server and zip writer, and a fresh engine with its own
// writable and cache folders.
#pragma once

#include <functional>

#include "../support/ProcessState.h"
#include "../support/TempDir.h"
#include "../support/TestEngine.h"
#include "TestHttpServer.h"
#include "engine/base/Application.h"
#include "engine/base/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "update/UpdateWorkers.h"

namespace updatetest {

using testsupport::runFrames;
using testsupport::runFramesUntil;

class TestApplication : public engine::Application {
public:
    bool onLaunch() override { return true; }
};

// A fresh engine whose writable and cache folders are the test's own, with an application object
// whose version name the test sets.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::freshProcessState();
        fs::create_directories(_root / "data");
        fs::create_directories(_root / "cache");
        fs::create_directories(_root / "assets");
        auto* files = engine::FileUtils::getInstance();
        files->setDefaultResourceRootPath((_root / "assets").string());
        files->setWritablePath((_root / "data").string());
        files->setCachePath((_root / "cache").string());
        files->setSearchPaths({});
        _app.setVersionName("1.0.0");
    }
    void TearDown() override { testsupport::freshProcessState(); }
    static std::string key(const char* name) {
        return engine::UserDefault::getInstance()->getStringForKey(name);
    }
    static void setKey(const char* name, const std::string& value) {
        engine::UserDefault::getInstance()->setStringForKey(name, value);
    }

    testsupport::TempDir _folder{"citadel_update"};
    const fs::path _root = _folder.path();
    TestApplication _app;
};

}  // namespace updatetest
