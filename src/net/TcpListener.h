#pragma once

#include "engine/base/Ref.h"

class TcpClient;
class PacketBuffer;

// Receives a connection's notifications and bodies, always on the main thread.
class TcpListener : public engine::Ref {
public:
    ~TcpListener() override = default;
    virtual void onConnectFailed(TcpClient* client) {}
    virtual void onConnected(TcpClient* client) {}
    virtual void onDisconnected(TcpClient* client) {}
    virtual void onMessage(TcpClient* client, const PacketBuffer* body) {}
};
