/*
 * Checks the key-value store that is kept in memory and written to keyvalue.xml in the writable
 * folder. Values are set, flushed and read back through reopen, which drops the instance and loads
 * the file again, so a test sees what reached the disk and not what memory still held. A flush
 * replaces the file as a whole and keeps the replaced one as .bak; a file that cannot be read is
 * set aside as .damaged and the backup is loaded. The tests also look at permissions, leftover
 * temporaries and bytes that XML cannot hold.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "BaseFixture.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"

using namespace engine;
using testsupport::TempDir;

namespace {

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::freshEngineState();
        // Comes before the first getInstance of a test, because the store reads its file from this
        // folder.
        FileUtils::getInstance()->setWritablePath(dir.folder());
    }
    void TearDown() override { testsupport::freshEngineState(); }
    // A fresh process: the store is read again from the file.
    UserDefault* reopen() {
        // Unflushed changes are lost here, and pointers from an earlier getInstance no longer
        // hold, so tests take the returned one.
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }
    std::string file() const { return dir.folder() + "keyvalue.xml"; }
    TempDir dir;
};

}  // namespace

TEST_F(UserDefaultTest, ValuesRoundTripThroughTheFile) {
    UserDefault* ud = UserDefault::getInstance();
    // Has the characters XML reserves, plus a newline, a tab and a trailing space, which an XML
    // reader may turn into plain spaces or trim in an attribute unless they are escaped.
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
    // Both searches stop at the same place only if the root element is written without attributes.
    EXPECT_EQ(xml.find("<store>"), xml.find("<store"));
}

TEST_F(UserDefaultTest, FileIsOwnerOnlyAndNoTemporaryRemains) {
    dir.write("keyvalue.xml", "<store/>");
    ::chmod(file().c_str(), 0644);  // an older, wider file is replaced by an owner-only one
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("token", "secret");
    ASSERT_TRUE(ud->flush());
    // The first flush replaces the 0644 file; the second replaces an owner-only one, which then
    // becomes the backup checked below.
    ASSERT_TRUE(ud->flush());
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((file() + ".bak").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the backup holds the token too";
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.folder())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    // The exact list proves that no temporary is left beside the store and its backup.
    EXPECT_EQ(names, (std::vector<std::string>{"keyvalue.xml", "keyvalue.xml.bak"}));
}

TEST_F(UserDefaultTest, ALeftoverTemporaryIsNeverFollowed) {
    const std::string victim = dir.write("victim.txt", "untouched");
    // If the flush opened this name and followed the link, the token would land in victim.txt.
    std::filesystem::create_symlink(victim, file() + ".tmp");
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("token", "secret");
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(victim), "untouched");
    // symlink_status looks at the link itself; a plain exists would follow it to the victim.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file() + ".tmp")));
    EXPECT_EQ(reopen()->getStringForKey("token"), "secret");
}

TEST_F(UserDefaultTest, FailedFlushKeepsTheOldFile) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("k", "old");
    ASSERT_TRUE(ud->flush());
    ud->setStringForKey("k", "new");
    ::chmod(dir.folder().c_str(), 0500);  // the folder takes no new file
    LogCapture cap;
    // The result is stored and the folder opened again before anything is checked, so neither the
    // skip nor a failed check leaves a folder that TempDir cannot clean up.
    const bool ok = ud->flush();
    ::chmod(dir.folder().c_str(), 0700);
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    EXPECT_FALSE(ok);
    EXPECT_TRUE(cap.contains("UserDefault::flush"));
    // The new value existed only in memory, and dropping the instance does not write it even
    // though the folder is writable again.
    EXPECT_EQ(reopen()->getStringForKey("k"), "old");
}

TEST_F(UserDefaultTest, EveryByteValueRoundTripsAndTheFileStaysReadable) {
    UserDefault* ud = UserDefault::getInstance();
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += char(b);
        // One key for each byte, so that a failure names the byte; the string with all 256 also
        // tests them side by side.
        ud->setStringForKey("byte" + std::to_string(b), std::string(1, char(b)));
    }
    ud->setStringForKey("all", all);
    // The explicit length of 7 keeps the zero byte and what follows it.
    ud->setStringForKey("token", std::string("abc\0def", 7));
    ud->setStringForKey("plain", "caf\xc3\xa9 & co\n");
    // These bytes encode a surrogate, and the next value is an overlong form of a slash; neither
    // is valid UTF-8, so neither can be written as XML text.
    ud->setStringForKey("surrogate", "\xed\xa0\x80");
    ud->setStringForKey("overlong", "\xc0\xaf");
    // Only values have a hexadecimal form. A control character in the key therefore costs the
    // whole entry, which is left out of the file and logged.
    ud->setStringForKey(std::string("bad\x01key", 7), "lost");
    LogCapture cap;
    ASSERT_TRUE(ud->flush());
    EXPECT_TRUE(cap.contains("that XML cannot carry is not written"));

    const std::string xml = FileUtils::getInstance()->getStringFromFile(file());
    // Two digits for each byte: abc gives 616263, the zero byte 00, and def 646566.
    EXPECT_NE(xml.find("<entry key=\"token\" value=\"61626300646566\" enc=\"hex\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<entry key=\"plain\" value=\"caf\xc3\xa9 &amp; co&#10;\"/>"), std::string::npos)
        << "text XML carries is written as before";
    EXPECT_NE(xml.find("<entry key=\"byte65\" value=\"A\"/>"), std::string::npos);

    ud = reopen();
    EXPECT_EQ(ud->getStringForKey("all"), all);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(ud->getStringForKey("byte" + std::to_string(b)), std::string(1, char(b))) << b;
    EXPECT_EQ(ud->getStringForKey("token"), std::string("abc\0def", 7));
    EXPECT_EQ(ud->getStringForKey("plain"), "caf\xc3\xa9 & co\n");
    EXPECT_EQ(ud->getStringForKey("surrogate"), "\xed\xa0\x80");
    EXPECT_EQ(ud->getStringForKey("overlong"), "\xc0\xaf");
    EXPECT_EQ(ud->getStringForKey("hidden", "none"), "none");

    // Written by hand: upper-case digits read too; a value that is not hexadecimal is dropped.
    dir.write("keyvalue.xml",
              "<store><entry key=\"a\" value=\"4A00\" enc=\"hex\"/>"
              "<entry key=\"b\" value=\"4g\" enc=\"hex\"/><entry key=\"c\" value=\"123\" enc=\"hex\"/>"
              "<entry key=\"d\" value=\"4a\" enc=\"other\"/></store>");
    ud = reopen();
    // 4A is the letter J and 00 a zero byte, hence the length of 2.
    EXPECT_EQ(ud->getStringForKey("a"), std::string("J\0", 2));
    // The g is not a hexadecimal digit, and c below has three digits, which do not make whole
    // bytes.
    EXPECT_FALSE(ud->hasKey("b"));
    EXPECT_FALSE(ud->hasKey("c"));
    // Another enc value is ignored and the text taken as it stands; decoded, it would have been J.
    EXPECT_EQ(ud->getStringForKey("d"), "4a");
}

TEST_F(UserDefaultTest, ADamagedFileIsKeptAsideAndTheBackupRead) {
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("token", "first");
    ASSERT_TRUE(ud->flush());
    ud->setStringForKey("token", "second");
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(file() + ".bak").find("first") != std::string::npos,
              true)
        << "the backup is the file the flush replaced";

    // Four kinds of damage: an empty file, one cut off inside an entry, one that is not XML, and
    // well-formed XML with a different root element.
    const char* damaged[] = {
        "",
        "<store><entry key=\"token\" value=\"1\"/><entry key=\"b\" val",
        "\x01\x02garbage\xff",
        "<other><entry key=\"token\" value=\"1\"/></other>",
    };
    for (const char* content : damaged) {
        dir.write("keyvalue.xml", content);
        LogCapture cap;
        ud = reopen();
        EXPECT_TRUE(cap.contains("UserDefault: keyvalue.xml is damaged, kept as keyvalue.xml.damaged"))
            << content;
        // The cut-off file still shows a readable token of 1, but nothing is salvaged from it; the
        // value comes from the backup.
        EXPECT_EQ(ud->getStringForKey("token"), "first") << content;
        EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(file() + ".damaged"), content);
        // The damaged file was moved, not copied, so the next flush finds nothing to replace and
        // the good backup stays as it is.
        EXPECT_FALSE(std::filesystem::exists(file()));
    }
    // The next flush writes a new store and leaves both the backup and the damaged file alone.
    ud->setStringForKey("token", "third");
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(reopen()->getStringForKey("token"), "third");
    EXPECT_NE(FileUtils::getInstance()->getStringFromFile(file() + ".bak").find("first"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(file() + ".damaged"));

    // Damaged with no usable backup: an empty store, and still no overwrite of what was there.
    dir.write("keyvalue.xml.bak", "<store");
    dir.write("keyvalue.xml", "<store><entry");
    ud = reopen();
    EXPECT_FALSE(ud->hasKey("token"));
    // A newly damaged file takes the place of the one set aside earlier.
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile(file() + ".damaged"), "<store><entry");
}

TEST_F(UserDefaultTest, EntriesReadAsWritten) {
    dir.write(
        "keyvalue.xml",
        "<store><entry key=\"a\"/><entry value=\"no key\"/><entry key=\"b\" value=\"2\"/>"
        "<entry key=\"big\" value=\"99999999999\"/><entry key=\"small\" value=\"-99999999999\"/></store>");
    UserDefault* ud = reopen();
    // The key is there without a value, so it reads as empty text and the fallback is not used.
    EXPECT_EQ(ud->getStringForKey("a", "none"), "");
    // The entry without a key before this one does not stop the reading.
    EXPECT_EQ(ud->getIntegerForKey("b"), 2);
    EXPECT_EQ(ud->getIntegerForKey("big"), INT32_MAX);  // out-of-range numbers saturate
    EXPECT_EQ(ud->getIntegerForKey("small"), INT32_MIN);
}

// The end of a run writes the store only when the file does not hold its values already.
TEST_F(UserDefaultTest, FlushChangesWritesOnlyWhatTheFileLacks) {
    namespace fs = std::filesystem;
    UserDefault* ud = UserDefault::getInstance();
    // Nothing has been set, but there is no file yet, and that alone counts as a difference.
    ASSERT_TRUE(ud->flushChanges());
    ASSERT_TRUE(fs::exists(file())) << "a fresh install gets its file";
    ud->setStringForKey("k", "v");
    ASSERT_TRUE(ud->flushChanges());
    ud = reopen();
    EXPECT_EQ(ud->getStringForKey("k"), "v");
    // A flush that replaces the file leaves a backup, so its absence later shows that nothing was
    // written, even if the clock is too coarse for the time check.
    fs::remove(file() + ".bak");
    const auto written = fs::last_write_time(file());
    ud->setStringForKey("k", "v");  // the same value again
    ASSERT_TRUE(ud->flushChanges());
    EXPECT_FALSE(fs::exists(file() + ".bak")) << "the file was left alone";
    EXPECT_EQ(fs::last_write_time(file()), written);
    ud->deleteValueForKey("k");
    ASSERT_TRUE(ud->flushChanges());
    // Deleting a key is a difference too and has to reach the file.
    EXPECT_FALSE(reopen()->hasKey("k"));
}
