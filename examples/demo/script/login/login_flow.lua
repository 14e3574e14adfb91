-- The demo's login: platform account, world server, game server, city. Loaded once by the first script,
-- before the scene manager starts; every step prints one line.
local function say(fmt, ...)
    print("login: " .. string.format(fmt, ...))
end

if LoginManager == nil or TcpHelper == nil or ScriptPacketFactory == nil or SceneManager == nil then
    say("no login bindings: login skipped")
    return
end

require("login.panels")

-- Where the world server is: config/System.xml, which scripts/run-demo matches with the local server.
local DEFAULT_WORLD_HOST = "127.0.0.1"
local DEFAULT_WORLD_PORT = 18001

local system = SystemManager:getInstance()
local worldHost = system:getConfig("world_server_host", DEFAULT_WORLD_HOST)
local worldPort = tonumber(system:getConfig("world_server_port", "")) or DEFAULT_WORLD_PORT

-- Made first, so its handlers of the login events run before ours.
local manager = LoginManager:getInstance()
local scenes = SceneManager:getInstance()
-- Never kept: a logout releases the player record and the next use makes a fresh one.
local function player()
    return Player:getInstance()
end

TcpHelper:initClient(CLIENT_WORLD_SERVER, worldHost, worldPort)
say("world server %s:%d", worldHost, worldPort)

local inCity = false
-- The error code of a request refused locally because the same one awaits its reply.
local NETWORK_BUSY = -60000

local function on(event, fn)
    scenes:registerEvent(event, fn)
end

-- The login scene's panel is up: ask the account platform.
on(EVENT_SHOW_LOGIN_WIDGET, function(bag)
    inCity = false
    say("platform login (pimora)")
    manager:startLogin(LOGIN_TYPE_PIMORA)
end)

on(EVENT_PLATFORM_LOGIN_SUCCESS, function(bag)
    say("platform login ok as %s", player():getPassportId())
    scenes:dispatchEvent(EVENT_SHOW_LOADING_WIDGET)
    say("world server login")
    manager:login(player():getPassportId())
end)

on(EVENT_PLATFORM_LOGIN_FAIL, function(bag)
    say("platform login failed: %s", bag:getStringValue("error"))
end)

on(EVENT_PLATFORM_SET_LOGINBTN_TOUCHABLE_FALSE, function(bag)
    say("login button locked for %d s", bag:getIntValue("time"))
end)

on(EVENT_WORLD_SERVER_NETWORK_CONNECTED, function(bag)
    say("world server connected")
end)

on(EVENT_WORLD_SERVER_LOGIN_SUCCESS, function(bag)
    say("world server login ok, game server port %d", player():getServerPort())
end)

on(EVENT_GAME_SERVER_NETWORK_CONNECTED, function(bag)
    say("game server connected")
end)

on(EVENT_WORLD_SERVER_LOGIN_FAILED, function(bag)
    say("world server login failed: %s", bag:getStringValue("content"))
end)

on(EVENT_GAME_SERVER_LOGIN_FAILED, function(bag)
    say("game server login failed: %s", bag:getStringValue("content"))
end)

on(EVENT_WORLD_SERVER_NETWORK_DISCONNECTED, function(bag)
    say("world server disconnected")
end)

on(EVENT_GAME_SERVER_NETWORK_DISCONNECTED, function(bag)
    say("game server disconnected")
end)

-- The game server's answer to its login request: the session is open.
ScriptPacketFactory:registerFactory(MSG_USER_INFO,
    function(message)
        say("game server login ok (user %d)", message:getLongValue("userId"))
        player():setId(message:getLongValue("userId"))
        player():setCasId(message:getIntValue("casId"))
        scenes:dispatchEvent(EVENT_GAME_SERVER_LOGIN_SUCCESS)
    end,
    function(message)
        -- A second request while the first is unanswered: the first one's reply is still coming.
        if message:getIntValue("errCode") == NETWORK_BUSY then
            say("game server login already asked")
            return
        end
        local bag = ExtraParams:create()
        bag:setStringValue("content", message:getStringValue("err"))
        scenes:dispatchEvent(EVENT_GAME_SERVER_LOGIN_FAILED, bag)
    end)

-- After the login manager has recorded the session: on to the city (a reconnect stays where it is).
on(EVENT_GAME_SERVER_LOGIN_SUCCESS, function(bag)
    if inCity then
        return
    end
    inCity = true
    say("entering the city")
    scenes:showScene("city")
end)

on(EVENT_SHOW_CITY_WIDGET, function(bag)
    say("city scene shown")
end)
