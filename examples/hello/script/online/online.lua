-- Online: log in through the world and the game server, then ask the game server for a greeting.
-- The system connects, sends both login requests and reads the world server's reply; the game says
-- where the world server is, starts the world-server login and answers the game server's reply.
local scenes = SceneManager:getInstance()
local system = SystemManager:getInstance()
-- Made before our handlers are registered, so that the system's handlers of the login events run first.
local manager = LoginManager:getInstance()

TcpHelper:initClient(CLIENT_WORLD_SERVER, system:getConfig("world_server_host", "127.0.0.1"),
    tonumber(system:getConfig("world_server_port", "")) or 18101)

-- The account platform has logged the player in: on to the world server.
scenes:registerEvent(EVENT_PLATFORM_LOGIN_SUCCESS, function(bag)
    local passport = Player:getInstance():getPassportId()
    print("online: platform login as " .. passport)
    manager:login(passport)
end)

scenes:registerEvent(EVENT_WORLD_SERVER_LOGIN_SUCCESS, function(bag)
    print("online: world server login ok")
end)

-- "content" is the server's "err" text; it is empty when the connection was refused (the log says why).
scenes:registerEvent(EVENT_WORLD_SERVER_LOGIN_FAILED, function(bag)
    print("online: world server login failed: " .. bag:getStringValue("content"))
end)

-- The reply to the game-server login (10003) is the game's: record the player and say the login is done.
ScriptPacketFactory:registerFactory(MSG_USER_INFO,
    function(message)
        Player:getInstance():setId(message:getLongValue("userId"))
        print("online: game server login ok")
        scenes:dispatchEvent(EVENT_GAME_SERVER_LOGIN_SUCCESS)
    end,
    function(message)
        local bag = ExtraParams:create()
        bag:setStringValue("content", message:getStringValue("err"))
        scenes:dispatchEvent(EVENT_GAME_SERVER_LOGIN_FAILED, bag)
    end)

-- A command of this game's own: the dev server answers it from replies.json.
local MSG_HELLO = 20001

ScriptPacketFactory:registerFactory(MSG_HELLO,
    function(message)
        print("online: the server says " .. message:getStringValue("greeting"))
    end,
    function(message)
        print("online: hello failed (" .. message:getIntValue("errCode") .. "): " .. message:getStringValue("err"))
    end)

scenes:registerEvent(EVENT_GAME_SERVER_LOGIN_SUCCESS, function(bag)
    local request = Amf3Object:create()
    request:setType(MSG_HELLO)
    request:setValue("name", Player:getInstance():getPassportId())
    print("online: sending " .. request:dump(true):gsub("%s+", " "))
    TcpHelper:sendToGameServer(request)
end)
