/*
 * Gives the TcpClientManager singleton one new handler object for each built-in command number.
 */
#include "net/InitPacketFactories.h"

#include "core/Constants.h"
#include "net/BuiltinPacketFactories.h"
#include "net/TcpClientManager.h"

void InitPacketFactories() {
    TcpClientManager* manager = TcpClientManager::getInstance();
    // Registering a number again replaces its handler, so running this after scripts have
    // registered would displace theirs for these commands.
    manager->registerFactory(MSG_ECHO, new EchoPacketFactory);
    manager->registerFactory(MSG_USER_BIND, new UserBindPacketFactory);
    manager->registerFactory(MSG_USER_SHOW, new ComposePacketFactory);
    manager->registerFactory(MSG_HEART_BEAT, new HeartBeatPacketFactory);
    manager->registerFactory(MSG_USER_LOGIN, new TokenPacketFactory);
    manager->registerFactory(MSG_FORMATION_UPGRADE_SUCCESS, new FormationUpgradePacketFactory);
    manager->registerFactory(MSG_FORMATION_LIST, new FormationListPacketFactory);
}
