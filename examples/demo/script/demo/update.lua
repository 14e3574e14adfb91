-- The logo panel's resource update: asks the update server for a newer version, shows the download on
-- the panel's bar, and reports the text the update changed once the tables are reloaded.
local M = {}

local running = false
local bar, hint
local lastShown = -1

local function say(fmt, ...)
    print("demo: " .. string.format(fmt, ...))
end

local events = SceneManager:getInstance()
events:registerEvent(EVENT_FOUND_NEW_VERSION, function(bag)
    running = true
    local version = bag:getStringValue("version")
    say("update found %s", version)
    if hint then hint:setString("Updating to " .. version .. "...") end
end)
events:registerEvent(EVENT_UPGRADE_PROGRESS, function(bag)
    local percent = bag:getIntValue("progress")
    if bar then bar:setPercent(percent) end
    -- One line per quarter keeps the output short.
    if math.floor(percent / 25) ~= math.floor(lastShown / 25) then
        say("update progress %d%%", percent)
    end
    lastShown = percent
end)
events:registerEvent(EVENT_UPGRADE_SUCCESS, function(bag)
    running = false
    local text = LocaleStringManager:getInstance():getLocaleString("demo_update_text")
    say("update installed %s: %s", UpgradeManager:getInstance():getLocalVersion(), text)
    if hint then hint:setString(text) end
end)
events:registerEvent(EVENT_UPGRADE_ERROR, function(bag)
    running = false
    local code = bag:getIntValue("error")
    say(code == 2 and "update: resources are current" or "update failed (error %d)", code)
end)

-- Starts the update for the shown logo panel.
function M.start(panel)
    bar = panel:findWidget("update_bar")
    hint = panel:findWidget("logo_hint")
    UpgradeManager:getInstance():start()
end

-- The panel is going away: no more drawing on it.
function M.detach()
    bar, hint = nil, nil
end

function M.isRunning()
    return running
end

return M
