/*
 * Routes AMF3 messages between callers and two TCP connections, and lets a command that is not
 * repeatable have only one request outstanding. sendTo encodes a message, hands it to the chosen
 * client and marks its command pending; a repeat before the reply is not sent but answered locally
 * with a busy error. Incoming bodies are decoded, clear their command's mark and go to the factory
 * registered for that number. initClient has to precede connectTo because it installs this object
 * as the client's listener. The pending table has no lock; bodies arrive on the main thread, so
 * sends belong there too.
 */
#include "net/TcpClientManager.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "core/EventChannel.h"
#include "data/LocaleStringManager.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "net/Amf3Object.h"
#include "net/Amf3Utils.h"
#include "net/PacketBuffer.h"
#include "net/PacketFactory.h"

namespace {

// Sends since the command's entry was last erased. A repeatable command sent three times has count
// 3, and a single incoming message of that command takes it back to 0.
struct Pending {
    int count = 0;
    std::chrono::steady_clock::time_point lastSent;
};

// Shared by both connections: a command sent on one is pending on the other as well.
std::map<int, Pending> s_pendingCommands;

// Always repeatable: the heartbeat pair and the token refresh.
bool isFixedRepeatable(int cmd) {
    return cmd == MSG_HEART_BEAT || cmd == MSG_HEART_BEAT_RESPONSE || cmd == MSG_REFRESHTOKEN_TO_SERVER;
}

}  // namespace

namespace {
TcpClientManager* s_instance = nullptr;
}

TcpClientManager* TcpClientManager::getInstance() {
    if (!s_instance) s_instance = new TcpClientManager;
    return s_instance;
}

void TcpClientManager::destroyInstance() {
    // The pointer is cleared before the teardown, so a busy reply already posted for a later frame
    // sees another instance and does nothing.
    TcpClientManager* instance = std::exchange(s_instance, nullptr);
    if (!instance) return;
    instance->destroy();
    s_pendingCommands.clear();
    // The caller may be running inside one of its handlers (a reply whose script shuts the game down):
    // the object itself goes at the end of the frame.
    instance->autorelease();
}

TcpClientManager::TcpClientManager() : _worldClient(new TcpClient), _gameClient(new TcpClient) {
    _worldClient->setType(CLIENT_WORLD_SERVER);
    _gameClient->setType(CLIENT_GAME_SERVER);
}

TcpClientManager::~TcpClientManager() {
    // After destroyInstance this is the second destroy(): the clients are stopped again and the
    // factory map is already empty.
    destroy();
    _worldClient->release();
    _gameClient->release();
}

TcpClient* TcpClientManager::getClient(TcpClientType type) const {
    switch (type) {
        case CLIENT_WORLD_SERVER:
            return _worldClient;
        case CLIENT_GAME_SERVER:
            return _gameClient;
    }
    return nullptr;
}

void TcpClientManager::initClient(TcpClientType type, const std::string& host, int port) {
    if (TcpClient* client = getClient(type)) {
        client->setType(type);
        client->setListener(this);
        client->init(host, port);
    }
}

void TcpClientManager::connectTo(TcpClientType type) {
    if (TcpClient* client = getClient(type)) client->start();
}

// Stopping supersedes the connection's generation, so no disconnect event follows and the pending
// marks stay until something else clears them.
void TcpClientManager::stopTo(TcpClientType type) {
    if (TcpClient* client = getClient(type)) client->stop();
}

bool TcpClientManager::isConnected(TcpClientType type) const {
    TcpClient* client = getClient(type);
    return client && client->isConnected();
}

// When the connection is not open, the client calls onDisconnected before this returns, which
// dispatches the event and empties the pending table.
void TcpClientManager::sendTo(TcpClientType type, PacketBuffer* body) {
    if (TcpClient* client = getClient(type)) client->send(body);
}

void TcpClientManager::sendTo(TcpClientType type, Amf3Object* message) {
    if (!message || !getClient(type)) return;
    const int cmd = message->getType();
    // The check goes by command alone: command 7 sent to the world server and then to the game
    // server before a reply gets the busy answer the second time.
    if (!isRepeatablePacket(cmd) && s_pendingCommands.count(cmd)) {
        engine::log("cmd repeat %d", cmd);
        if (_answeringBusy.count(cmd)) {
            // Sent again from the handler of its own busy reply: answered at the next frame, so a
            // handler that always re-sends cannot recurse without end.
            engine::RefPtr<TcpClientManager> self(this);
            engine::Scheduler::getInstance()->performFunctionInMainThread([self, type, cmd] {
                if (s_instance == self.get()) self->replyBusy(type, cmd);
            });
            return;
        }
        replyBusy(type, cmd);
        return;
    }
    PacketBuffer* body = Amf3Utils::encodeObject(message);
    if (!body) return;  // nothing was sent, so nothing awaits a reply (the encoder logged why)
    sendTo(type, body);
    // Recorded also when the connection refused the send: its disconnect came first.
    Pending& pending = s_pendingCommands[cmd];
    ++pending.count;
    pending.lastSent = std::chrono::steady_clock::now();
}

// Builds a local error reply and passes it to the overload that takes a type, which skips the
// erase done for real replies, so the original request stays pending.
void TcpClientManager::replyBusy(TcpClientType type, int cmd) {
    Amf3Object* busy = Amf3Object::create();
    busy->setType(cmd);
    busy->setValue("errCode", kErrorBusy);
    busy->setValue("err", LocaleStringManager::getInstance()->getLocaleString("network_busy", ""));
    ++_answeringBusy[cmd];
    onMessage(type, busy);
    // sendTo tests whether the key exists, not its value, so an entry left at 0 would keep
    // deferring later busy replies.
    if (--_answeringBusy[cmd] == 0) _answeringBusy.erase(cmd);
}

