-- First script of the demo: the launch runs it once the bindings and constants are registered, before
-- the scene manager starts.
local function say(fmt, ...)
    print("logo_widget: " .. string.format(fmt, ...))
end

say("start")

local system = SystemManager:getInstance()
say("test mode %s, show fps %s, server list %s", tostring(system:getTestMode()), tostring(system:getShowFps()),
    system:getServerListURL())

local days = Calendar:create(Calendar:getStartupTime())
say("started %s ago", days:toFormatString("%H:%m:%s"))

-- The string table is loaded when the scene manager starts, right after this script: read it on the
-- first frame, once.
local scheduler = engine.Scheduler:getInstance()
local entry
entry = scheduler:scheduleScriptFunc(function(dt)
    scheduler:unscheduleScriptEntry(entry)
    local strings = LocaleStringManager:getInstance()
    say("first frame: network_busy = %s", strings:getLocaleString("network_busy"))
    local scene = engine.Director:getInstance():getRunningScene()
    say("running scene: %s", scene and tolua.type(scene) or "none")
end, 0, false)
say("timer %d scheduled", entry)

-- The demo's panels need the scene bindings.
if ScriptWidget ~= nil then
    require("demo.panels")
else
    say("no scene bindings: panels skipped")
end
require("login.login_flow")
