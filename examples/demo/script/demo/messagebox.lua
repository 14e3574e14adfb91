-- The priority message box: the login scene's exit question (back key) and any other caller's. It
-- answers by dispatching the bag's "callbackEvent" with "button" = OK or Cancel, after closing itself.
local box
local request = nil

local function answer(button)
    local pending = request
    request = nil
    SceneManager:getInstance():dispatchEvent(EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET)
    if pending ~= nil and pending.callbackEvent ~= 0 then
        local bag = ExtraParams:create()
        bag:setIntValue("button", button)
        print("demo: message box answer " .. button)
        SceneManager:getInstance():dispatchEvent(pending.callbackEvent, bag)
    end
end

local function bindButton(name, button)
    local widget = box:findWidget(name)
    widget:addTouchEventListener(function(sender, phase)
        if phase == 2 then
            answer(button)
        end
    end)
end

local function onShowHide(status, bag)
    if status ~= WIDGET_STATUS_SHOW then
        return
    end
    local style = bag:getIntValue("style")
    request = { callbackEvent = bag:getIntValue("callbackEvent") }
    box:findWidget("title"):setString(bag:getStringValue("title"))
    box:findWidget("content"):setString(bag:getStringValue("content"))
    box:findWidget("ok"):setVisible(bit.band(style, MESSAGE_BOX_STYLE_OK) ~= 0)
    box:findWidget("cancel"):setVisible(bit.band(style, MESSAGE_BOX_STYLE_CANCEL) ~= 0)
    print("demo: message box " .. bag:getStringValue("content"))
end

box = ScriptWidget:registerWidget("ui_priority_messagebox", "ui_priority_messagebox.ExportJson",
    EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET, EVENT_HIDE_PRIORITY_MESSAGEBOX_WIDGET,
    function(bag)
        bindButton("ok", MESSAGE_BOX_BUTTON_OK)
        bindButton("cancel", MESSAGE_BOX_BUTTON_CANCEL)
    end, nil, onShowHide)
