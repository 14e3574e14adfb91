/*
 * Checks the life of reference-counted objects: counting, the autorelease pool emptied at the end
 * of a frame, copying, and the notice to the script engine on destruction. Counted objects add one
 * to a shared counter when they die, which lets a test see a death without touching the dead
 * object.
 */
#include <gtest/gtest.h>

#include "BaseFixture.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"
#include "engine/base/ScriptSupport.h"

using namespace engine;
using enginetest::EngineTest;

namespace {

class Counted : public Ref {
public:
    explicit Counted(int* deaths) : _deaths(deaths) {}
    // A copy shares the counter of its source, so both deaths are added to the same number.
    Counted(const Counted&) = default;
    ~Counted() override { ++*_deaths; }
    int value = 0;

private:
    int* _deaths;
};

struct RecordingScriptEngine : ScriptEngineProtocol {
    std::vector<Ref*> removed;
    void removeScriptObjectByObject(Ref* obj) override { removed.push_back(obj); }
};

class RefTest : public EngineTest {};

}  // namespace

TEST_F(RefTest, RetainReleaseAndThePoolAtFrameEnd) {
    int deaths = 0;
    auto* kept = autoreleased(new Counted(&deaths));
    auto* dropped = autoreleased(new Counted(&deaths));
    kept->retain();
    // One from new and one from retain; autoreleasing takes nothing off until the pool is cleared.
    EXPECT_EQ(kept->getReferenceCount(), 2u);
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(dropped));
    frame();
    EXPECT_EQ(deaths, 1);  // the unkept object died with the pool
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_EQ(AutoreleasePool::getInstance()->size(), 0u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST_F(RefTest, ObjectsAutoreleasedWhileClearingWaitForTheNextClear) {
    int deaths = 0;
    struct Chain : Counted {
        using Counted::Counted;
        Counted* next = nullptr;
        ~Chain() override {
            // Runs while the pool is being cleared, so the pool must accept a new entry during its
            // own clear and keep it for the next one.
            if (next) next->autorelease();
        }
    };
    auto* first = autoreleased(new Chain(&deaths));
    first->next = new Counted(&deaths);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(AutoreleasePool::getInstance()->size(), 1u);
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(deaths, 2);
}

TEST_F(RefTest, CopyIsANewObjectWithoutScriptObject) {
    int deaths = 0;
    Counted original(&deaths);
    // Raises the count to 2, so a copy that took over the count would fail the checks for 1 below.
    original.retain();
    original._luaID = 42;
    original.value = 7;
    Counted copy(original);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_EQ(copy._luaID, 0);
    EXPECT_NE(copy._ID, original._ID);
    EXPECT_EQ(copy.value, 7);
    Counted assigned(&deaths);
    assigned = original;
    EXPECT_EQ(assigned.getReferenceCount(), 1u);
    EXPECT_EQ(assigned._luaID, 0);
    EXPECT_EQ(assigned.value, 7);
    // An object that dies with a nonzero _luaID is reported to the script engine; zeroing it keeps
    // this stack object out of that.
    original._luaID = 0;
}

TEST_F(RefTest, DestructionTellsTheScriptEngineOnlyForScriptedObjects) {
    RecordingScriptEngine script;
    ScriptEngineManager::getInstance()->setScriptEngine(&script);
    int deaths = 0;
    auto* plain = new Counted(&deaths);
    auto* scripted = new Counted(&deaths);
    scripted->_luaID = 5;
    plain->release();
    scripted->release();
    ASSERT_EQ(script.removed.size(), 1u);
    EXPECT_EQ(script.removed[0], scripted);

    // The manager was given the address of a local, so it has to let go before the test returns.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    auto* orphan = new Counted(&deaths);
    orphan->_luaID = 6;
    orphan->release();  // no engine installed: nothing to tell, nothing to crash
    EXPECT_EQ(deaths, 3);
}
