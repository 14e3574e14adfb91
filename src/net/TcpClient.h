#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Constants.h"
#include "engine/base/Ref.h"
#include "net/TcpListener.h"

class PacketBuffer;

namespace engine {
class TraceDoor;
}

enum TcpClientStatus : int32_t {
    TCP_STATUS_NONE = 0,
    TCP_STATUS_CLOSED = 1,
    TCP_STATUS_CONNECTING = 2,
    TCP_STATUS_CONNECTED = 3,
};

// One TCP connection to one server. A worker thread per start connects, writes the gateway header and
// cuts the byte stream into frames; the bodies reach the listener on the main thread, once per frame.
// Sends write on the calling thread.
class TcpClient : public engine::Ref {
public:
    TcpClient();
    ~TcpClient() override;

    virtual TcpClientType getType() const { return _type; }
    virtual void setType(TcpClientType type) { _type = type; }
    virtual TcpListener* getListener() const { return _listener; }
    virtual void setListener(TcpListener* listener) { _listener = listener; }

    void init(const std::string& host, int port);
    void start();
    void stop();
    void reset();
    void send(PacketBuffer* body);
    bool isConnected() const;
    TcpClientStatus getStatus() const;
    const std::string& getHost() const { return _host; }
    int getPort() const { return _port; }

    // State the worker shares; held through shared ownership so a worker that wakes late touches
    // nothing freed.
    struct Shared;

private:
    enum class Notice { ConnectFailed, Connected, Disconnected };

    void deliver(float dt);
    void recordNotice(engine::TraceDoor& door, Notice notice);
    void replayDelivery(engine::TraceDoor& door);
    void sendStep();
    void notify(Notice notice);
    void scheduleDelivery();
    void unscheduleDelivery();

    TcpClientType _type = CLIENT_WORLD_SERVER;
    TcpListener* _listener = nullptr;
    std::string _host;
    int _port = 0;
    std::shared_ptr<Shared> _shared;
    uint64_t _announced = 0;  // generation whose connected notification has run

    friend struct TcpClientWorker;
};
