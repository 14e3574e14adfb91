/*
 * Checks how name and value entries from an XML file become a lookup table plus typed settings:
 * three flags and two server addresses. Loading fills the table and then derives the settings from
 * it, so later changes to one side do not reach the other. Repeated loads on one object add to its
 * table. Failed loads differ in what they leave behind, and the tests fix that for each kind of
 * failure.
 */
#include "data/SystemManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../data/DataTestSupport.h"

namespace {

// Adds the declaration and root element, so the cases list only their entries.
std::string systemXml(const std::string& entries) {
    return "<?xml version=\"1.0\"?><system>" + entries + "</system>";
}

// The loaded field is the expected return value of load. It can be false even though the entries
// were read and the flags set.
struct FlagCase {
    const char* label;
    std::string entries;
    bool loaded;
    bool showFps, testMode, forceUpdate;
    std::string serverList, testServerList;
};

TEST(SystemManager, LoadTurnsEntriesIntoTypedValues) {
    const std::string defaultList = SystemManager::kDefaultServerListURL;
    const std::string defaultTestList = SystemManager::kDefaultTestServerListURL;
    // An empty server list address makes load return false, but only after the settings were
    // derived, so showFps is true. An entry lacking its name or value fails earlier: no flag is
    // set and even the default addresses are not filled in. Flags need the exact text "true", so
    // other case, "1" or a leading blank all give false.
    const std::vector<FlagCase> cases = {
        {"all set",
         R"(<e name="showFps" value="true"/><e name="test" value="true"/><e name="forceUpdate" value="true"/>)"
         R"(<e name="server_list_url" value="http://a/list"/><e name="test_server_list_url" value="http://a/test"/>)",
         true, true, true, true, "http://a/list", "http://a/test"},
        {"only exact true counts",
         R"(<e name="showFps" value="TRUE"/><e name="test" value="1"/><e name="forceUpdate" value=" true"/>)",
         true, false, false, false, defaultList, defaultTestList},
        {"empty file of entries", "", true, false, false, false, defaultList, defaultTestList},
        {"empty server list loads but fails",
         R"(<e name="server_list_url" value=""/><e name="showFps" value="true"/>)", false, true, false, false,
         "", defaultTestList},
        {"later entry wins", R"(<e name="test" value="true"/><e name="test" value="false"/>)", true, false,
         false, false, defaultList, defaultTestList},
        {"entry without value stops the load", R"(<e name="showFps" value="true"/><e name="test"/>)", false,
         false, false, false, "", ""},
        {"entry without name stops the load", R"(<e value="true"/>)", false, false, false, false, "", ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // Each case needs a new object, because the table and the addresses would carry over from
        // the case before.
        SystemManager system;
        std::string path = dir.write("config/System.xml", systemXml(c.entries));
        EXPECT_EQ(system.load(path.c_str()), c.loaded) << c.label;
        EXPECT_EQ(system.getShowFps(), c.showFps) << c.label;
        EXPECT_EQ(system.getTestMode(), c.testMode) << c.label;
        EXPECT_EQ(system.getForceUpdate(), c.forceUpdate) << c.label;
        EXPECT_EQ(system.getServerListURL(), c.serverList) << c.label;
        EXPECT_EQ(system.getTestServerListURL(), c.testServerList) << c.label;
    }
}

TEST(SystemManager, FailedLoadClearsFlagsAndKeepsAddresses) {
    TempDir dir;
    SystemManager system;
    std::string good =
        dir.write("good.xml", systemXml(R"(<e name="showFps" value="true"/><e name="test" value="true"/>)"
                                        R"(<e name="server_list_url" value="http://kept"/>)"));
    ASSERT_TRUE(system.load(good.c_str()));
    // A missing file resets the flags but leaves the addresses and the table from the good load.
    // Afterwards getShowFps and getConfig("showFps") disagree, as the checks below show.
    EXPECT_FALSE(system.load((dir.folder() + "missing.xml").c_str()));
    EXPECT_FALSE(system.getShowFps());
    EXPECT_FALSE(system.getTestMode());
    EXPECT_EQ(system.getServerListURL(), "http://kept");
    EXPECT_EQ(system.getConfig("showFps"), "true");  // the table keeps what it had
}

TEST(SystemManager, ConfigLookupAndChange) {
    TempDir dir;
    SystemManager system;
    std::string path =
        dir.write("s.xml", systemXml(R"(<e name="showFps" value="false"/><e name="empty" value=""/>)"
                                     R"(<e name="packageUrl" value="http://u/%s/%s.zip"/>)"));
    ASSERT_TRUE(system.load(path.c_str()));
    // The placeholders come back untouched: the lookup does no formatting.
    EXPECT_EQ(system.getConfig("packageUrl", "x"), "http://u/%s/%s.zip");
    // An entry that exists with an empty value is not missing, so the fallback is not used.
    EXPECT_EQ(system.getConfig("empty", "fallback"), "");
    EXPECT_EQ(system.getConfig("absent", "fallback"), "fallback");
    EXPECT_EQ(system.getConfig("absent"), "");
    EXPECT_EQ(system.getConfig("absent", nullptr), "");

    // Only existing entries can be changed. An unknown name is ignored rather than added.
    system.setConfig("absent", "v");
    EXPECT_EQ(system.getConfig("absent", "x"), "x");
    system.setConfig("showFps", "true");
    EXPECT_EQ(system.getConfig("showFps"), "true");
    // The flag was derived during load, so changing the table entry does not switch it.
    EXPECT_FALSE(system.getShowFps());

    system.setTestMode(true);
    system.setForceUpdate(true);
    EXPECT_TRUE(system.getTestMode());
    EXPECT_TRUE(system.getForceUpdate());
    // The reverse holds too: setting the flag directly writes nothing to the table, so the
    // fallback is returned.
    EXPECT_EQ(system.getConfig("test", "unset"), "unset");
}

TEST(SystemManager, SecondLoadAddsEntriesAndRecomputes) {
    TempDir dir;
    SystemManager system;
    std::string first =
        dir.write("1.xml", systemXml(R"(<e name="showFps" value="true"/><e name="a" value="1"/>)"));
    std::string second =
        dir.write("2.xml", systemXml(R"(<e name="showFps" value="no"/><e name="b" value="2"/>)"));
    ASSERT_TRUE(system.load(first.c_str()));
    EXPECT_TRUE(system.getShowFps());
    ASSERT_TRUE(system.load(second.c_str()));
    // The second file replaces the value with "no", and the flag is derived again from that. Entry
    // "a" from the first file stays.
    EXPECT_FALSE(system.getShowFps());
    EXPECT_EQ(system.getConfig("a"), "1");
    EXPECT_EQ(system.getConfig("b"), "2");
}

TEST(SystemManager, DemoConfigurationThroughTheSearchPaths) {
    // The path given to load is relative, so it is found through this search path.
    useSearchPaths({std::string(CITADEL_SOURCE_DIR) + "/examples/demo/"});
    SystemManager system;
    EXPECT_TRUE(system.load("config/System.xml"));
    EXPECT_FALSE(system.getShowFps());
    EXPECT_FALSE(system.getServerListURL().empty());
    // The search paths belong to the shared FileUtils and would otherwise reach later tests. The
    // checks above do not abort on failure, so this line is still reached.
    engine::FileUtils::getInstance()->reset();
}

TEST(SystemManager, IsASingleton) {
    // Only getInstance gives the shared object. The other tests construct their own, so they can't
    // disturb each other through it.
    EXPECT_EQ(SystemManager::getInstance(), SystemManager::getInstance());
}

}  // namespace
