/*
 * Exercises the four table managers from loading XML files through lookups to teardown. The first
 * two tests take their loaders from allTableTypes(), so one body covers each table type with
 * damaged files and bad records. The tests after them use LocaleStringManager and FormationManager
 * directly, for duplicates, reference counts, large indexes and positions. The DemoTables tests go
 * through InitDBManager and DestroyDBManager, which work on process-wide instances.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "DataTestSupport.h"
#include "data/FormationManager.h"
#include "data/InitDBManager.h"
#include "data/LocaleStringManager.h"
#include "data/SystemManager.h"
#include "data/WidgetConfig.h"
#include "engine/base/Log.h"

namespace {

// One loader per table type: loads the files in turn into a fresh table and reports the
// result of the last load and how many records the table then holds.
struct TableType {
    const char* name;
    const char* goodFile;  // a fixture that loads
    // The flag speaks for the last path alone, the count for what all paths left behind: a good
    // file followed by a damaged one gives false and the good file's count. An empty list gives
    // false and 0.
    std::function<std::pair<bool, size_t>(const std::vector<std::string>&)> load;

    std::pair<bool, size_t> loadOne(const std::string& path) const { return load({path}); }
};

// Table needs a default constructor, load(const char*) and a getRecords() with size(). The table
// dies with the call, so no two calls share records.
template <typename Table>
TableType tableType(const char* name, const char* goodFile) {
    return {name, goodFile, [](const std::vector<std::string>& paths) {
                Table table;
                bool ok = false;
                for (const auto& path : paths) ok = table.load(path.c_str());
                return std::make_pair(ok, table.getRecords().size());
            }};
}

// Built on the first call and kept until the process ends, so the reference stays valid.
const std::vector<TableType>& allTableTypes() {
    static const std::vector<TableType> types = {
        tableType<LocaleStringManager>("strings", "tables/data/String.xml"),
        tableType<FormationManager>("formations", "tables/data/hero/Formation.xml"),
        tableType<WidgetConfigManager>("widgets", "tables/publish/widgets.xml"),
        tableType<SystemManager>("system", "tables/config/System.xml"),
    };
    return types;
}

// Each damaged path is tried twice per table type: alone, where no record may remain, and after
// the good fixture, where the count must not move.
TEST(Tables, DamagedFilesNeverCrashAndLoadNothing) {
    const std::vector<std::string> damaged = {
        "broken/empty.xml",         "broken/blank.xml",      "broken/no_element.xml",
        "broken/unclosed_root.xml", "broken/cut_String.xml", "broken/cut_Formation.xml",
        "broken/cut_widgets.xml",   "broken/cut_System.xml", "broken/does_not_exist.xml",
    };
    engine::LogCapture log;
    for (const auto& type : allTableTypes()) {
        auto [goodOk, goodRecords] = type.loadOne(fixture(type.goodFile));
        ASSERT_TRUE(goodOk) << type.name;
        for (const auto& file : damaged) {
            auto [ok, records] = type.loadOne(fixture(file));
            EXPECT_FALSE(ok) << type.name << " " << file;
            EXPECT_EQ(records, 0u) << type.name << " " << file;
            // A loaded table stays as it was.
            std::tie(ok, records) = type.load({fixture(type.goodFile), fixture(file)});
            EXPECT_FALSE(ok) << type.name << " " << file;
            EXPECT_EQ(records, goodRecords) << type.name << " " << file;
        }
    }
    EXPECT_TRUE(log.contains("DBManager::load : cannot read " + fixture("broken/does_not_exist.xml")));
    EXPECT_TRUE(log.contains("broken/empty.xml is empty"));
    EXPECT_TRUE(log.contains("broken/blank.xml is empty"));
    // A file without bytes has to be reported as empty, not as unreadable.
    EXPECT_FALSE(log.contains("cannot read " + fixture("broken/empty.xml")));
    EXPECT_TRUE(log.contains("holds no element"));
}

// A record lacking a needed attribute makes load() return false, yet the records before it stay
// and those after it are not taken. In the first case key 1 is stored, key 2 has no value and key
// 3 is never stored, so one is kept. A file cut short, by contrast, leaves nothing.
TEST(Tables, ABadRecordStopsTheLoadAndKeepsTheRecordsBefore) {
    struct Case {
        // Must equal a name from allTableTypes(); a case matching none would load and check
        // nothing.
        const char* table;
        std::string xml;
        size_t kept;
    };
    // A positionConf needs nine entries: the lists of eight and of ten are both refused.
    const std::vector<Case> cases = {
        {"strings", R"(<s><a key="1" value="x"/><b key="2"/><c key="3" value="z"/></s>)", 1},
        {"strings", R"(<s><a value="x"/></s>)", 0},
        {"formations",
         R"(<f><x id="1" fName="a" positionConf="1,1,1,0,0,0,0,0,0"/><x fName="b" positionConf="1"/></f>)",
         1},
        {"formations", R"(<f><x id="1" positionConf="1,1,1,0,0,0,0,0,0"/></f>)", 0},
        {"formations", R"(<f><x id="1" fName="a"/></f>)", 0},
        {"formations", R"(<f><x id="1" fName="a" positionConf="1,1,1,0,0,0,0,0"/></f>)", 0},
        {"formations", R"(<f><x id="1" fName="a" positionConf="1,1,1,0,0,0,0,0,0,1"/></f>)", 0},
        {"widgets", R"(<w><a name="a/a.ExportJson" zorder="1"/><b name="b/b.ExportJson"/></w>)", 1},
        {"widgets", R"(<w><a zorder="1"/></w>)", 0},
        {"system", R"(<c><a name="test" value="true"/><b name="x"/><c name="y" value="1"/></c>)", 1},
        {"system", R"(<c><a value="v"/></c>)", 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir.write("table.xml", c.xml);
        for (const auto& type : allTableTypes()) {
            if (std::string(type.name) != c.table) continue;
            auto [ok, records] = type.loadOne(path);
            EXPECT_FALSE(ok) << c.xml;
            EXPECT_EQ(records, c.kept) << c.xml;
        }
    }
}

// Records are the direct children of the first root. Here one and two give keys a and b; nested
// sits a level too deep, and the second root is left out without failing the load.
TEST(Tables, RootAndRecordElementNamesDoNotMatterAndOtherNodesAreSkipped) {
    TempDir dir;
    std::string path =
        dir.write("t.xml",
                  "<?xml version=\"1.0\"?>\n<!-- c --><anything>text<one key=\"a\" value=\"1\"/>"
                  "<!-- between --><two key=\"b\" value=\"2\"><nested key=\"c\" value=\"3\"/></two>"
                  "</anything><second><x key=\"d\" value=\"4\"/></second>");
    LocaleStringManager strings;
    ASSERT_TRUE(strings.load(path.c_str()));
    EXPECT_EQ(strings.getRecords().size(), 2u);
    EXPECT_EQ(strings.getLocaleString("b"), "2");
    EXPECT_EQ(strings.findById("c"), nullptr);
    EXPECT_EQ(strings.findById("d"), nullptr);  // only the first root counts
}

// A second load() adds to the table. Both records for k stay in the list, which grows from 2 to 3,
// while the index moves to the newer one.
TEST(Tables, LoadAppendsAndDuplicatesHoldTheirReferences) {
    TempDir dir;
    std::string first = dir.write("1.xml", R"(<s><a key="k" value="one"/><a key="other" value="x"/></s>)");
    std::string second = dir.write("2.xml", R"(<s><a key="k" value="two"/></s>)");
    LocaleStringManager strings;
    ASSERT_TRUE(strings.load(first.c_str()));
    LocaleString* replaced = strings.findById("k");
    // This reference keeps the record alive past clearRecords(), so its count can still be read.
    replaced->retain();
    EXPECT_EQ(replaced->getReferenceCount(), 3u);  // list, index, this test
    ASSERT_TRUE(strings.load(second.c_str()));
    EXPECT_EQ(strings.getRecords().size(), 3u);
    EXPECT_EQ(strings.getLocaleString("k"), "two");
    EXPECT_EQ(replaced->getReferenceCount(), 2u);  // the index let go of it
    strings.clearRecords();
    EXPECT_TRUE(strings.getRecords().empty());
    EXPECT_EQ(strings.findById("k"), nullptr);
    EXPECT_EQ(replaced->getReferenceCount(), 1u);
    replaced->release();
}

// The second file repeats every third key with a new value, so key_42 must give w42 and key_43
// still v43. A key lost while the index grows, or an old record coming back, would show here.
TEST(Tables, EveryKeyOfALargeTableIsFoundAfterItsIndexGrew) {
    TempDir dir;
    std::string xml = "<s>", again = "<s>";
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        xml += "<a key=\"key_" + n + "\" value=\"v" + n + "\"/>";
        if (i % 3 == 0) again += "<a key=\"key_" + n + "\" value=\"w" + n + "\"/>";
    }
    LocaleStringManager strings;
    ASSERT_TRUE(strings.load(dir.write("1.xml", xml + "</s>").c_str()));
    ASSERT_TRUE(strings.load(dir.write("2.xml", again + "</s>").c_str()));
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_EQ(strings.getLocaleString(("key_" + n).c_str()), (i % 3 ? "v" : "w") + n) << i;
    }
    EXPECT_EQ(strings.findById("key_5000"), nullptr);
    EXPECT_EQ(strings.findById(""), nullptr);
    EXPECT_EQ(strings.findById("key_42")->getName(), "key_42");
    strings.clearRecords();
    EXPECT_EQ(strings.findById("key_1"), nullptr);

    // The same for integer ids: -350 to 343 in steps of 7, so negative ids and 0 are covered and 1
    // falls into a gap.
    std::string formations = "<f>";
    for (int id = -50; id < 50; ++id)
        formations +=
            "<x id=\"" + std::to_string(id * 7) + "\" fName=\"f\" positionConf=\"1,1,1,1,1,1,1,1,1\"/>";
    FormationManager table;
    ASSERT_TRUE(table.load(dir.write("f.xml", formations + "</f>").c_str()));
    for (int id = -50; id < 50; ++id) ASSERT_NE(table.findById(id * 7), nullptr) << id;
    EXPECT_EQ(table.findById(1), nullptr);
}

TEST(Formations, PositionsAndIndexes) {
    struct Case {
        std::string positions;
        std::vector<int32_t> configs;
        std::vector<int32_t> indexes;
    };
    // Slots holding exactly 1 are numbered from 0 upwards; the others, including 2 and -1, get -1.
    // An empty piece counts as 0 at the start of the text but is dropped in the middle or at the
    // end, so the second and fourth texts have ten pieces and still give nine values. A piece is
    // read up to its first non-digit: 1a gives 1 and x gives 0.
    const std::vector<Case> cases = {
        {"1,0,1,0,1,0,1,0,1", {1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, -1, 1, -1, 2, -1, 3, -1, 4}},
        {"1,1,,0,0,0,0,0,0,1", {1, 1, 0, 0, 0, 0, 0, 0, 1}, {0, 1, -1, -1, -1, -1, -1, -1, 2}},
        {",1,1,1,0,0,0,0,0", {0, 1, 1, 1, 0, 0, 0, 0, 0}, {-1, 0, 1, 2, -1, -1, -1, -1, -1}},
        {"1,2,x,-1, 1,1a,0,0,0,", {1, 2, 0, -1, 1, 1, 0, 0, 0}, {0, -1, -1, -1, 1, 2, -1, -1, -1}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The id is read as leniently: the space is skipped and abc ignored, giving 12. The
        // missing description does not fail the load and reads as empty.
        std::string path =
            dir.write("f.xml", "<f><x id=\" 12abc\" fName=\"n\" positionConf=\"" + c.positions + "\"/></f>");
        FormationManager formations;
        ASSERT_TRUE(formations.load(path.c_str())) << c.positions;
        const Formation* formation = formations.findById(12);
        ASSERT_NE(formation, nullptr);
        EXPECT_EQ(formation->getConfigs(), c.configs) << c.positions;
        EXPECT_EQ(formation->getConfigIndexes(), c.indexes) << c.positions;
        EXPECT_EQ(formation->getName(), "n");
        EXPECT_EQ(formation->getDescription(), "");
    }
}

TEST(Formations, AvailableList) {
    FormationManager formations;
    ASSERT_TRUE(formations.load(fixture("tables/data/hero/Formation.xml").c_str()));
    EXPECT_EQ(formations.findById(1)->getDescription(), "front row");
    EXPECT_TRUE(formations.getAvailableFormations().empty());

    // 99 has no record, so it is left out of the formations but stays among the ids. Order and
    // repeats are kept.
    formations.setAvailableFormationIds({3, 99, 1, 3});
    std::vector<int32_t> ids;
    for (const Formation* f : formations.getAvailableFormations()) ids.push_back(f->getId());
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 1, 3}));

    // An id already listed is not added again; a new one goes to the end.
    formations.addFormation(1);
    EXPECT_EQ(formations.getAvailableFormationIds(), (std::vector<int32_t>{3, 99, 1, 3}));
    formations.addFormation(2);
    EXPECT_EQ(formations.getAvailableFormationIds().back(), 2);
    formations.setAvailableFormationIds({});
    EXPECT_TRUE(formations.getAvailableFormations().empty());
}

// State is reset on both sides of each test because the instances are shared by the whole process.
// The search path lets relative names such as data/String.xml resolve in the demo folder.
class DemoTables : public testing::Test {
protected:
    void SetUp() override {
        testsupport::freshProcessState();
        useSearchPaths({std::string(CITADEL_SOURCE_DIR) + "/examples/demo/"});
    }
    void TearDown() override { testsupport::freshProcessState(); }
};

TEST_F(DemoTables, TheDemoDataHoldsEveryKeyNativeCodeLooksUp) {
    engine::LogCapture log;
    InitDBManager();
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    const char* keys[] = {
        "calendar_hour_format",
        "calendar_minute_format",
        "network_busy",
        "user_bind_sucess",
        "reconnect_to_server_title",
        "reconnect_to_server_message",
        "re_authorize",
        "refresh_token_fail",
        "world_server_login_fail",
        "game_server_login_fail",
        "exit_game_message",
        "platform_share_success",
        "platform_share_failed",
        "pimora_uninstalled",
        "tovan_uninstalled",
        "pimora_token_expired",
        "pimora_user_cancel",
        "pimora_login_fail",
        "pimora_tovan_net_error",
        "pimora_not_install",
        "pimora_notsupport_api",
        "pimora_unregistered",
        "pimora_msg_type_error",
        "pimora_msg_content_empty",
        "pimora_msg_content_error",
        "tovan_not_install",
        "tovan_api_not_support",
        "tovan_user_cancel",
        "tovan_login_fail",
        "pimora_tovan_neet_selectAccount",
    };
    auto* strings = LocaleStringManager::getInstance();
    // With an empty fallback, a missing key and an empty value both fail.
    for (const char* key : keys) EXPECT_NE(strings->getLocaleString(key, ""), "") << key;
    EXPECT_NE(strings->getFormatLocaleString("calendar_hour_format", 1, 2, 3), "");
    EXPECT_NE(strings->getFormatLocaleString("calendar_minute_format", 2, 3), "");
    EXPECT_FALSE(FormationManager::getInstance()->getRecords().empty());
    ASSERT_NE(WidgetConfigManager::getInstance()->findById("ui_prompt/ui_prompt.ExportJson"), nullptr);
}

TEST_F(DemoTables, DestroyThenInitHoldsExactlyTheCurrentFiles) {
    InitDBManager();
    auto* oldStrings = LocaleStringManager::getInstance();
    oldStrings->retain();  // to see that the old table is really dropped
    const size_t demoStrings = oldStrings->getRecords().size();
    EXPECT_GT(demoStrings, 0u);

    TempDir update;
    update.write("data/String.xml", R"(<s><a key="network_busy" value="updated"/></s>)");
    // This folder must be searched ahead of the demo folder. It holds only String.xml, so the
    // strings come from here while the formations are still found in the demo data.
    engine::FileUtils::getInstance()->addSearchPath(update.path(), true);
    DestroyDBManager();
    // Destroying empties the table even while someone else holds a reference to it.
    EXPECT_EQ(oldStrings->getRecords().size(), 0u);
    EXPECT_EQ(oldStrings->getReferenceCount(), 1u);
    oldStrings->release();

    InitDBManager();
    // The instance has to be fetched again, as oldStrings was released above. A single record and
    // the fallback for exit_game_message show that the old strings were replaced, not merged.
    auto* strings = LocaleStringManager::getInstance();
    EXPECT_EQ(strings->getRecords().size(), 1u);
    EXPECT_EQ(strings->getLocaleString("network_busy", ""), "updated");
    EXPECT_EQ(strings->getLocaleString("exit_game_message", "gone"), "gone");
    EXPECT_FALSE(FormationManager::getInstance()->getRecords().empty());
}

// getInstance() gives the same table until destroyInstance(). The check looks at the ids and not
// at the address, since a new table may land in the old one's memory.
TEST(TableSingletons, DestroyGivesAFreshEmptyTable) {
    auto* formations = FormationManager::getInstance();
    EXPECT_EQ(FormationManager::getInstance(), formations);
    formations->setAvailableFormationIds({1});
    FormationManager::destroyInstance();
    FormationManager::destroyInstance();  // twice is harmless
    EXPECT_TRUE(FormationManager::getInstance()->getAvailableFormationIds().empty());
    FormationManager::destroyInstance();
}

}  // namespace
