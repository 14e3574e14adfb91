/*
 * Binds the asset updater and the HTTP downloader. UpgradeManager's methods are bound directly,
 * while HttpHelper needs lambdas to wrap Lua functions and to offer forms with fewer arguments.
 * Its handlers are given once in init and serve the downloads that follow, told apart by their
 * key.
 */
#include <string>

#include "engine/lua/Handler.h"
#include "script/bindings/Bindings.h"
#include "update/HttpHelper.h"
#include "update/UpgradeManager.h"

using namespace engine::lua;

// Both classes here are reached through getInstance, and the remaining methods of this one are
// called on that object.
const LuaClass kUpgradeManagerClass = luaClass<UpgradeManager>(
    "UpgradeManager", "AssetsListener",
    doc("The asset updater: checks the server's version and downloads newer assets."),
    {
        {"getInstance", classFn(&UpgradeManager::getInstance)},
        {"initManager", &UpgradeManager::initManager},
        {"start", &UpgradeManager::start},
        {"getDownloadPath", &UpgradeManager::getDownloadPath},
        {"getLocalVersion", &UpgradeManager::getLocalVersion},
        {"getRemoteVersion", &UpgradeManager::getRemoteVersion},
        {"getAppVersion", &UpgradeManager::getAppVersion},
    });

// init comes before download, since it supplies the functions that report the outcome. purge is a
// class function and is called on the table, not on the instance.
const LuaClass kHttpHelperClass = luaClass<HttpHelper>(
    "HttpHelper", "engine.Ref", doc("File downloads over HTTP, reported to script functions."),
    {
        {"getInstance", classFn(&HttpHelper::getInstance)},
        {"init",
         [](HttpHelper* h, lua_State* L, LuaFunction onComplete, LuaFunction onError) {
             // The C++ init takes three handlers, so the two-function form fills the progress
             // place with an empty one.
             h->init(Handler(L, onComplete), Handler(L, onError), Handler());
         },
         [](HttpHelper* h, lua_State* L, LuaFunction onComplete, LuaFunction onError,
            LuaFunction onProgress) {
             // Completion, error, progress: the three have the same type here, and only their
             // position tells them apart.
             h->init(Handler(L, onComplete), Handler(L, onError), Handler(L, onProgress));
         },
         callback("key: string, path: string"), callback("key: string, code: integer"),
         callback("key: string, now: integer, total: integer"),
         doc("(on complete, on error[, on progress]): key is the download's key (its file when none was "
             "given), path the file written, code the failure, now and total the bytes so far and in all")},
        {"download",
         [](HttpHelper* h, const std::string& url, const std::string& file) { h->download(url, file); },
         [](HttpHelper* h, const std::string& url, const std::string& file, const std::string& key) {
             // The given key is what the handlers receive. With the key "pack1" they report
             // "pack1"; the form without it reports the file.
             h->download(url, file, key);
         }},
        {"purge", classFn(&HttpHelper::purge),
         doc("aborts the running download and drops the queued ones: none of them reports, no partial file "
             "stays")},
    });

// The two classes go to different groups, so moving an entry means changing its group as well as
// its line.
const BindingList kUpdateBindings = {
    {BindingGroup::FrameworkManual, kHttpHelperClass},
    {BindingGroup::Framework, kUpgradeManagerClass},
};
