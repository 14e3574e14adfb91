#include "net/ScriptPacketFactory.h"

#include "net/Amf3Object.h"
#include "net/TcpClientManager.h"
#include "script/ScriptHelper.h"

void ScriptPacketFactory::registerFactory(int cmd, int handler, int errorHandler) {
    TcpClientManager::getInstance()->registerFactory(cmd, new ScriptPacketFactory(handler, errorHandler));
}

// The script gets the message for the duration of the call; it retains it to keep it longer.
void ScriptPacketFactory::onMessage(TcpClientType, const Amf3Object* message) {
    ScriptHelper::executeFunc(_handler, const_cast<Amf3Object*>(message));
}

void ScriptPacketFactory::onError(TcpClientType type, const Amf3Object* message, int errCode) {
    if (_errorHandler > 0) {
        ScriptHelper::executeFunc(_errorHandler, const_cast<Amf3Object*>(message));
        return;
    }
    PacketFactory::onError(type, message, errCode);
}
