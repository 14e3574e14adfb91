#pragma once

#include "EngineState.h"
#include "data/AlarmManager.h"
#include "data/Player.h"
#include "data/SystemManager.h"
#include "net/TcpClientManager.h"
#include "scene/SceneManager.h"
#include "script/ScriptHelper.h"
#include "update/HttpHelper.h"
#include "update/UpdateWorkers.h"

namespace testsupport {

// Every process-wide object of the game and of the engine below it back to its first state. The
// transfers stop first (a queued report must not reach a freed helper), then the connections, whose
// last reports still reach the panels; the scene manager then lets go of its panels (they hold
// handlers into the script state), the tables and the player record; the script layer and the engine
// follow. The connection manager is a new object afterwards: fetch it again rather than keep one.
inline void freshProcessState() {
    HttpHelper::purge();
    UpdateWorkers::reset();
    TcpClientManager::destroyInstance();
    SceneManager::getInstance()->destroy();
    engine::LuaEngine::destroyInstance();
    ScriptHelper::reset();
    SystemManager::destroyInstance();
    AlarmManager::getInstance()->clearRecords();
    Player::purge();
    freshEngineState();
}

}  // namespace testsupport
