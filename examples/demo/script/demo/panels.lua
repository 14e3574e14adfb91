-- The demo's panels: the logo scene's panel, then the login scene's background (a plain panel), the
-- login panel (tabs) and the options panel (check tabs). Loaded once by the first script.
require("demo.messagebox")
require("demo.city")

local LOGO_SECONDS = 0.5

local function say(fmt, ...)
    print("demo: " .. string.format(fmt, ...))
end

local function statusText(status)
    return status == WIDGET_STATUS_SHOW and "show" or "hide"
end

-- The tutorial hooks the framework calls whenever a script panel appears or disappears.
function onGuideShow(widget, text)
    say("guide show %s", widget:getName())
end

function onGuideHide(widget, name)
    say("guide hide %s", name)
end

-- Presses on the headers of a tab panel open their tab.
local function bindHeaders(widget)
    local header = widget:findWidget("tab_header")
    if header == nil then
        return
    end
    for index, tab in ipairs(header:getChildren()) do
        tab:addTouchEventListener(function(sender, phase)
            if phase == 2 then
                widget:showTab(index - 1)
            end
        end)
    end
end

-- The logo stays up for LOGO_SECONDS, and longer while a resource update runs; then the login.
local update = require("demo.update")
local logoTimer = nil
local logo
logo = ScriptWidget:registerWidget("ui_logo", "ui_logo.ExportJson", EVENT_SHOW_LOGO_WIDGET, EVENT_HIDE_LOGO_WIDGET,
    function(bag) say("logo load") end,
    function(bag)
        update.detach()
        say("logo unload")
    end,
    function(status, bag)
        say("logo %s", statusText(status))
        if status ~= WIDGET_STATUS_SHOW or logoTimer ~= nil then
            return
        end
        update.start(logo)
        local scheduler = engine.Scheduler:getInstance()
        local waited = 0
        logoTimer = scheduler:scheduleScriptFunc(function(dt)
            waited = waited + dt
            if waited < LOGO_SECONDS or update.isRunning() then
                return
            end
            scheduler:unscheduleScriptEntry(logoTimer)
            SceneManager:getInstance():showScene("login")
        end, 0.1, false)
    end)

ScriptWidget:registerWidget("ui_login_bg", "ui_login_bg.ExportJson", EVENT_SHOW_LOGIN_BG_WIDGET,
    EVENT_HIDE_LOGIN_BG_WIDGET,
    function(bag) say("login background load") end,
    function(bag) say("login background unload") end,
    function(status, bag) say("login background %s", statusText(status)) end)

local login
login = TabScriptWidget:registerWidget("ui_login", "ui_login.ExportJson", EVENT_SHOW_LOGIN_WIDGET,
    EVENT_HIDE_LOGIN_WIDGET,
    function(bag) bindHeaders(login) end,
    function(bag) say("login unload") end,
    function(status, bag) say("login %s", statusText(status)) end,
    function(status, bag) say("login tab %d %s", login:getCurrentTabIndex(), statusText(status)) end)

local options
options = CheckTabScriptWidget:registerWidget("ui_login_options", "ui_login_options.ExportJson",
    EVENT_SHOW_LOGIN_WIDGET, EVENT_HIDE_LOGIN_WIDGET,
    function(bag) bindHeaders(options) end,
    nil,
    function(status, bag) say("options %s", statusText(status)) end,
    function(status, bag) say("options tab %d %s", bag:getIntValue("index"), statusText(status)) end,
    function(status, bag) say("options %s %d", status == WIDGET_STATUS_SHOW and "check" or "uncheck",
        bag:getIntValue("index")) end)
-- Other parts of the game may ask the options panel to toggle its first tab while it is shown.
options:registerEvent(EVENT_UPDATE_LOGIN_WIDGET, function(bag) options:showTab(0) end, true)
