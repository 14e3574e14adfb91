#pragma once

#include <utility>

#include "engine/lua/Handler.h"
#include "net/PacketFactory.h"

// A factory whose handlers are script functions.
class ScriptPacketFactory : public PacketFactory {
public:
    ScriptPacketFactory(engine::lua::Handler handler, engine::lua::Handler errorHandler)
        : _handler(std::move(handler)), _errorHandler(std::move(errorHandler)) {}

    // Registers a new script factory under cmd, replacing whatever handled it (a built-in one too); a
    // replaced script factory gives its functions back when it goes. No error handler (a reference of 0
    // or less): errors get the default handling.
    static void registerFactory(int cmd, engine::lua::Handler handler,
                                engine::lua::Handler errorHandler = {});

    void onMessage(TcpClientType type, const Amf3Object* message) override;
    void onError(TcpClientType type, const Amf3Object* message, int errCode) override;

    int getHandler() const { return _handler.ref(); }
    int getErrorHandler() const { return _errorHandler.ref(); }

private:
    engine::lua::Handler _handler;
    engine::lua::Handler _errorHandler;
};
