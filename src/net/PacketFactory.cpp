/*
 * Gives factories without their own onError a common answer to a failed reply: log it, show its
 * text, then release the waiting screen.
 */
#include "net/PacketFactory.h"

#include "core/EventChannel.h"
#include "core/ExtraParams.h"
#include "engine/base/Log.h"
#include "net/Amf3Object.h"

void PacketFactory::onError(TcpClientType type, const Amf3Object* message, int errCode) {
    engine::log("packet for cmd=%d return error with %s \n", message->getType(), message->dump().c_str());
    ExtraParams params;
    // Without "err" the tip event still goes out, with empty text.
    params.setValue("content", message->getStringValue("err", ""));
    EventChannel::getInstance()->dispatchEvent(EVENT_SHOW_TIPS_WIDGET, params);
    EventChannel::getInstance()->dispatchEvent(EVENT_HIDE_LOADING_WIDGET);
}
