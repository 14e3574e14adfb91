-- The city scene's panel: the city scene's show event loads it, its hide event takes it away.
local city
city = ScriptWidget:registerWidget("ui_city", "ui_city.ExportJson", EVENT_SHOW_CITY_WIDGET,
    EVENT_HIDE_CITY_WIDGET,
    function(bag)
        city:findWidget("btn_back"):addTouchEventListener(function(sender, phase)
            if phase == 2 then
                print("city: back to the logo scene")
                SceneManager:getInstance():showScene("logo")
            end
        end)
    end,
    nil,
    function(status, bag)
        print("city: panel " .. (status == WIDGET_STATUS_SHOW and "shown" or "hidden"))
    end)
