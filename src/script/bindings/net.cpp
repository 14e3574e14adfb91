/*
 * Exposes the two server connections and the routing of replies to scripts. TcpHelper's table
 * mixes that class's own static functions with lambdas that forward to the TcpClientManager
 * singleton, so a script sees one interface over both. ScriptPacketFactory's table wraps Lua
 * functions in Handler objects before registering them under a command number.
 */
#include "engine/lua/Handler.h"
#include "net/Amf3Object.h"
#include "net/ScriptPacketFactory.h"
#include "net/TcpClientManager.h"
#include "net/TcpHelper.h"
#include "script/bindings/Bindings.h"

using namespace engine::lua;

namespace {

// Looked up on each call. The tables are built during static initialisation, and the lambdas ask
// for the manager only when a script calls them.
TcpClientManager* manager() {
    return TcpClientManager::getInstance();
}

}  // namespace

const LuaClass kTcpHelperClass = luaClass<TcpHelper>(
    "TcpHelper", "",
    doc("The two server connections: connecting, sending a message, the repeatable commands."),
    {
        {"initClient", classFn([](TcpClientType type, const std::string& host, int port) {
             // The type tells which of the connections is meant, as it does for stop.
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
    doc("Routes the server's replies of a command number to a script function."),
    {
        {"registerFactory", classFn([](lua_State* L, int cmd, LuaFunction handler) {
             // L comes from the binding and is not a script argument: a script passes only the
             // command and the function.
             ScriptPacketFactory::registerFactory(cmd, Handler(L, handler));
         }),
         classFn([](lua_State* L, int cmd, LuaFunction handler, LuaFunction errorHandler) {
             // Both functions are wrapped with the same Lua state; the message handler comes first
             // and the error handler second.
             ScriptPacketFactory::registerFactory(cmd, Handler(L, handler), Handler(L, errorHandler));
         }),
         callback("message: Amf3Object"), callback("message: Amf3Object"),
         doc("(command, message handler[, error handler]): each gets the Amf3Object, valid during the call "
             "(retain it to keep it)")},
    });

const BindingList kNetBindings = {
    {BindingGroup::FrameworkManual, kTcpHelperClass},
    {BindingGroup::FrameworkManual, kScriptPacketFactoryClass},
};
