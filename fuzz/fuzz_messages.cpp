// Messages after frame assembly: any body goes through decode and routing by "cmd" to the built-in
// packet factories (a bundle's "maps" routed in turn, nested bundles included) on either connection.
// The first byte picks the connection; the rest is the body.
#include <cstddef>
#include <cstdint>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "net/BuiltinPacketFactories.h"
#include "net/InitPacketFactories.h"
#include "net/PacketBuffer.h"
#include "net/TcpClientManager.h"

namespace {

TcpClientManager* setUp() {
    engine::setLogToStderr(false);
    setStartOverHandler([] {});
    InitPacketFactories();
    return TcpClientManager::getInstance();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TcpClientManager* manager = setUp();
    if (size < 1 || size - 1 > size_t(INT32_MAX)) return 0;
    const TcpClientType type = data[0] & 1 ? CLIENT_GAME_SERVER : CLIENT_WORLD_SERVER;
    PacketBuffer* body = PacketBuffer::create(data + 1, int32_t(size - 1));
    manager->onMessage(manager->getClient(type), body);
    body->release();
    manager->resetFlags();
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
