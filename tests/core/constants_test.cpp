#include "core/Constants.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

std::map<std::string, int32_t> entriesOf(const char* group) {
    std::map<std::string, int32_t> entries;
    const ConstantGroup* found = findScriptConstantGroup(group);
    if (found == nullptr) return entries;
    for (const ConstantEntry& entry : found->entries) entries.emplace(entry.name, entry.value);
    return entries;
}

TEST(ScriptConstants, TwoGroupsFrameworkFirst) {
    const auto& groups = allScriptConstants();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_STREQ(groups[0].name, "framework");
    EXPECT_STREQ(groups[1].name, "game");
    EXPECT_EQ(findScriptConstantGroup("nope"), nullptr);
    EXPECT_EQ(findScriptConstantGroup(nullptr), nullptr);
}

TEST(ScriptConstants, EveryNameIsRegisteredOnce) {
    std::set<std::string> names;
    size_t total = 0;
    for (const auto& group : allScriptConstants()) {
        for (const auto& entry : group.entries) {
            names.insert(entry.name);
            ++total;
        }
    }
    EXPECT_EQ(names.size(), total);
    // 24 framework, 7 game, 413 event codes, 158 command numbers.
    EXPECT_EQ(findScriptConstantGroup("framework")->entries.size(), 24u);
    EXPECT_EQ(findScriptConstantGroup("game")->entries.size(), 7u + 413u + 158u);
}

TEST(ScriptConstants, GroupOrderFollowsTheTables) {
    const auto& framework = findScriptConstantGroup("framework")->entries;
    EXPECT_STREQ(framework.front().name, "WIDGET_STATUS_SHOW");
    EXPECT_STREQ(framework.back().name, "DEVICE_WIN32");
    const auto& game = findScriptConstantGroup("game")->entries;
    EXPECT_STREQ(game[0].name, "_TOWER_SHOP_ID_");
    EXPECT_STREQ(game[7].name, "EVENT_UNKNOWN");
    EXPECT_STREQ(game[7 + 412].name, "EVENT_COUNT");
    EXPECT_STREQ(game[7 + 413].name, "MSG_ECHO");
    EXPECT_STREQ(game.back().name, "MSG_UPDATE_PIMORA_VIP_AWARD_INFO");
}

TEST(ScriptConstants, ValuesScriptsRelyOn) {
    auto framework = entriesOf("framework");
    auto game = entriesOf("game");
    const std::map<std::string, int32_t> expectedFramework = {
        {"CLIENT_GAME_SERVER", 1},
        {"CLIENT_WORLD_SERVER", 0},
        {"LOGIN_TYPE_PIMORA", 1},
        {"LOGIN_TYPE_GUEST", 10},
        {"LOGIN_TYPE_KESTROVA_GUEST", 4},
        {"LOGIN_TYPE_SARNO_GUEST", 4},
        {"LOGIN_STATUS_GAME_SERVER", 3},
        {"ZONE_ORBEL", 3},
        {"DEVICE_IOS", 2},
        {"WIDGET_STATUS_HIDE", 1},
    };
    for (const auto& [name, value] : expectedFramework) EXPECT_EQ(framework.at(name), value) << name;
    const std::map<std::string, int32_t> expectedGame = {
        {"EVENT_MAP_ZOOM", 363},
        {"EVENT_COUNT", 430},
        {"EVENT_LOGOUT", 18},
        {"EVENT_PLATFORM_SHARE_SUCESS", 21},
        {"EVENT_UPDATE_COLORPANEL_VISIBLE", 285},
        {"EVENT_HEROS_UPDATE", 288},
        {"EVENT_TROOP_UPDATE", 289},
        {"EVENT_SHOW_TOWER_NPC_WIDGET", 292},
        {"EVENT_HIDE_FIRST_AWARD_WIDGET", 385},
        {"EVENT_SAVE_SIGNATURE", 412},
        {"EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET", 423},
        {"EVENT_SHOW_TIPS_WIDGET", 103},
        {"EVENT_HIDE_PROMPT_WIDGET", 170},
        {"MSG_ECHO", -1},
        {"MSG_HEART_BEAT", 100000},
        {"MSG_GET_CHECKPOINTS", 54001},
        {"MSG_RISK_LIST", 54001},
        {"MSG_GUIDE_REPORT", 13001},
        {"MSG_GUIDE_INFO", 13001},
        {"MESSAGE_BOX_STYLE_ALL", 17},
        {"_TOWER_SHOP_ID_", 1101003},
    };
    for (const auto& [name, value] : expectedGame) EXPECT_EQ(game.at(name), value) << name;
}

TEST(ScriptConstants, UnusedEventCodesHaveNoName) {
    std::set<int32_t> used;
    for (const auto& entry : findScriptConstantGroup("game")->entries) {
        if (std::string(entry.name).rfind("EVENT_", 0) == 0) used.insert(entry.value);
    }
    for (int32_t unused : {19, 20, 286, 287, 290, 291, 386, 387, 405, 411, 413, 421, 422}) {
        EXPECT_FALSE(used.count(unused)) << unused;
    }
    EXPECT_EQ(used.size(), 413u);
    EXPECT_EQ(*used.rbegin(), EVENT_COUNT);
}

TEST(ScriptConstants, NativeDeclarationsMatch) {
    static_assert(EVENT_MAP_ZOOM == 363 && EVENT_COUNT == 430);
    static_assert(CLIENT_GAME_SERVER == 1 && CLIENT_WORLD_SERVER == 0);
    static_assert(MESSAGE_BOX_STYLE_ALL == (MESSAGE_BOX_STYLE_OK | MESSAGE_BOX_STYLE_CANCEL));
    static_assert(LOGIN_TYPE_SARNO_GUEST == LOGIN_TYPE_KESTROVA_GUEST);
    static_assert(MSG_START_CHALLENGE_INFO == MSG_START_CHALLENGE && MSG_TROOPS_LIST == MSG_TROOP_LIST);
    SUCCEED();
}

}  // namespace
