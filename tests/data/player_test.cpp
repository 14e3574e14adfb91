/*
 * Checks the values a new player record starts with, and that the shared instance returns to them
 * after a purge. One helper holds the expected values for both the first instance and the one
 * created after purging. The first test reads the shared record without purging it, so it relies
 * on nothing in the same process having changed it before.
 */
#include "data/Player.h"

#include <gtest/gtest.h>

namespace {

// The loops cover fields that start at 0, false or empty. A failure there shows the value but not
// which field it came from.
void expectNewRecord(const Player& p) {
    EXPECT_EQ(p.getId(), 0);
    EXPECT_EQ(p.getName(), "");
    EXPECT_EQ(p.getLoginStatus(), LOGIN_STATUS_NOT);
    EXPECT_EQ(p.getLoginType(), 10);
    EXPECT_EQ(p.getDeviceType(), 1);
    EXPECT_EQ(p.getZoneType(), 0);
    EXPECT_EQ(p.getServerPort(), 8000);
    EXPECT_EQ(p.getLevel(), 1);
    for (int32_t number : {p.getPimoraLoginStatus(), p.getCasId(), p.getCountryId(), p.getOldLevel(),
                           p.getVipLevel(), p.getCash()}) {
        EXPECT_EQ(number, 0);
    }
    for (bool flag : {p.getIsGuest(), p.getFirstLogin(), p.getFirstSetLevel()}) EXPECT_FALSE(flag);
    for (const std::string& text :
         {p.getPassportId(), p.getToken(), p.getPayToken(), p.getRefreshToken(), p.getPf(), p.getPfKey(),
          p.getZoneId(), p.getZoneName(), p.getServerIp(), p.getSessionId(), p.getCustom(), p.getAvatar(),
          p.getDeviceInfo(), p.getChannel(), p.getLaunchfrom(), p.getRoleName(), p.getRoleId(),
          p.getRoleRace(), p.getRoleParty()}) {
        EXPECT_EQ(text, "");
    }
}

TEST(Player, NewRecordValues) {
    expectNewRecord(*Player::getInstance());
}

TEST(Player, PurgeGivesAFreshRecord) {
    Player* player = Player::getInstance();
    EXPECT_EQ(Player::getInstance(), player);
    // Each value set here differs from its default, so anything that survives the purge shows up
    // in the final check.
    player->setId(42);
    player->setName("aid");
    player->setLoginType(LOGIN_TYPE_PIMORA);
    player->setLoginStatus(LOGIN_STATUS_GAME_SERVER);
    player->setToken("secret");
    player->setServerPort(9000);
    player->setFirstLogin(true);
    player->setLevel(30);
    EXPECT_EQ(player->getToken(), "secret");
    EXPECT_EQ(player->getServerPort(), 9000);

    Player::purge();
    Player::purge();  // nothing to drop: harmless
    // The instance is fetched again after the purge, and the earlier pointer is not used any more.
    expectNewRecord(*Player::getInstance());
}

TEST(Player, AccessorsKeepTheirField) {
    // A local object leaves the shared instance alone. Distinct texts reveal a setter that writes
    // to a neighbouring field, and the fields not set must keep their defaults.
    Player player;
    player.setPf("pf-text");
    player.setPfKey("pfkey-text");
    player.setLaunchfrom("wakeup");
    player.setRoleParty("party");
    player.setCasId(5);
    player.setIsGuest(true);
    EXPECT_EQ(player.getPf(), "pf-text");
    EXPECT_EQ(player.getPfKey(), "pfkey-text");
    EXPECT_EQ(player.getLaunchfrom(), "wakeup");
    EXPECT_EQ(player.getRoleParty(), "party");
    EXPECT_EQ(player.getRoleRace(), "");
    EXPECT_EQ(player.getCasId(), 5);
    EXPECT_TRUE(player.getIsGuest());
    EXPECT_FALSE(player.getFirstSetLevel());
}

}  // namespace
