#pragma once

#include <functional>

#include "net/PacketFactory.h"

// The factories the system registers itself (see InitPacketFactories), and the token-refresh reply
// factory that whoever wants its logging registers under 10002.

// What a login or bind reply that ends the session does: the login flow, which sits above the
// connections, sets it (log out, back to the login scene) at launch.
void setStartOverHandler(std::function<void()> handler);

// -1: diagnostic; logs the message.
class EchoPacketFactory : public PacketFactory {
public:
    void onMessage(TcpClientType type, const Amf3Object* message) override;
};

// 11000: a bundle whose "maps" are routed one by one as if each had arrived on the same connection.
class ComposePacketFactory : public PacketFactory {
public:
    void onMessage(TcpClientType type, const Amf3Object* message) override;
};

// 100000: the server's heartbeat, answered with 100001 on the connection it came from.
class HeartBeatPacketFactory : public PacketFactory {
public:
    void onMessage(TcpClientType type, const Amf3Object* message) override;
};

// 33007: the formations the player owns.
class FormationListPacketFactory : public PacketFactory {
public:
    void onMessage(TcpClientType type, const Amf3Object* message) override;
};

// 4015: a formation was added.
class FormationUpgradePacketFactory : public PacketFactory {
public:
    void onMessage(TcpClientType type, const Amf3Object* message) override;
};

// 10001: the world server's login reply: session and game-server address into the player record.
class TokenPacketFactory : public PacketFactory {
public:
    // The world server's code for a login that must start over from the login scene.
    static constexpr int kErrorRelogin = -20000;
    void onMessage(TcpClientType type, const Amf3Object* message) override;
    void onError(TcpClientType type, const Amf3Object* message, int errCode) override;
};

// 11010: the account-bind reply; either way the player logs out to the login scene.
class UserBindPacketFactory : public PacketFactory {
public:
    void onMessage(TcpClientType type, const Amf3Object* message) override;
    void onError(TcpClientType type, const Amf3Object* message, int errCode) override;
};

// 10002: the token-refresh reply; logs only.
class RefreshTokenToServerFactory : public PacketFactory {
public:
    void onMessage(TcpClientType type, const Amf3Object* message) override;
    void onError(TcpClientType type, const Amf3Object* message, int errCode) override;
};
