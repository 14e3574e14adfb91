-- The demo's city: a map of buildings to pan, pinch and press (each press asks the native prompt
-- whether to upgrade), a carousel of hero cards, a rich-text notice and a build bar that fills up.
-- Loaded once by the first script.
local function say(fmt, ...)
    print("city: " .. string.format(fmt, ...))
end

local scenes = SceneManager:getInstance()
local UPGRADE_SECONDS = 3

-- Positions on the ground at full size; the castle's roof corners are not part of it.
local BUILDINGS = {
    {name = "barracks", image = "publish/ui_city/barracks.png", x = 800, y = 800},
    {name = "castle", image = "publish/ui_city/castle.png", x = 1300, y = 900,
     polygon = {{x = 150, y = 0}, {x = 300, y = 120}, {x = 300, y = 300}, {x = 0, y = 300}, {x = 0, y = 120}}},
    {name = "farm", image = "publish/ui_city/farm.png", x = 500, y = 520},
}

local function askUpgrade(building)
    local bag = ExtraParams:create()
    bag:setStringValue("content", "Upgrade the <font color='#FF6040'>" .. building ..
        "</font>?<font color='#C0C0C0'>It takes 3 seconds.</font>")
    bag:setIntValue("event_type", EVENT_UPDATE_CITY_WIDGET)
    bag:setStringValue("building", building)
    scenes:dispatchEvent(EVENT_SHOW_PROMPT_WIDGET, bag)
end

local city
local report = nil
local function startUpgrade(building)
    local bar = city:findWidget("build_bar")
    if bar == nil then
        return
    end
    bar:stopAllActions()
    bar:runAction(ProgressToAction:create(UPGRADE_SECONDS, bar, 200, 30, 200))
    say("upgrading the %s", building)
    local scheduler = engine.Scheduler:getInstance()
    if report ~= nil then
        scheduler:unscheduleScriptEntry(report)
    end
    report = scheduler:scheduleScriptFunc(function(dt)
        scheduler:unscheduleScriptEntry(report)
        report = nil
        local shown = city:findWidget("build_bar")
        if shown ~= nil then
            say("build bar at %d%%", shown:getPercent())
        end
    end, UPGRADE_SECONDS + 0.2, false)
end

city = ScriptWidget:registerWidget("ui_city", "ui_city.ExportJson", EVENT_SHOW_CITY_WIDGET, EVENT_HIDE_CITY_WIDGET,
    function(bag)
        local map = city:findWidget("city_map")
        local ground = city:findWidget("city_ground")
        local size = engine.Director:getInstance():getWinSize()
        map:setContentSize(size.width, size.height)
        -- The buildings in evening light where the renderer runs shaders (gl); drawn plain elsewhere.
        local glow = ShaderManager:getInstance():getOrCreateProgram("city_glow")
        say("city_glow shader %s", glow and "ready" or "missing")
        if glow ~= nil then
            glow:setUniformFloat("u_glow", 0.8)
        end
        for _, b in ipairs(BUILDINGS) do
            local button = CustomButton:createCustomButton(b.image, "", "", 0)
            if button ~= nil then
                button:setName(b.name)
                button:setPosition(b.x, b.y)
                if b.polygon then
                    button:setClickRectArray(b.polygon)
                end
                -- A touch that moved was a drag or a pinch of the map, not a press.
                local moved = false
                button:addTouchEventListener(function(sender, phase)
                    if phase == 0 then
                        moved = false
                    elseif phase == 1 then
                        moved = true
                    elseif phase == 2 and not moved then
                        say("%s pressed", b.name)
                        askUpgrade(b.name)
                    end
                end)
                button:setGLProgram(glow)
                ground:addChild(button)
            end
        end
        map:initScrollView()
        map:zoomToMin()

        local cards = city:findWidget("hero_cards")
        cards:setRadius(520)
        cards:setIntervalDegree(45)
        cards:setMinScale(0.45)
        cards:setSelectedIndex(0)
        cards:layout()
        cards:addEventListener(function(sender, index)
            say("hero card %d in front (%s)", index, sender:getSelectedItem():getName())
        end)

        startUpgrade("castle")
    end,
    function(bag) say("unload") end,
    function(status, bag) say(status == WIDGET_STATUS_SHOW and "shown" or "hidden") end)

scenes:registerEvent(EVENT_MAP_ZOOM, function(bag)
    say("map zoom %.2f", bag:getFloatValue("scale"))
end)

-- The prompt's confirm button sends this with the bag it was opened with.
scenes:registerEvent(EVENT_UPDATE_CITY_WIDGET, function(bag)
    startUpgrade(bag:getStringValue("building"))
end)
