#include "engine/lua/Handler.h"
#include "net/Amf3Object.h"
#include "net/ScriptPacketFactory.h"
#include "net/TcpClientManager.h"
#include "net/TcpHelper.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

namespace {

TcpClientManager* manager() {
    return TcpClientManager::getInstance();
}

}  // namespace

const LuaClass kTcpHelperClass = luaClass<TcpHelper>(
    "TcpHelper", "",
    {
        {"initClient", classFn([](TcpClientType type, const std::string& host, int port) {
             manager()->initClient(type, host, port);
         })},
        {"stop", classFn([](TcpClientType type) { manager()->stopTo(type); })},
        {"isConnected", classFn(&TcpHelper::isConnected)},
        {"sendToWorldServer", classFn(&TcpHelper::sendToWorldServer)},
        {"sendToGameServer", classFn(&TcpHelper::sendToGameServer)},
        {"isRepeatablePacket", classFn([](int cmd) { return manager()->isRepeatablePacket(cmd); })},
        {"setRepeatablePacket", classFn([](int cmd) { manager()->setRepeatablePacket(cmd); })},
        {"removeRepeatablePacket", classFn([](int cmd) { manager()->removeRepeatablePacket(cmd); })},
        {"resetFlags", classFn([] { manager()->resetFlags(); })},
    });

const LuaClass kScriptPacketFactoryClass = luaClass<ScriptPacketFactory>(
    "ScriptPacketFactory", "PacketFactory",
    {
        {"registerFactory", classFn([](lua_State* L, int cmd, LuaFunction handler) {
             ScriptPacketFactory::registerFactory(cmd, Handler(L, handler));
         }),
         classFn([](lua_State* L, int cmd, LuaFunction handler, LuaFunction errorHandler) {
             ScriptPacketFactory::registerFactory(cmd, Handler(L, handler), Handler(L, errorHandler));
         }),
         doc("(command, message handler[, error handler]): each gets the Amf3Object")},
    });

const BindingList kNetBindings = {
    {BindingGroup::FrameworkManual, kTcpHelperClass},
    {BindingGroup::FrameworkManual, kScriptPacketFactoryClass},
};
