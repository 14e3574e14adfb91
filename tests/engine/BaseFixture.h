/*
 * Gives tests an engine that is reset before and after each one, plus a node and a scene that
 * append their lifecycle calls to a journal. A test passes its journal to create, drives frames
 * and compares the entries, so the order in which they arrive is what counts. Both kinds of object
 * keep a bare pointer and still write from their destructors, so the journal has to outlive them.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/EngineState.h"
#include "../support/TempDir.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/nodes/Scene.h"

namespace enginetest {

// A fresh engine before and after every test, so no scene, callback, listener or cached asset leaks
// across tests.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::freshEngineState(); }
    void TearDown() override { testsupport::freshEngineState(); }
    void frame(float dt = 1.f / 60) { engine::Director::getInstance()->mainLoop(dt); }
    // Outlives TearDown's reset, which may still destroy probes.
    std::vector<std::string> journal;
};

// A node that writes its lifecycle calls into a shared journal as "<name>:<call>".
class Probe : public engine::Node {
public:
    static Probe* create(const std::string& name, std::vector<std::string>* journal) {
        auto* p = new Probe;
        p->setName(name);
        p->_journal = journal;
        return engine::autoreleased(p);
    }
    void onEnter() override {
        // Noted ahead of the base call, so it precedes any entry made during that call.
        note("enter");
        Node::onEnter();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    void cleanup() override {
        // Cleanup is noted the other way round from enter and exit: entries made during the base
        // call come first.
        Node::cleanup();
        note("cleanup");
    }
    ~Probe() override { note("dtor"); }

private:
    void note(const char* what) {
        if (_journal) _journal->push_back(getName() + ":" + what);
    }
    std::vector<std::string>* _journal = nullptr;
};

// Unlike the probe node, it notes enter and exit after the base class has handled them, and it
// needs a non-null journal because it writes without a check.
class ProbeScene : public engine::Scene {
public:
    static ProbeScene* create(const std::string& name, std::vector<std::string>* journal) {
        auto* s = new ProbeScene;
        s->init();
        s->setName(name);
        s->_journal = journal;
        return engine::autoreleased(s);
    }
    void onEnter() override {
        Scene::onEnter();
        _journal->push_back(getName() + ":enter");
    }
    void onExit() override {
        Scene::onExit();
        _journal->push_back(getName() + ":exit");
    }
    void cleanup() override {
        Scene::cleanup();
        _journal->push_back(getName() + ":cleanup");
    }
    ~ProbeScene() override { _journal->push_back(getName() + ":dtor"); }

private:
    std::vector<std::string>* _journal = nullptr;
};

}  // namespace enginetest
