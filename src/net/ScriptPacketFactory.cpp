#include "net/ScriptPacketFactory.h"

#include "net/Amf3Object.h"
#include "net/TcpClientManager.h"

void ScriptPacketFactory::registerFactory(int cmd, engine::lua::Handler handler,
                                          engine::lua::Handler errorHandler) {
    TcpClientManager::getInstance()->registerFactory(
        cmd, new ScriptPacketFactory(std::move(handler), std::move(errorHandler)));
}

// The script gets the message for the duration of the call; it retains it to keep it longer.
void ScriptPacketFactory::onMessage(TcpClientType, const Amf3Object* message) {
    _handler.call(message);
}

void ScriptPacketFactory::onError(TcpClientType type, const Amf3Object* message, int errCode) {
    if (_errorHandler.ref() > 0) {
        _errorHandler.call(message);
        return;
    }
    PacketFactory::onError(type, message, errCode);
}
