-- The first script: the system runs it once at launch, before the first scene ("logo") is shown.
print("hello: first script")

-- A script panel: its layout is publish/ui_hello/ui_hello.ExportJson; the logo scene's show event
-- loads it onto the scene, its hide event takes it away.
local hello
hello = ScriptWidget:registerWidget("ui_hello", "ui_hello.ExportJson", EVENT_SHOW_LOGO_WIDGET,
    EVENT_HIDE_LOGO_WIDGET,
    function(bag)
        -- Loaded: the widgets of the layout exist now.
        local greeting = LocaleStringManager:getInstance():getLocaleString("hello_greeting")
        hello:findWidget("title"):setString(greeting)
        hello:findWidget("btn_hello"):addTouchEventListener(function(sender, phase)
            -- phase: 0 began, 1 moved, 2 ended, 3 cancelled
            if phase == 2 then
                print("hello: " .. greeting .. " (" .. sender:getName() .. " pressed)")
                SceneManager:getInstance():showScene("city")
            end
        end)
    end,
    function(bag) print("hello: panel unloaded") end,
    function(status, bag)
        print("hello: panel " .. (status == WIDGET_STATUS_SHOW and "shown" or "hidden"))
    end)

-- The second scene's panel lives in script/city/city_widget.lua; require finds it through the
-- search paths below script/.
require("city.city_widget")

-- Called whenever a script panel is shown or hidden (a game's tutorial hooks in here).
function onGuideShow(widget, text) end
function onGuideHide(widget, name) end

-- The online step: the login and the first request.
require("online.online")
