-- The login's script panels: the loading panel (42/43), the message box (105/106) and the tips line
-- (103/104). Each is a script widget when its layout is packaged (publish/ui_loading, ui_messagebox,
-- ui_tips); without it the panel prints what it would show, so a run still reads as the flow it is.
-- The priority message box (423/424) is the demo's own (demo/messagebox.lua).
local M = {}

local TIPS_SECONDS = 2.0

local function say(fmt, ...)
    print("login: " .. string.format(fmt, ...))
end

local function scenes()
    return SceneManager:getInstance()
end

local function hasLayout(folder, file)
    return engine.FileUtils:getInstance():isFileExist("publish/" .. folder .. "/" .. file)
end

-- A panel as a script widget on its layout, or as plain event handlers printing its show and hide. A
-- real panel says when it loads and unloads (it exists only while shown).
local function panel(label, folder, file, showEvent, hideEvent, onLoad, onShowHide)
    if hasLayout(folder, file) then
        return ScriptWidget:registerWidget(folder, file, showEvent, hideEvent,
            function(bag)
                say("%s load", label)
                if onLoad ~= nil then onLoad(bag) end
            end,
            function(bag) say("%s unload", label) end,
            onShowHide)
    end
    local shown = false
    scenes():registerEvent(showEvent, function(bag)
        shown = true
        onShowHide(WIDGET_STATUS_SHOW, bag)
    end)
    scenes():registerEvent(hideEvent, function(bag)
        if shown then
            shown = false
            onShowHide(WIDGET_STATUS_HIDE, bag)
        end
    end)
    return nil
end

local function setText(widget, name, text)
    local label = widget and widget:findWidget(name)
    if label ~= nil then
        label:setString(text)
    end
end

-- Loading: shown while the servers are asked, hidden by the login manager once the game server answers.
local loading
loading = panel("loading", "ui_loading", "ui_loading.ExportJson", EVENT_SHOW_LOADING_WIDGET, EVENT_HIDE_LOADING_WIDGET,
    nil,
    function(status, bag)
        say("loading %s", status == WIDGET_STATUS_SHOW and "shown" or "hidden")
    end)

-- Message box: title, content and the buttons of "style"; a press closes it and dispatches the request's
-- "callbackEvent" with "button". The real box waits for a press; without its layout nobody can press a
-- button, so the box gives its default answer (OK when it has one) at the next frame.
local box
local request = nil

local function answer(button)
    local pending = request
    request = nil
    if pending == nil then
        return
    end
    scenes():dispatchEvent(EVENT_HIDE_MESSAGEBOX_WIDGET)
    say("message box answer %d", button)
    if pending.callbackEvent ~= 0 then
        local bag = ExtraParams:create()
        bag:setIntValue("button", button)
        scenes():dispatchEvent(pending.callbackEvent, bag)
    end
end

local function defaultButton(style)
    if bit.band(style, MESSAGE_BOX_STYLE_OK) ~= 0 or bit.band(style, MESSAGE_BOX_STYLE_CANCEL) == 0 then
        return MESSAGE_BOX_BUTTON_OK
    end
    return MESSAGE_BOX_BUTTON_CANCEL
end

local function answerNextFrame(button)
    local scheduler = engine.Scheduler:getInstance()
    local entry
    entry = scheduler:scheduleScriptFunc(function(dt)
        scheduler:unscheduleScriptEntry(entry)
        answer(button)
    end, 0, false)
end

local function bindButton(name, button)
    local widget = box:findWidget(name)
    if widget ~= nil then
        widget:addTouchEventListener(function(sender, phase)
            if phase == 2 then
                answer(button)
            end
        end)
    end
end

box = panel("message box", "ui_messagebox", "ui_messagebox.ExportJson", EVENT_SHOW_MESSAGEBOX_WIDGET,
    EVENT_HIDE_MESSAGEBOX_WIDGET,
    function(bag)
        bindButton("ok", MESSAGE_BOX_BUTTON_OK)
        bindButton("cancel", MESSAGE_BOX_BUTTON_CANCEL)
    end,
    function(status, bag)
        if status ~= WIDGET_STATUS_SHOW then
            return
        end
        local style = bag:getIntValue("style")
        request = { callbackEvent = bag:getIntValue("callbackEvent") }
        say("message box \"%s\": %s", bag:getStringValue("title"), bag:getStringValue("content"))
        if box == nil then
            answerNextFrame(defaultButton(style))
            return
        end
        setText(box, "title", bag:getStringValue("title"))
        setText(box, "content", bag:getStringValue("content"))
        local ok, cancel = box:findWidget("ok"), box:findWidget("cancel")
        if ok ~= nil then ok:setVisible(bit.band(style, MESSAGE_BOX_STYLE_OK) ~= 0) end
        if cancel ~= nil then cancel:setVisible(bit.band(style, MESSAGE_BOX_STYLE_CANCEL) ~= 0) end
    end)

-- Tips: one line, shown for a moment. An empty text is not worth showing: the real panel stays hidden
-- until the next tips or its hide.
local tips
local tipsTimer = nil
tips = panel("tips", "ui_tips", "ui_tips.ExportJson", EVENT_SHOW_TIPS_WIDGET, EVENT_HIDE_TIPS_WIDGET, nil,
    function(status, bag)
        if status ~= WIDGET_STATUS_SHOW then
            return
        end
        local text = bag:getStringValue("content")
        if text == "" then
            if tips ~= nil then tips:getUIWidget():setVisible(false) end
            return
        end
        say("tips: %s", text)
        setText(tips, "content", text)
        local scheduler = engine.Scheduler:getInstance()
        if tipsTimer ~= nil then
            scheduler:unscheduleScriptEntry(tipsTimer)
        end
        tipsTimer = scheduler:scheduleScriptFunc(function(dt)
            scheduler:unscheduleScriptEntry(tipsTimer)
            tipsTimer = nil
            scenes():dispatchEvent(EVENT_HIDE_TIPS_WIDGET)
        end, TIPS_SECONDS, false)
    end)

M.loading, M.messageBox, M.tips = loading, box, tips
return M
