/*
 * Binds the engine's core classes to the script side: one constant table per class, all handed to
 * the binding toolkit by the single entry function at the end. Most rows name a native member
 * directly, and small free functions or lambdas step in where arguments need defaults, where a
 * result must be split into plain numbers, or where a script function has to outlive the call that
 * passed it. Timers share a process-wide map from entry id to handler, which scheduling fills and
 * unscheduling empties. Call actions own their handler through the closure instead, so they never
 * touch that map.
 */
#include "engine/lua/LuaEngineBindings.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/actions/ActionInstant.h"
#include "engine/assets/GLProgram.h"
#include "engine/audio/SimpleAudioEngine.h"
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
// Last id given out, shared by all script states in the process. It is incremented before use, so
// the first entry is 1 and 0 stays free to mean that nothing was scheduled.
int s_nextEntry = 0;

// Scheduling and unscheduling must build the same key, since it is what finds the timer again
// under its target: id 7 gives "engine.script.7" both times.
std::string entryKey(int id) {
    return "engine.script." + std::to_string(id);
}

// The lua_State* takes no script argument, so a script passes exactly three after the scheduler:
// function, interval and paused. None is optional; a call with two is rejected by the count check
// before reaching this code.
int scheduleScriptFunc(Scheduler* s, lua_State* L, LuaFunction fn, float interval, bool paused) {
    LuaStack* stack = LuaStack::fromState(L);
    if (stack == nullptr) return 0;
    const int id = ++s_nextEntry;
    auto handler = std::make_shared<const Handler>(L, fn);
    // The map holds the lasting strong reference. It must be filled, because the scheduled closure
    // below keeps only a weak one and would find nothing to call.
    s_entries[id] = handler;
    s->schedule(
        [weak = std::weak_ptr<const Handler>(handler)](float dt) {
            // Locking makes a temporary owner for the length of the call, so a function that
            // unschedules its own entry does not destroy the handler while it is running. Once the
            // entry has been erased, the lock fails and a late tick does nothing.
            if (auto h = weak.lock()) h->call(dt);
        },
        stack, interval, paused, entryKey(id));
    return id;
}

// Unknown ids are ignored, so unscheduling the same entry twice is harmless. Because ids are
// numbered across the whole process, the ownership check keeps one script state from stopping a
// timer whose handler belongs to another.
void unscheduleScriptEntry(Scheduler* s, lua_State* L, int id) {
    auto it = s_entries.find(id);
    if (it == s_entries.end() || !it->second->belongsTo(L)) return;
    // Must come before the erase: the target is read through the iterator, which the erase
    // invalidates along with the map's reference to the handler.
    s->unschedule(entryKey(id), it->second->stack());
    s_entries.erase(it);
}

// The action and its clones share the function; the last of them to go gives it back.
CallFunc* createCallFunc(lua_State* L, LuaFunction fn) {
    // A state without a stack gets no action: the result is null and no handler is made.
    if (LuaStack::fromState(L) == nullptr) return nullptr;
    auto handler = std::make_shared<const Handler>(L, fn);
    return CallFunc::create([handler] {
        // Held for the call: the function may free the action that runs it.
        const std::shared_ptr<const Handler> running = handler;
        // If the function frees the action, the closure and its captured pointer go with it; the
        // local copy is then the last owner, and the handler is released only after the call has
        // returned.
        running->call();
    });
}

// One body for both script forms. addChild<> accepts one argument after the node and addChild<int>
// accepts two, so the argument count alone decides which is run.
template <class... Z>
void addChild(Node* n, Node* child, Z... z) {
    n->addChild(child, z...);
}

// A tuple is pushed as separate results, so a script reads "local x, y = node:getPosition()".
// Returning the Vec2 itself would push a single value, as getAnchorPoint does.
std::tuple<float, float> xy(const Vec2& p) {
    return {p.x, p.y};
}

// Goes through the stack's own retain, not straight to the object, because scriptRelease asks the
// stack whether the scripts hold a reference to give back.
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
    luaClass<Ref>("engine.Ref", "", doc("The base of every native object: script-side retain and release."),
                  {
                      {"retain", native("retain"), scriptRetain},
                      {"release", native("release"), scriptRelease,
                       doc("undoes one retain() of the scripts; without one, refused with a log line")},
                      {"getReferenceCount", &Ref::getReferenceCount},
                  });