void TcpClientManager::onMessage(TcpClient* client, const PacketBuffer* body) {
    Amf3Object* message = Amf3Utils::decodeObject(body);
    if (!message) {
        char text[128];
        std::snprintf(text, sizeof text, "tcp packet is not decode by amf3 with length=%ld",
                      static_cast<long>(body ? body->getLength() : 0));
        engine::log("%s : %s", "onMessage", text);
        return;
    }
    const int cmd = message->getType();
    engine::log("recv packet %d from %d", cmd, static_cast<int>(client->getType()));
    // Erased before the handler runs, so the handler can send the same command again at once. A
    // body that fails to decode never gets here and leaves its mark in place.
    s_pendingCommands.erase(cmd);
    onMessage(client->getType(), message);
}

void TcpClientManager::onMessage(TcpClientType type, const Amf3Object* message) {
    if (!message) return;
    const int cmd = message->getType();
    const int errCode = message->getIntValue("errCode", 0);
    auto it = _factories.find(cmd);
    if (it == _factories.end()) {
        char text[160];
        std::snprintf(text, sizeof text, "tcp packet is not handled with type=%d,value=%s", cmd,
                      message->dump().c_str());
        engine::log("%s : %s", "onMessage", text);
        return;
    }
    // A handler may register another factory for its own command; this one lives until it returns.
    engine::RefPtr<PacketFactory> factory(it->second);
    if (errCode != 0) {
        factory->onError(type, message, errCode);
        return;
    }
    // Only onMessage is guarded. A handler that throws halfway gets onError for the same message
    // as well, while an exception from onError itself travels on to the caller.
    try {
        factory->onMessage(type, message);
    } catch (...) {
        engine::log("error decode amf3");
        factory->onError(type, message, kErrorHandlerFailed);
    }
}

// Takes over one reference from the caller without retaining. Each entry is released separately,
// so a factory registered for two commands needs two references; registering the same pointer
// again for one command releases nothing.
void TcpClientManager::registerFactory(int cmd, PacketFactory* factory) {
    if (!factory) return;
    auto [it, added] = _factories.try_emplace(cmd, factory);
    if (!added) {
        PacketFactory* old = std::exchange(it->second, factory);
        if (old != factory) old->release();
    }
}

// The returned pointer is borrowed and stays owned by the map.
PacketFactory* TcpClientManager::getFactory(int cmd) const {
    auto it = _factories.find(cmd);
    return it == _factories.end() ? nullptr : it->second;
}

bool TcpClientManager::isRepeatablePacket(int cmd) const {
    return isFixedRepeatable(cmd) || _repeatable.count(cmd);
}

void TcpClientManager::setRepeatablePacket(int cmd) {
    _repeatable.insert(cmd);
}

// Has no effect on the fixed commands, which are tested before this set.
void TcpClientManager::removeRepeatablePacket(int cmd) {
    _repeatable.erase(cmd);
}

// Forgets the outstanding requests of both connections; the set of repeatable commands is kept.
void TcpClientManager::resetFlags() {
    s_pendingCommands.clear();
}

void TcpClientManager::clearPending(int cmd) {
    s_pendingCommands.erase(cmd);
}

int TcpClientManager::getPendingCount(int cmd) const {
    auto it = s_pendingCommands.find(cmd);
    return it == s_pendingCommands.end() ? 0 : it->second.count;
}

bool TcpClientManager::anyConnecting() {
    if (!s_instance) return false;
    for (TcpClient* client : {s_instance->_worldClient, s_instance->_gameClient})
        if (client->getStatus() == TCP_STATUS_CONNECTING) return true;
    return false;
}

bool TcpClientManager::anyPendingYoungerThan(std::chrono::steady_clock::duration age) {
    const auto now = std::chrono::steady_clock::now();
    // Only the latest send counts, and the bound is exclusive: with an age of 5 s, a command last
    // sent exactly 5 s ago no longer matches.
    for (const auto& entry : s_pendingCommands)
        if (now - entry.second.lastSent < age) return true;
    return false;
}

void TcpClientManager::destroy() {
    _gameClient->stop();
    _worldClient->stop();
    // The map is emptied before the releases, so a lookup made while a factory is being destroyed
    // finds no entry.
    for (auto& entry : std::exchange(_factories, {})) entry.second->release();
}

void TcpClientManager::dispatchFor(TcpClient* client, EventType world, EventType game) {
    EventChannel::getInstance()->dispatchEvent(client->getType() == CLIENT_GAME_SERVER ? game : world);
}

void TcpClientManager::onConnected(TcpClient* client) {
    dispatchFor(client, EVENT_WORLD_SERVER_NETWORK_CONNECTED, EVENT_GAME_SERVER_NETWORK_CONNECTED);
}

void TcpClientManager::onDisconnected(TcpClient* client) {
    dispatchFor(client, EVENT_WORLD_SERVER_NETWORK_DISCONNECTED, EVENT_GAME_SERVER_NETWORK_DISCONNECTED);
    // Clears after the dispatch, so marks set by the event's listeners go too. The table is
    // shared, so losing one connection also forgets requests waiting on the other.
    s_pendingCommands.clear();
}

void TcpClientManager::onConnectFailed(TcpClient* client) {
    dispatchFor(client, EVENT_WORLD_SERVER_LOGIN_FAILED, EVENT_GAME_SERVER_LOGIN_FAILED);
    s_pendingCommands.clear();
}
