#pragma once

#include "net/PacketFactory.h"

// A factory whose handlers are script functions (handler references of the script runtime).
class ScriptPacketFactory : public PacketFactory {
public:
    ScriptPacketFactory(int handler, int errorHandler) : _handler(handler), _errorHandler(errorHandler) {}

    // Registers a new script factory under cmd, replacing whatever handled it (a built-in one too).
    // errorHandler 0 or less: errors get the default handling.
    static void registerFactory(int cmd, int handler, int errorHandler = 0);

    void onMessage(TcpClientType type, const Amf3Object* message) override;
    void onError(TcpClientType type, const Amf3Object* message, int errCode) override;

    int getHandler() const { return _handler; }
    int getErrorHandler() const { return _errorHandler; }

private:
    int _handler;
    int _errorHandler;
};