// No base is named, so retain and release are not among the inherited script methods here, unlike
// in the classes based on engine.Ref.
const LuaClass kDirector =
    luaClass<Director>("engine.Director", "", doc("The running scene and the window's sizes."),
                       {
                           {"getInstance", classFn(&Director::getInstance)},
                           {"getRunningScene", &Director::getRunningScene},
                           {"getWinSize", &Director::getWinSize},
                           {"getVisibleSize", &Director::getVisibleSize},
                       });

const LuaClass kScheduler = luaClass<Scheduler>(
    "engine.Scheduler", "engine.Ref", doc("Script timers: a function called every frame or every interval."),
    {
        {"getInstance", classFn(&Scheduler::getInstance)},
        {"scheduleScriptFunc", scheduleScriptFunc, callback("dt: number"),
         doc("(function, interval in seconds, paused): the "
             "function gets dt; interval 0 calls it every "
             "frame; returns the entry id")},
        {"unscheduleScriptEntry", unscheduleScriptEntry},
    });

const LuaClass kUserDefault = luaClass<UserDefault>(
    "engine.UserDefault", "", doc("Small settings kept between runs, by key."),
    {
        {"getInstance", classFn(&UserDefault::getInstance)},
        {"getStringForKey",
         [](UserDefault* u, const std::string& k, std::optional<std::string> d) {
             // A default that is left out and one given as nil both arrive empty and take this
             // fallback. One of a type that does not convert is different: the call ends with no
             // result.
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

const LuaClass kFileUtils = luaClass<FileUtils>(
    "engine.FileUtils", "", doc("Paths: the writable folder and where a file of the assets resolves."),
    {
        {"getInstance", classFn(&FileUtils::getInstance)},
        {"getWritablePath", &FileUtils::getWritablePath},
        {"fullPathForFilename", &FileUtils::fullPathForFilename},
        {"isFileExist", &FileUtils::isFileExist},
    });

using Audio = SimpleAudioEngine;

const LuaClass kSimpleAudioEngine = luaClass<Audio>(
    "engine.SimpleAudioEngine", "", doc("Background music and sound effects."),
    {
        {"getInstance", classFn(&Audio::getInstance)},
        {"preloadBackgroundMusic", &Audio::preloadBackgroundMusic},
        {"playBackgroundMusic",
         [](Audio* a, const std::string& file, std::optional<bool> loop) {
             a->playBackgroundMusic(file, loop.value_or(false));
         },
         doc("(file[, loop]): WAV, OGG or MP3 found through the search paths; a missing file, or with "
             "sound on one that cannot be decoded, logs one line and plays nothing")},
        {"stopBackgroundMusic",
         [](Audio* a, std::optional<bool> release) { a->stopBackgroundMusic(release.value_or(false)); }},
        {"pauseBackgroundMusic", &Audio::pauseBackgroundMusic},
        {"resumeBackgroundMusic", &Audio::resumeBackgroundMusic},
        {"rewindBackgroundMusic", &Audio::rewindBackgroundMusic},
        {"isBackgroundMusicPlaying", &Audio::isBackgroundMusicPlaying,
         doc("false while paused and once music that does not loop has ended")},
        {"getBackgroundMusicVolume", &Audio::getBackgroundMusicVolume},
        {"setBackgroundMusicVolume", &Audio::setBackgroundMusicVolume, doc("0 to 1")},
        {"preloadEffect", &Audio::preloadEffect, doc("decodes the file now, so its first play does not")},
        {"playEffect",
         [](Audio* a, const std::string& file, std::optional<bool> loop, std::optional<float> pitch,
            std::optional<float> pan, std::optional<float> gain) {
             // Options are positional, so a script passes nil for those it skips: playEffect(file,
             // nil, nil, nil, 0.5) plays once at pitch 1, pan 0 and gain 0.5. Values are handed on
             // as given, with no clamping at this point.
             return a->playEffect(file, loop.value_or(false), pitch.value_or(1.f), pan.value_or(0.f),
                                  gain.value_or(1.f));
         },
         doc("(file[, loop[, pitch[, pan[, gain]]]]): pitch 0.5 to 2 (1 plays as recorded), pan -1 "
             "(left) to 1 (right), gain 0 to 1; returns the effect's id")},
        {"pauseEffect", &Audio::pauseEffect},
        {"pauseAllEffects", &Audio::pauseAllEffects},
        {"resumeEffect", &Audio::resumeEffect},
        {"resumeAllEffects", &Audio::resumeAllEffects},
        {"stopEffect", &Audio::stopEffect},
        {"stopAllEffects", &Audio::stopAllEffects},
        {"unloadEffect", &Audio::unloadEffect, doc("forgets the decoded file; effects playing it play on")},
        {"getEffectsVolume", &Audio::getEffectsVolume},
        {"setEffectsVolume", &Audio::setEffectsVolume, doc("0 to 1")},
    });

bool setUniformFloat(GLProgram* p, const std::string& name, float x, std::optional<float> y,
                     std::optional<float> z, std::optional<float> w) {
    const float values[] = {x, y.value_or(0.f), z.value_or(0.f), w.value_or(0.f)};
    // The last component given sets the size, not the number of components given. With x = 1, y =
    // nil and z = 3 the count is 3 and the values sent are 1, 0, 3; with x alone it is 1, and the
    // zeros after it are not part of the uniform.
    const int count = w ? 4 : z ? 3 : y ? 2 : 1;
    return p->setUniformFloat(name, values, count);
}

const LuaClass kGLProgram = luaClass<GLProgram>(
    "engine.GLProgram", "engine.Ref",
    doc("A GL program of the game's shaders (ShaderManager): its uniforms; a node draws with it through "
        "setGLProgram."),
    {
        {"isLinked", &GLProgram::isLinked, doc("compiled and linked in the run's OpenGL ES context")},
        {"getName", &GLProgram::getName, doc("\"shader/NAME\"")},
        {"setUniformFloat", setUniformFloat,
         doc("name, x[, y[, z[, w]]]: a float, vec2, vec3 or vec4 uniform, kept through reloads; false when "
             "the linked program has no such active uniform")},
        {"setUniformInt", &GLProgram::setUniformInt, doc("name, i: an int, bool or sampler2D uniform")},
    });

// Members with several native overloads are named through pick or wrapped in a lambda, since a
// bare member pointer would be ambiguous. The optional pointer in setGLProgram is what lets nil
// through as null, and it also makes a call with no argument mean the same.
const LuaClass kNode = luaClass<Node>(
    "engine.Node", "engine.Ref", doc("Anything on screen: position, size, children, visibility, actions."),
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
        {"setGLProgram", [](Node* n, std::optional<GLProgram*> p) { n->setGLProgram(p.value_or(nullptr)); },
         doc("the program the node's images are drawn with (a widget's: the images it draws); "
             "nil: the engine's own")},
        {"getGLProgram", &Node::getGLProgram},
    });

// Needs its own create: class tables also carry the methods of their bases, so without it
// engine.Scene.create would be the one from engine.Node and make a plain node.
const LuaClass kScene = luaClass<Scene>("engine.Scene", "engine.Node", doc("The root of what is shown."),
                                        {
                                            {"create", classFn(&Scene::create)},
                                        });

const LuaClass kAction = luaClass<Action>("engine.Action", "engine.Ref",
                                          doc("Something a node does over time (run with runAction)."), {});

const LuaClass kCallFunc =
    luaClass<CallFunc>("engine.CallFunc", "engine.Action", doc("An action that calls a script function."),
                       {
                           {"create", classFn(createCallFunc), callback(""),
                            doc("an action that calls the function when it runs")},
                       });

}  // namespace

// The toolkit keeps using the tables after this returns, so they must live as long as the state;
// being namespace-level constants, they do.
void registerEngineBindings(lua_State* L) {
    // Each base stands ahead of the classes that name it, such as kRef, kNode, kScene; keep that
    // order when adding a class.
    registerClasses(L, "lua_engine_",
                    {&kRef, &kDirector, &kScheduler, &kUserDefault, &kFileUtils, &kSimpleAudioEngine,
                     &kGLProgram, &kNode, &kScene, &kAction, &kCallFunc});
    registerUiBindings(L);
}

}  // namespace engine
