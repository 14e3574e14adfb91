/*
 * Handles the replies and pushes the system itself understands. Each handler reads the fields it
 * needs, with defaults for absent ones, then updates a manager or the player record, sends an
 * answer or dispatches events. Bundles go back into TcpClientManager element by element. A bind
 * reply, or a login refused with the relogin code, ends in startOver, which runs the handler given
 * to setStartOverHandler.
 */
#include "net/BuiltinPacketFactories.h"

#include <utility>

#include "core/EventChannel.h"
#include "core/ExtraParams.h"
#include "data/FormationManager.h"
#include "data/LocaleStringManager.h"
#include "data/Player.h"
#include "engine/base/Log.h"
#include "net/Amf3Object.h"
#include "net/TcpClientManager.h"

namespace {

// A function-local static is built on first use, so the handler can be set at any point of
// start-up.
std::function<void()>& startOverHandler() {
    static std::function<void()> handler;
    return handler;
}

void startOver() {
    // Calling an empty std::function throws, so until a handler is set this does nothing.
    if (startOverHandler()) startOverHandler()();
}

void logMessage(const Amf3Object* message) {
    // dump() without full returns just "amf3", so the log shows that a message came but not its
    // fields.
    engine::log("recv %s\n", message->dump().c_str());
}

void dispatch(EventType code) {
    EventChannel::getInstance()->dispatchEvent(code);
}

void dispatchContent(EventType code, const std::string& content) {
    ExtraParams params;
    params.setValue("content", content);
    EventChannel::getInstance()->dispatchEvent(code, params);
}

std::string errText(const Amf3Object* message) {
    return message->getStringValue("err", "");
}

}  // namespace

void EchoPacketFactory::onMessage(TcpClientType, const Amf3Object* message) {
    logMessage(message);
}

void ComposePacketFactory::onMessage(TcpClientType type, const Amf3Object* message) {
    for (Amf3Object* element : message->getObjectArray("maps")) {
        TcpClientManager::getInstance()->onMessage(type, element);
    }
    // Sent once, after the last element has been handed over, and also when "maps" is missing or
    // empty.
    dispatch(EVENT_USER_SHOW);
}

void HeartBeatPacketFactory::onMessage(TcpClientType type, const Amf3Object*) {
    Amf3Object* answer = Amf3Object::create();
    answer->setType(MSG_HEART_BEAT_RESPONSE);
    TcpClientManager::getInstance()->sendTo(type, answer);
}

void FormationListPacketFactory::onMessage(TcpClientType, const Amf3Object* message) {
    logMessage(message);
    // A missing "formations" gives an empty list, which is still passed on.
    const std::vector<int> ids = message->getIntArray("formations");
    FormationManager::getInstance()->setAvailableFormationIds(std::vector<int32_t>(ids.begin(), ids.end()));
}

void FormationUpgradePacketFactory::onMessage(TcpClientType, const Amf3Object* message) {
    logMessage(message);
    FormationManager::getInstance()->addFormation(message->getIntValue("params", 0));
}

void TokenPacketFactory::onMessage(TcpClientType, const Amf3Object* message) {
    logMessage(message);
    Player* player = Player::getInstance();
    const std::string sid = message->getStringValue("sid", "");
    player->setName(message->getStringValue("aid", ""));
    player->setServerIp(message->getStringValue("gip", ""));
    player->setServerPort(message->getIntValue("gport", 0));
    player->setSessionId(sid);
    player->setZoneId(message->getStringValue("zoneid", ""));
    player->setZoneType(message->getIntValue("pType", 0));
    // The event goes out last, so its listeners find the address and session already in the player
    // record.
    ExtraParams params;
    params.setValue("token", sid);
    EventChannel::getInstance()->dispatchEvent(EVENT_WORLD_SERVER_LOGIN_SUCCESS, params);
}

void TokenPacketFactory::onError(TcpClientType, const Amf3Object* message, int errCode) {
    const std::string err = errText(message);
    engine::log("login error:%s", err.c_str());
    // This code takes the player back to login, so the return keeps
    // EVENT_WORLD_SERVER_LOGIN_FAILED from being sent as well; any other code sends only that
    // event.
    if (errCode == kErrorRelogin) {
        dispatch(EVENT_HIDE_LOADING_WIDGET);
        dispatchContent(EVENT_SHOW_TIPS_WIDGET, err);
        startOver();
        return;
    }
    dispatchContent(EVENT_WORLD_SERVER_LOGIN_FAILED, err);
}

void UserBindPacketFactory::onMessage(TcpClientType, const Amf3Object* message) {
    logMessage(message);
    dispatchContent(EVENT_SHOW_TIPS_WIDGET,
                    LocaleStringManager::getInstance()->getLocaleString("user_bind_sucess", ""));
    dispatch(EVENT_HIDE_LOADING_WIDGET);
    dispatch(EVENT_BIND_SUCCESS);
    // Last, so that the listeners have had their events before the session is ended.
    startOver();
}

// Does what the default handling does, then also reports the failed bind and starts over.
void UserBindPacketFactory::onError(TcpClientType, const Amf3Object* message, int) {
    engine::log("packet for cmd=%d return error with %s \n", message->getType(), message->dump().c_str());
    dispatchContent(EVENT_SHOW_TIPS_WIDGET, errText(message));
    dispatch(EVENT_HIDE_LOADING_WIDGET);
    dispatch(EVENT_BIND_FAIL);
    startOver();
}

void RefreshTokenToServerFactory::onMessage(TcpClientType, const Amf3Object* message) {
    engine::log("客户端token刷新成功recv %s\n", message->dump().c_str());
}

// Overrides the default so that a failed refresh stays in the log, with no tip for the player and
// the loading panel untouched.
void RefreshTokenToServerFactory::onError(TcpClientType, const Amf3Object* message, int) {
    engine::log("客户端token刷新失败=gain material error:%s", errText(message).c_str());
}

// Replaces any earlier handler; an empty function turns startOver off again.
void setStartOverHandler(std::function<void()> handler) {
    startOverHandler() = std::move(handler);
}
