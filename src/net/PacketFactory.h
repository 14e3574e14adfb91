#pragma once

#include "core/Constants.h"
#include "engine/base/Ref.h"

class Amf3Object;

// Handles the incoming messages of one command number: onMessage for a success or a server push,
// onError for a reply with a non-zero "errCode" (and the system's own -60000 and -99999).
class PacketFactory : public engine::Ref {
public:
    ~PacketFactory() override = default;
    virtual void onMessage(TcpClientType type, const Amf3Object* message) = 0;
    // Shows the reply's "err" text as a tip and hides the loading panel.
    virtual void onError(TcpClientType type, const Amf3Object* message, int errCode);
};
