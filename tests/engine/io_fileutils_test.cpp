/*
 * Checks how names are resolved to files through an ordered list of search paths, how the results
 * are cached, and how files and directories are written, copied and removed. Three temporary
 * folders play the package root, the writable folder and the download folder. Files written
 * through a TempDir bypass FileUtils, so its cache does not learn of them; the tests use this to
 * tell a remembered answer from a new lookup.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BaseFixture.h"
#include "engine/io/FileUtils.h"

using namespace engine;
using testsupport::TempDir;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::freshEngineState();
        fu->setDefaultResourceRootPath(assets.folder());
        fu->setWritablePath(data.folder());
    }
    void TearDown() override { testsupport::freshEngineState(); }
    // Fetched when the fixture is built and used after freshEngineState, so that call must leave
    // this instance alive.
    FileUtils* fu = FileUtils::getInstance();
    TempDir assets, data, download;
};

}  // namespace

TEST_F(FileUtilsTest, SearchOrderAsStartUpSetsIt) {
    // Front additions go before the package root, the download directory last so it ends up first;
    // later additions go after it, a relative one below the root.
    fu->addSearchPath(fu->getWritablePath(), true);
    // The list is now download, writable, root. The two script folders added next go behind the
    // root, and "script" without a leading slash becomes a folder below the root.
    fu->addSearchPath(download.folder(), true);
    fu->addSearchPath(download.folder() + "script");
    fu->addSearchPath("script");
    fu->addSearchPath("script");            // no duplicates
    fu->addSearchPath(assets.folder(), false);  // the root itself is already there
    EXPECT_EQ(fu->getSearchPaths(),
              (std::vector<std::string>{download.folder(), data.folder(), assets.folder(), download.folder() + "script/",
                                        assets.folder() + "script/"}));

    assets.write("script/logo/logo_widget.lua", "packaged");
    // The first four search paths have no such file, so the last one answers.
    EXPECT_EQ(fu->fullPathForFilename("logo/logo_widget.lua"), assets.folder() + "script/logo/logo_widget.lua");
    download.write("script/logo/logo_widget.lua", "downloaded");
    // The name is cached with its packaged location; without the purge the downloaded file would
    // not be found.
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->getStringFromFile("logo/logo_widget.lua"), "downloaded");

    assets.write("config/System.xml", "packaged");
    EXPECT_EQ(fu->getStringFromFile("config/System.xml"), "packaged");
    data.write("config/System.xml", "writable");
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->getStringFromFile("config/System.xml"), "writable");
}

TEST_F(FileUtilsTest, CacheHoldsUntilPurged) {
    fu->addSearchPath(download.folder(), true);
    assets.write("data/String.xml", "old");
    EXPECT_EQ(fu->getStringFromFile("data/String.xml"), "old");
    // Lies in an earlier search path than the old file, yet is ignored as long as the cached
    // location stands.
    download.write("data/String.xml", "new");
    EXPECT_EQ(fu->getStringFromFile("data/String.xml"), "old");  // the resolved name is cached
    fu->purgeCachedEntries();
    EXPECT_EQ(fu->getStringFromFile("data/String.xml"), "new");
    // A miss is remembered as well, until a purge, a change of the search paths or a write through
    // the file utilities.
    const struct {
        const char* name;
        std::function<void()> forget;
    } forgets[] = {
        {"purge", [&] { fu->purgeCachedEntries(); }},
        {"search paths", [&] { fu->addSearchPath("extra"); }},
        {"write", [&] { fu->writeStringToFile("y", data.folder() + "other.txt"); }},
        {"rename", [&] { fu->renameFile(data.folder() + "other.txt", data.folder() + "moved.txt"); }},
        {"remove", [&] { fu->removeFile(data.folder() + "moved.txt"); }},
        {"root", [&] { fu->setDefaultResourceRootPath(assets.folder()); }},
    };
    int n = 0;
    for (const auto& f : forgets) {
        // A new name for each round, because the purge of an earlier round would have cleared the
        // miss of a reused one.
        const std::string name = "data/missing" + std::to_string(n++) + ".xml";
        EXPECT_EQ(fu->fullPathForFilename(name), "") << f.name;
        download.write(name, "x");
        // The file exists by now, but the miss remembered two lines above still answers.
        EXPECT_FALSE(fu->isFileExist(name)) << f.name;
        f.forget();
        EXPECT_TRUE(fu->isFileExist(name)) << f.name;
    }
    // Absolute names never go through the cache.
    const std::string absolute = download.folder() + "late.txt";
    EXPECT_FALSE(fu->isFileExist(absolute));
    download.write("late.txt", "x");
    EXPECT_TRUE(fu->isFileExist(absolute));
}

TEST_F(FileUtilsTest, SetSearchPathsKeepsTheDefaultLocation) {
    fu->setSearchPaths({download.folder(), "res"});
    EXPECT_EQ(fu->getSearchPaths(),
              (std::vector<std::string>{download.folder(), assets.folder() + "res/", assets.folder()}));
    // The root stood last and is moved, not added again, so the size stays 3.
    fu->addSearchPath(assets.folder(), true);  // moving to the front keeps one entry
    EXPECT_EQ(fu->getSearchPaths().front(), assets.folder());
    EXPECT_EQ(fu->getSearchPaths().size(), 3u);
}

TEST_F(FileUtilsTest, AbsoluteNamesPassThroughWhenTheyExist) {
    const std::string file = data.write("abs.txt", "abc");
    EXPECT_EQ(fu->fullPathForFilename(file), file);
    EXPECT_EQ(fu->fullPathForFilename(data.folder() + "nope.txt"), "");
    EXPECT_EQ(fu->fullPathForFilename(""), "");
    EXPECT_EQ(fu->fullPathForFilename(data.folder()), "");  // a directory is not a file
    EXPECT_EQ(fu->getDataFromFile(file), (std::vector<unsigned char>{'a', 'b', 'c'}));
    EXPECT_EQ(fu->getFileSize(file), 3);
    EXPECT_TRUE(fu->getDataFromFile("missing").empty());
    EXPECT_EQ(fu->getStringFromFile("missing"), "");
}

TEST_F(FileUtilsTest, DirectoriesAndWrites) {
    const std::string deep = data.folder() + "a/b/c";
    EXPECT_TRUE(fu->createDirectory(deep));
    EXPECT_TRUE(fu->isDirectoryExist(deep));
    EXPECT_TRUE(fu->writeStringToFile("text", deep + "/f.txt"));
    EXPECT_EQ(fu->getStringFromFile(deep + "/f.txt"), "text");
    // The directory still holds b/c/f.txt, so removal takes the contents along.
    EXPECT_TRUE(fu->removeDirectory(data.folder() + "a"));
    EXPECT_FALSE(fu->isDirectoryExist(data.folder() + "a"));
    // Writing does not create missing parent folders, unlike copyAsset, which makes db/ for its
    // destination.
    EXPECT_FALSE(fu->writeStringToFile("x", data.folder() + "no/such/dir/f.txt"));
    assets.write("publish/ui/x.json", "{}");
    EXPECT_TRUE(fu->isDirectoryExist("publish/ui"));  // relative: through the search paths
    EXPECT_TRUE(fu->removeFile(data.write("gone.txt", "")));
    // The file was removed by the line above, and removing a file that is not there counts as
    // failure.
    EXPECT_FALSE(fu->removeFile(data.folder() + "gone.txt"));
}

TEST_F(FileUtilsTest, PathsEndInSlash) {
    fu->setWritablePath(data.folder() + "w");
    fu->setCachePath(data.folder() + "c");
    // Both folders were given without a final slash; callers append file names directly, so the
    // getter has to supply it.
    EXPECT_EQ(fu->getWritablePath(), data.folder() + "w/");
    EXPECT_EQ(fu->getCachePath(), data.folder() + "c/");
    EXPECT_EQ(fu->getDefaultResourceRootPath(), assets.folder());
}

TEST_F(FileUtilsTest, CopyAsset) {
    // The length is passed because the first byte is zero and would otherwise end the text at
    // once.
    assets.write("db/hero.db", std::string("\0\1\2", 3));
    const std::string dest = data.folder() + "db/hero.db";
    EXPECT_TRUE(fu->copyAsset("db/hero.db", dest));
    EXPECT_EQ(fu->getDataFromFile(dest), (std::vector<unsigned char>{0, 1, 2}));
    LogCapture cap;
    EXPECT_FALSE(fu->copyAsset("db/none.db", data.folder() + "none.db"));
    // The log must name the asset that could not be copied.
    EXPECT_TRUE(cap.contains("db/none.db"));
}
