#pragma once

#include "core/Constants.h"

class Amf3Object;

// Static facade over the connection manager for the login manager and the scripts.
class TcpHelper {
public:
    static void connectTo(TcpClientType type);
    // The game connection first, then the world connection.
    static void disconnectFromAllServer();
    static void sendToWorldServer(Amf3Object* message);
    static void sendToGameServer(Amf3Object* message);
    static bool isConnected(TcpClientType type);
};
