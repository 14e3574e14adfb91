#pragma once

struct lua_State;

namespace engine {

// The UI widgets in the script table `engine` (engine.Widget, engine.Layout, engine.Button, ...). Needs
// the engine's own bindings (engine.Node) registered first.
void registerUiBindings(lua_State* L);

}  // namespace engine
