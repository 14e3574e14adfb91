/*
 * Packs in-memory entries into a zip, unpacks it into a temporary storage folder, and checks the
 * returned result, the files on disk and the captured log lines. The tests go through the
 * fixture's unpack(), so a case is just a list of entries, some with a link flag or a declared
 * size that differs from their content. The refusal tests also look at the disk, because a false
 * result alone would not show that nothing was written.
 */
#include "update/PackageArchive.h"

#include <gtest/gtest.h>

#include "UpdateTestSupport.h"
#include "engine/base/Log.h"

using namespace updatetest;

namespace {

class PackageArchiveTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        _storage = _root / "data" / "download";
        fs::create_directories(_storage);
    }
    // The zip lies in _root, outside _storage, so the tests that expect an empty storage folder
    // see only what unpacking wrote. Each call overwrites the previous package.
    bool unpack(const std::vector<ZipEntry>& entries) {
        const fs::path zip = _root / "package.zip";
        writeFile(zip, makeZip(entries));
        return unpackPackage(zip.string(), _storage.string() + "/");
    }

    fs::path _storage;
};

TEST_F(PackageArchiveTest, EntriesAreUnpackedWithTheirFolders) {
    ASSERT_TRUE(unpack({{"data/", ""}, {"data/hero/Formation.xml", "<formations/>"}, {"main.lua", "x"}}));
    EXPECT_EQ(readFile(_storage / "data/hero/Formation.xml"), "<formations/>");
    EXPECT_EQ(readFile(_storage / "main.lua"), "x");
}

// The valid ok.txt comes first in each archive, so its absence shows that one bad entry keeps out
// the good ones before it too.
TEST_F(PackageArchiveTest, ArchivesThatLeaveTheStorageFolderAreRefusedWhole) {
    // From data/download, both ../x and a/../../x resolve to this path, data/x.
    const fs::path outside = _root / "data" / "x";
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        const char* logged;
    } cases[] = {
        {"dot-dot entry", {{"ok.txt", "fine"}, {"../x", "escaped"}}, "refused zip entry ../x"},
        {"nested dot-dot", {{"ok.txt", "fine"}, {"a/../../x", "escaped"}}, "refused zip entry a/../../x"},
        {"absolute entry", {{"ok.txt", "fine"}, {outside.string(), "escaped"}}, "refused zip entry /"},
        {"link entry", {{"ok.txt", "fine"}, {"link", "/etc", true}, {"link/x", "escaped"}}, ": a link"},
        {"empty name", {{"ok.txt", "fine"}, {"", "nameless"}}, "refused zip entry "},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        EXPECT_FALSE(unpack(c.entries)) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        EXPECT_FALSE(fs::exists(outside)) << c.name;
        EXPECT_FALSE(fs::exists(_storage / "ok.txt")) << c.name;
        // symlink_status examines the link itself, so even a link with a missing target would be
        // noticed.
        EXPECT_FALSE(fs::exists(fs::symlink_status(_storage / "link"))) << c.name;
    }
}

// A package's entries must hold what they declare: the declared sizes are what the free-space check
// counts on.
TEST_F(PackageArchiveTest, EntriesThatDoNotHoldTheirDeclaredSizeFailTheUnpack) {
    const std::string zeros(1 << 20, '\0');
    struct Case {
        const char* name;
        ZipEntry entry;
        const char* logged;
    } cases[] = {
        {"inflates beyond", {"big.bin", zeros, false, 100}, "zip entry big.bin inflates beyond its declared size 100"},
        {"ends short", {"big.bin", "short", false, 1 << 20}, "can not read zip file big.bin, error code is -105"},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        EXPECT_FALSE(unpack({c.entry})) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        EXPECT_FALSE(log.contains("end uncompressing")) << c.name;
    }
}

TEST_F(PackageArchiveTest, APackageLargerThanTheFreeSpaceIsRefusedBeforeWriting) {
    // A small package whose entries declare more than the disk has free, just under 4 GiB each.
    constexpr int64_t kDeclared = 0xfffffffeLL;
    const uintmax_t available = fs::space(_storage).available;
    std::vector<ZipEntry> entries = {{"data/String.xml", "<strings/>"}};
    // The division rounds down, so one more entry pushes the declared total past the free space:
    // with 10 GiB free, 2 + 1 entries declare about 12 GiB.
    for (uintmax_t i = 0; i < available / kDeclared + 1; ++i)
        entries.push_back({"res/" + std::to_string(i) + ".bin", "x", false, kDeclared});
    engine::LogCapture log;
    EXPECT_FALSE(unpack(entries));
    EXPECT_TRUE(log.contains("not enough space to unpack into " + _storage.string() + "/"));
    EXPECT_TRUE(fs::is_empty(_storage));
}

TEST_F(PackageArchiveTest, ALinkPlacedInTheStorageFolderIsNotFollowed) {
    fs::create_directories(_root / "elsewhere");
    // The entry's own name is harmless here; only the link already on disk would lead
    // data/String.xml into elsewhere.
    fs::create_directory_symlink(_root / "elsewhere", _storage / "data");
    EXPECT_FALSE(unpack({{"data/String.xml", "<strings/>"}}));
    EXPECT_TRUE(fs::is_empty(_root / "elsewhere"));
}

}  // namespace
