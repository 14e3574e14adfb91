/*
 * Checks that an Application object is what getInstance() returns for just as long as it lives,
 * and that Configuration gives a stored value or else the caller's fallback. TestApp logs the
 * lifecycle calls it overrides, so calls made through the base pointer can be compared with a
 * list.
 */
#include <gtest/gtest.h>

#include "BaseFixture.h"
#include "engine/base/Application.h"
#include "engine/base/Configuration.h"

using namespace engine;

namespace {

class TestApp : public Application {
public:
    bool onLaunch() override {
        calls.push_back("launch");
        return true;
    }
    void onEnterBackground() override { calls.push_back("background"); }
    std::vector<std::string> calls;
};

}  // namespace

TEST(Application, TheLiveObjectIsTheInstance) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApp app;
        Application* base = Application::getInstance();
        ASSERT_EQ(base, &app);
        base->onLaunch();
        base->onEnterBackground();
        base->onEnterForeground();  // the defaults do nothing
        base->onActivityStop();
        base->onActivityStart();
        EXPECT_EQ(app.calls, (std::vector<std::string>{"launch", "background"}));
        app.setVersionName("1.2.3");
        EXPECT_EQ(base->getVersionName(), "1.2.3");
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST(Configuration, ValuesByName) {
    Configuration* c = Configuration::getInstance();
    // This check and the next need the key to be unset beforehand; the test leaves it set when it
    // ends.
    EXPECT_EQ(c->getValue("test.configuration.key", "fallback"), "fallback");
    EXPECT_FALSE(c->hasValue("test.configuration.key"));
    c->setValue("test.configuration.key", "rgba4444");
    EXPECT_EQ(c->getValue("test.configuration.key"), "rgba4444");
    EXPECT_TRUE(c->hasValue("test.configuration.key"));
}
