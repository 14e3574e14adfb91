/*
 * Forwards each call to the single TcpClientManager, fetched anew every time so that no pointer is
 * kept across destroyInstance(); if no manager exists, any of these calls creates one, even
 * isConnected().
 */
#include "net/TcpHelper.h"

#include "net/TcpClientManager.h"

void TcpHelper::connectTo(TcpClientType type) {
    TcpClientManager::getInstance()->connectTo(type);
}

void TcpHelper::disconnectFromAllServer() {
    TcpClientManager::getInstance()->stopTo(CLIENT_GAME_SERVER);
    TcpClientManager::getInstance()->stopTo(CLIENT_WORLD_SERVER);
}

void TcpHelper::sendToWorldServer(Amf3Object* message) {
    TcpClientManager::getInstance()->sendToWorldServer(message);
}

void TcpHelper::sendToGameServer(Amf3Object* message) {
    TcpClientManager::getInstance()->sendToGameServer(message);
}

bool TcpHelper::isConnected(TcpClientType type) {
    return TcpClientManager::getInstance()->isConnected(type);
}
