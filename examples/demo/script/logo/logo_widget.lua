-- First script of the demo: the launch runs it once the bindings are registered.
print("logo_widget: start")

local function config(name, fallback)
    if SystemManager == nil then
        return fallback
    end
    return SystemManager:getInstance():getConfig(name, fallback)
end

print("logo_widget: test mode " .. tostring(config("test", "false")))
print("logo_widget: server list " .. tostring(config("server_list_url", "")))
