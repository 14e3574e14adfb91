#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>

#include "core/Constants.h"
#include "net/TcpClient.h"
#include "net/TcpListener.h"

class Amf3Object;
class PacketBuffer;
class PacketFactory;

// Owner of the world and game connections and their listener: encodes requests with the pending-command
// guard, decodes bodies and routes each message by "cmd" to its packet factory, and turns connection
// events into scene-manager events. Main thread only.
class TcpClientManager : public TcpListener {
public:
    // Reserved error codes the system makes itself.
    static constexpr int kErrorBusy = -60000;
    static constexpr int kErrorHandlerFailed = -99999;

    static TcpClientManager* getInstance();
    // Stops both connections and drops the manager; the next getInstance() makes a fresh one.
    static void destroyInstance();
    ~TcpClientManager() override;

    void onConnectFailed(TcpClient* client) override;
    void onConnected(TcpClient* client) override;
    void onDisconnected(TcpClient* client) override;
    void onMessage(TcpClient* client, const PacketBuffer* body) override;
    virtual void onMessage(TcpClientType type, const Amf3Object* message);

    TcpClient* getClient(TcpClientType type) const;
    void initClient(TcpClientType type, const std::string& host, int port);
    void connectTo(TcpClientType type);
    void stopTo(TcpClientType type);
    bool isConnected(TcpClientType type) const;
    void sendTo(TcpClientType type, PacketBuffer* body);
    void sendTo(TcpClientType type, Amf3Object* message);
    void sendToWorldServer(Amf3Object* message) { sendTo(CLIENT_WORLD_SERVER, message); }
    void sendToGameServer(Amf3Object* message) { sendTo(CLIENT_GAME_SERVER, message); }

    // Takes over the caller's reference; a factory it replaces is released.
    void registerFactory(int cmd, PacketFactory* factory);
    PacketFactory* getFactory(int cmd) const;

    bool isRepeatablePacket(int cmd) const;
    void setRepeatablePacket(int cmd);
    void removeRepeatablePacket(int cmd);
    void resetFlags();
    // Forgets the unanswered sends of cmd (a request given up on), so the next one goes out.
    void clearPending(int cmd);
    // Sends of cmd not yet answered (0 when none).
    int getPendingCount(int cmd) const;

    void destroy();

    // For a host that runs frames faster than real time: either connection is connecting, or a
    // command sent less than `age` ago (real time) awaits its answer.
    static bool anyConnecting();
    static bool anyPendingYoungerThan(std::chrono::steady_clock::duration age);

private:
    TcpClientManager();
    void dispatchFor(TcpClient* client, EventType world, EventType game);
    // The synthetic "network_busy" reply to a repeated command.
    void replyBusy(TcpClientType type, int cmd);

    TcpClient* _worldClient;
    TcpClient* _gameClient;
    std::map<int, PacketFactory*> _factories;
    std::set<int> _repeatable;
    std::map<int, int> _answeringBusy;  // commands whose busy reply is being handled, and how deep
};
