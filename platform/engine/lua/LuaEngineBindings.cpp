#include "engine/lua/LuaEngineBindings.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/actions/ActionInstant.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "engine/lua/Handler.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaTypeMap.h"
#include "engine/lua/LuaUiBindings.h"
#include "engine/nodes/Scene.h"

namespace engine {

using namespace engine::lua;

namespace {

// Script timers: an entry id stands for one scheduled handler, owned here until the entry is
// unscheduled; the stack is the scheduler target, so closing the stack ends its timers.
std::unordered_map<int, std::shared_ptr<const Handler>> s_entries;
int s_nextEntry = 0;

std::string entryKey(int id) {
    return "engine.script." + std::to_string(id);
}

int scheduleScriptFunc(Scheduler* s, lua_State* L, LuaFunction fn, float interval, bool paused) {
    LuaStack* stack = LuaStack::fromState(L);
    if (stack == nullptr) return 0;
    const int id = ++s_nextEntry;
    auto handler = std::make_shared<const Handler>(L, fn);
    s_entries[id] = handler;
    s->schedule(
        [weak = std::weak_ptr<const Handler>(handler)](float dt) {
            if (auto h = weak.lock()) h->call(dt);
        },
        stack, interval, paused, entryKey(id));
    return id;
}

void unscheduleScriptEntry(Scheduler* s, lua_State* L, int id) {
    auto it = s_entries.find(id);
    if (it == s_entries.end() || !it->second->belongsTo(L)) return;
    s->unschedule(entryKey(id), it->second->stack());
    s_entries.erase(it);
}

// The action and its clones share the function; the last of them to go gives it back.
CallFunc* createCallFunc(lua_State* L, LuaFunction fn) {
    if (LuaStack::fromState(L) == nullptr) return nullptr;
    auto handler = std::make_shared<const Handler>(L, fn);
    return CallFunc::create([handler] {
        // Held for the call: the function may free the action that runs it.
        const std::shared_ptr<const Handler> running = handler;
        running->call();
    });
}

template <class... Z>
void addChild(Node* n, Node* child, Z... z) {
    n->addChild(child, z...);
}

std::tuple<float, float> xy(const Vec2& p) {
    return {p.x, p.y};
}

void scriptRetain(Ref* r, lua_State* L) {
    LuaStack::scriptRetain(L, r);
}

// Scripts do not own what native code hands them (an event's bag, a singleton): one release() too
// many would free it under its owner.
void scriptRelease(Ref* r, lua_State* L) {
    if (!LuaStack::scriptRelease(L, r))
        log("release of %s refused: the script holds no reference to it",
            LuaTypeMap::typeOf(r, "engine.Ref"));
}

const LuaClass kRef =
    luaClass<Ref>("engine.Ref", "",
                  {
                      {"retain", native("retain"), scriptRetain},
                      {"release", native("release"), scriptRelease,
                       doc("undoes one retain() of the scripts; without one, refused with a log line")},
                      {"getReferenceCount", &Ref::getReferenceCount},
                  });

const LuaClass kDirector = luaClass<Director>("engine.Director", "",
                                              {
                                                  {"getInstance", classFn(&Director::getInstance)},
                                                  {"getRunningScene", &Director::getRunningScene},
                                                  {"getWinSize", &Director::getWinSize},
                                                  {"getVisibleSize", &Director::getVisibleSize},
                                              });

const LuaClass kScheduler = luaClass<Scheduler>("engine.Scheduler", "engine.Ref",
                                                {
                                                    {"getInstance", classFn(&Scheduler::getInstance)},
                                                    {"scheduleScriptFunc", scheduleScriptFunc,
                                                     doc("(function, interval in seconds, paused): the "
                                                         "function gets dt; interval 0 calls it every "
                                                         "frame; returns the entry id")},
                                                    {"unscheduleScriptEntry", unscheduleScriptEntry},
                                                });

const LuaClass kUserDefault = luaClass<UserDefault>(
    "engine.UserDefault", "",
    {
        {"getInstance", classFn(&UserDefault::getInstance)},
        {"getStringForKey",
         [](UserDefault* u, const std::string& k, std::optional<std::string> d) {
             return u->getStringForKey(k, d.value_or(""));
         }},
        {"setStringForKey", &UserDefault::setStringForKey},
        {"getBoolForKey", [](UserDefault* u, const std::string& k,
                             std::optional<bool> d) { return u->getBoolForKey(k, d.value_or(false)); }},
        {"setBoolForKey", &UserDefault::setBoolForKey},
        {"getIntegerForKey", [](UserDefault* u, const std::string& k,
                                std::optional<int> d) { return u->getIntegerForKey(k, d.value_or(0)); }},
        {"setIntegerForKey", &UserDefault::setIntegerForKey},
        {"flush", &UserDefault::flush},
    });

const LuaClass kFileUtils = luaClass<FileUtils>("engine.FileUtils", "",
                                                {
                                                    {"getInstance", classFn(&FileUtils::getInstance)},
                                                    {"getWritablePath", &FileUtils::getWritablePath},
                                                    {"fullPathForFilename", &FileUtils::fullPathForFilename},
                                                    {"isFileExist", &FileUtils::isFileExist},
                                                });

const LuaClass kNode =
    luaClass<Node>("engine.Node", "engine.Ref",
                   {
                       {"create", classFn(&Node::create)},
                       {"getName", &Node::getName},
                       {"setName", &Node::setName},
                       {"getTag", &Node::getTag},
                       {"setTag", &Node::setTag},
                       {"getChildByName", &Node::getChildByName},
                       {"getChildren", &Node::getChildren},
                       {"getChildrenCount", &Node::getChildrenCount},
                       {"getParent", &Node::getParent},
                       {"getPosition", [](Node* n) { return xy(n->getPosition()); }},
                       {"setPosition", pick<void(float, float)>(&Node::setPosition)},
                       {"getContentSize", &Node::getContentSize},
                       {"setContentSize", [](Node* n, float w, float h) { n->setContentSize(Size(w, h)); }},
                       {"getAnchorPoint", &Node::getAnchorPoint},
                       {"setAnchorPoint", [](Node* n, float x, float y) { n->setAnchorPoint(Vec2(x, y)); }},
                       {"getScale", &Node::getScale},
                       {"setScale", pick<void(float)>(&Node::setScale)},
                       {"isVisible", &Node::isVisible},
                       {"setVisible", &Node::setVisible},
                       {"getLocalZOrder", &Node::getLocalZOrder},
                       {"setLocalZOrder", &Node::setLocalZOrder},
                       {"addChild", addChild<>, addChild<int>},
                       {"removeFromParent", &Node::removeFromParent},
                       {"convertToWorldSpace",
                        [](Node* n, float x, float y) { return xy(n->convertToWorldSpace(Vec2(x, y))); }},
                       {"convertToNodeSpace",
                        [](Node* n, float x, float y) { return xy(n->convertToNodeSpace(Vec2(x, y))); }},
                       {"getBoundingBox", &Node::getBoundingBox},
                       {"runAction", &Node::runAction},
                       {"stopAllActions", &Node::stopAllActions},
                   });

const LuaClass kScene = luaClass<Scene>("engine.Scene", "engine.Node",
                                        {
                                            {"create", classFn(&Scene::create)},
                                        });

const LuaClass kAction = luaClass<Action>("engine.Action", "engine.Ref", {});

const LuaClass kCallFunc = luaClass<CallFunc>(
    "engine.CallFunc", "engine.Action",
    {
        {"create", classFn(createCallFunc), doc("an action that calls the function when it runs")},
    });

}  // namespace

void registerEngineBindings(lua_State* L) {
    registerClasses(
        L, "lua_engine_",
        {&kRef, &kDirector, &kScheduler, &kUserDefault, &kFileUtils, &kNode, &kScene, &kAction, &kCallFunc});
    registerUiBindings(L);
}

}  // namespace engine
