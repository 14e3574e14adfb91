-- The first script of the launch benchmark's game: one panel, shown with the first scene.
function onGuideShow(widget, text) end
function onGuideHide(widget, name) end
ScriptWidget:registerWidget("ui_logo", "ui_logo.ExportJson", EVENT_SHOW_LOGO_WIDGET, EVENT_HIDE_LOGO_WIDGET,
    function(bag) end, function(bag) end, function(status, bag) end)
