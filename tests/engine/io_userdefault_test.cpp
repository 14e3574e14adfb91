#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base_fixture.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"

using namespace engine;
using enginetest::TempDir;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setWritablePath(dir.path);
        UserDefault::destroyInstance();
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        FileUtils::getInstance()->reset();
    }
    // A fresh process: the store is read again from the file.
    UserDefault* reopen() {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }
    std::string file() const { return dir.path + "keyvalue.xml"; }
    TempDir dir;
};

}  // namespace

TEST_F(UserDefaultTest, ValuesRoundTripThroughTheFile) {
    UserDefault* ud = UserDefault::getInstance();
    const std::string tricky = "a<b>&c\"d'e\n\tend ";
    ud->setStringForKey("token", tricky);
    ud->setStringForKey("k&<\"", "v");
    ud->setBoolForKey("sound_mute", true);
    ud->setIntegerForKey("current-version-code", -42);
    ud->setFloatForKey("f", 0.1f);
    ud->setDoubleForKey("d", 0.1);
    ud->setStringForKey("gone", "x");
    ud->deleteValueForKey("gone");
    ASSERT_TRUE(ud->flush());

    ud = reopen();
    EXPECT_EQ(ud->getStringForKey("token"), tricky);
    EXPECT_EQ(ud->getStringForKey("k&<\""), "v");
    EXPECT_TRUE(ud->getBoolForKey("sound_mute"));
    EXPECT_EQ(ud->getIntegerForKey("current-version-code"), -42);
    EXPECT_FLOAT_EQ(ud->getFloatForKey("f"), 0.1f);
    EXPECT_DOUBLE_EQ(ud->getDoubleForKey("d"), 0.1);
    EXPECT_FALSE(ud->hasKey("gone"));
    EXPECT_EQ(ud->getStringForKey("missing", "fallback"), "fallback");
    EXPECT_TRUE(ud->getBoolForKey("missing", true));
    EXPECT_EQ(ud->getIntegerForKey("missing", 7), 7);

    const std::string xml = FileUtils::getInstance()->getStringFromFile(file());
    EXPECT_NE(xml.find("<entry key=\"sound_mute\" value=\"true\"/>"), std::string::npos);
    EXPECT_EQ(xml.find("<store>"), xml.find("<store"));
}

TEST_F(UserDefaultTest, FileIsOwnerOnlyAndNoTemporaryRemains) {
    dir.write("keyvalue.xml", "<store/>");
    ::chmod(file().c_str(), 0644);  // an older, wider file is replaced by an owner-only one
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("token", "secret");
    ASSERT_TRUE(ud->flush());
    ASSERT_TRUE(ud->flush());
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"keyvalue.xml"}));
}

TEST_F(UserDefaultTest, ALeftoverTemporaryIsNeverFollowed) {
    const std::string victim = dir.write("victim.txt", "untouched");
    std::filesystem::create_symlink(victim, file() + ".tmp");
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("token", "secret");
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(victim), "untouched");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file() + ".tmp")));
    EXPECT_EQ(reopen()->getStringForKey("token"), "secret");
}

TEST_F(UserDefaultTest, FailedFlushKeepsTheOldFile) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("k", "old");
    ASSERT_TRUE(ud->flush());
    ud->setStringForKey("k", "new");
    ::chmod(dir.path.c_str(), 0500);  // the folder takes no new file
    LogCapture cap;
    const bool ok = ud->flush();
    ::chmod(dir.path.c_str(), 0700);
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    EXPECT_FALSE(ok);
    EXPECT_TRUE(cap.contains("UserDefault::flush"));
    EXPECT_EQ(reopen()->getStringForKey("k"), "old");
}

TEST_F(UserDefaultTest, DamagedFilesReadAsAnEmptyStore) {
    const char* damaged[] = {
        "",
        "<store><entry key=\"a\" value=\"1\"/><entry key=\"b\" val",
        "\x01\x02garbage\xff",
        "<other><entry key=\"a\" value=\"1\"/></other>",
    };
    for (const char* content : damaged) {
        dir.write("keyvalue.xml", content);
        UserDefault* ud = reopen();
        EXPECT_FALSE(ud->hasKey("a")) << content;
        EXPECT_EQ(ud->getStringForKey("a", "none"), "none");
    }
    dir.write(
        "keyvalue.xml",
        "<store><entry key=\"a\"/><entry value=\"no key\"/><entry key=\"b\" value=\"2\"/>"
        "<entry key=\"big\" value=\"99999999999\"/><entry key=\"small\" value=\"-99999999999\"/></store>");
    UserDefault* ud = reopen();
    EXPECT_EQ(ud->getStringForKey("a", "none"), "");
    EXPECT_EQ(ud->getIntegerForKey("b"), 2);
    EXPECT_EQ(ud->getIntegerForKey("big"), INT32_MAX);  // out-of-range numbers saturate
    EXPECT_EQ(ud->getIntegerForKey("small"), INT32_MIN);
}
