#pragma once

struct lua_State;

namespace engine {

// The engine's own classes in the script table `engine` (engine.Node, engine.Director, ...), registered
// on every state when it opens.
void registerEngineBindings(lua_State* L);

}  // namespace engine
