// Writes, from what the script engine's start-up registers, the script API reference (every class
// with its purpose, base and methods: their argument forms, callbacks and results; the global
// functions, the constants by kind and the event codes with the values their bags carry), the LuaLS
// annotation library editors complete and type-check with, and the luacheck configuration naming
// every global the host defines.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Constants.h"
#include "core/EventValues.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaEngine.h"
#include "engine/lua/LuaStrict.h"
#include "script/ScriptHelper.h"
#include "script/bindings/Bindings.h"

namespace {

using engine::lua::Catalog;
using engine::lua::LuaClass;
using engine::lua::LuaMethod;
using engine::lua::Overload;

struct Section {
    std::string title;
    std::string intro;
    std::vector<size_t> classes;  // indices into the catalog, which grows while groups register
    std::vector<size_t> functions;
};

// GitHub's anchor of a heading: lower case, punctuation dropped, blanks as hyphens.
std::string anchor(const std::string& heading) {
    std::string out;
    for (unsigned char c : heading) {
        if (std::isalnum(c) || c == '-' || c == '_')
            out += static_cast<char>(std::tolower(c));
        else if (c == ' ')
            out += '-';
    }
    return out;
}

std::string link(const std::string& name, const std::set<std::string>& bound) {
    if (bound.count(name)) return "[`" + name + "`](#" + anchor(name) + ")";
    return "`" + name + "` (not bound)";
}

// The receiver in a call's example: the class table for static methods, else the class name in
// lower camel case ("scrollView:getTag()", "glProgram:isLinked()": a leading run of capitals is lowered
// but for the one that starts the next word).
std::string receiver(const LuaClass& c, bool isStatic) {
    if (isStatic) return c.typeName;
    std::string r = c.name;
    auto upper = [&r](size_t i) { return i < r.size() && std::isupper(static_cast<unsigned char>(r[i])); };
    for (size_t i = 0; upper(i) && (i == 0 || upper(i + 1) || i + 1 == r.size()); ++i)
        r[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(r[i])));
    return r;
}

// What a function argument is called with: the method's n-th callback() for its n-th function
// argument, the last for any further ones; null when the table says nothing.
const char* callbackOf(const LuaMethod& m, size_t nthFunction) {
    const auto& c = m.callbacks();
    if (c.empty()) return nullptr;
    return c[std::min(nthFunction, c.size() - 1)];
}

// The type of each script argument, a function's as the arguments it is called with.
std::vector<std::string> paramTypes(const LuaMethod& m, const Overload& o) {
    std::vector<std::string> types;
    size_t functions = 0;
    for (const auto& p : o.params) {
        std::string type = p.type();
        if (type == "function") {
            if (const char* cb = callbackOf(m, functions)) type = "fun(" + std::string(cb) + ")";
            ++functions;
        }
        types.push_back(type);
    }
    return types;
}

// "(string[, integer[, boolean]])": optional arguments at the end nest; one in the middle is bracketed.
std::string arguments(const LuaMethod& m, const Overload& o) {
    const std::vector<std::string> types = paramTypes(m, o);
    size_t trailing = o.params.size();
    while (trailing > 0 && o.params[trailing - 1].optional) --trailing;
    std::string out = "(";
    for (size_t i = 0; i < o.params.size(); ++i) {
        const std::string& type = types[i];
        const std::string sep = i == 0 ? "" : ", ";
        if (i >= trailing)
            out += "[" + sep + type;
        else if (o.params[i].optional)
            out += sep + "[" + type + "]";
        else
            out += sep + type;
    }
    out += std::string(o.params.size() - trailing, ']');
    return out + ")";
}

std::string results(const Overload& o) {
    const std::string r = o.results ? o.results() : "";
    return r.empty() ? "nothing" : r;
}

std::string cell(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else
            out += c;
    }
    return out;
}

// The binding names of every method, listed at the end of the page: a game developer rarely needs
// them, the script errors name them.
struct BindingRow {
    std::string method;
    std::string binding;
};
std::vector<BindingRow> g_bindings;

void writeMethods(std::ostream& out, const LuaClass* cls, const std::string& prefix,
                  const std::vector<const LuaMethod*>& methods) {
    bool notes = false;
    for (const LuaMethod* m : methods) notes = notes || m->note();
    out << (notes ? "| Call | Returns | Note |\n|---|---|---|\n" : "| Call | Returns |\n|---|---|\n");
    for (const LuaMethod* m : methods) {
        g_bindings.push_back(
            {(cls ? cls->typeName + ":" : std::string()) + m->name(),
             prefix + (cls ? cls->name + "_" : std::string()) + std::string(m->nativeName())});
        bool firstForm = true;
        for (const Overload& o : m->overloads()) {
            std::string call = cls ? receiver(*cls, o.isStatic) + ":" : std::string();
            call += std::string(m->name()) + arguments(*m, o);
            out << "| `" << call << "` | " << cell(results(o)) << " |";
            if (notes) out << " " << cell(firstForm && m->note() ? m->note() : "") << " |";
            out << "\n";
            firstForm = false;
        }
    }
    out << "\n";
}

std::vector<std::string> ancestors(const LuaClass& c, const std::map<std::string, const LuaClass*>& byName) {
    std::vector<std::string> chain;
    std::string base = c.base;
    while (!base.empty() && chain.size() < 32) {
        chain.push_back(base);
        auto it = byName.find(base);
        if (it == byName.end()) break;
        base = it->second->base;
    }
    return chain;
}

void writeClass(std::ostream& out, const Catalog::Class& entry,
                const std::map<std::string, const LuaClass*>& byName, const std::set<std::string>& bound) {
    const LuaClass& c = *entry.cls;
    out << "### " << c.typeName << "\n\n";
    if (!c.purpose.empty()) out << c.purpose << "\n\n";
    const std::vector<std::string> chain = ancestors(c, byName);
    if (chain.empty()) {
        out << "Base: none.";
    } else {
        out << "Base: " << link(chain.front(), bound) << ".";
        if (chain.size() > 1) {
            out << " Inherits from";
            for (size_t i = 1; i < chain.size(); ++i) out << (i == 1 ? " " : ", ") << link(chain[i], bound);
            out << ".";
        }
    }
    out << "\n\n";
    if (c.methods.empty()) {
        out << "No methods of its own.\n\n";
        return;
    }
    std::vector<const LuaMethod*> methods;
    for (const LuaMethod& m : c.methods) methods.push_back(&m);
    writeMethods(out, &c, entry.prefix, methods);
}

std::string number(double v) {
    char buf[64];
    if (std::floor(v) == v && std::fabs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

const char* const kEventKind = "Event codes (EventType)";
const char* const kFrameworkEvents = "Framework events";
const char* const kPanelEvents = "Game panel events";

// The framework's own events: the connections, the logins, the updater and the platform, the
// start-up panels (logo to login), and every event whose bag the system fills or reads. The rest are
// the game's panels' own: the system only passes them on (a scene's controller dispatches a few
// show and hide events of its panels, with empty bags).
bool isFrameworkEvent(int32_t code, const std::map<int32_t, const EventValues*>& valuesByCode) {
    return code < EVENT_CREATE_NPC_HONGNIANG || valuesByCode.count(code) != 0;
}

std::map<int32_t, const EventValues*> eventValuesByCode() {
    std::map<int32_t, const EventValues*> valuesByCode;
    for (const EventValues& e : eventValues()) valuesByCode[e.code] = &e;
    return valuesByCode;
}

std::string bagText(const EventValues& e) {
    if (e.values.empty()) return "an empty bag";
    std::string out;
    for (size_t i = 0; i < e.values.size(); ++i) {
        const EventValue& v = e.values[i];
        out += (i ? "; " : "") + std::string("\"") + v.key + "\" (" + v.kind + "): " + v.meaning;
    }
    return out;
}

void writeConstants(std::ostream& out) {
    std::set<std::string> listed;
    const std::map<int32_t, const EventValues*> valuesByCode = eventValuesByCode();

    out << "## Constants\n\n"
           "Every name is a global number, set before the first script runs; there is no module to "
           "require. Two names may share a value.\n\n";
    for (const ConstantKind& kind : scriptConstantKinds()) {
        for (const ConstantEntry& c : kind.entries) listed.insert(c.name);
        if (std::strcmp(kind.title, kEventKind) != 0) {
            out << "### " << kind.title << "\n\n";
            out << "Registered by `register_all_" << kind.group << "_manual`.\n\n";
            out << "| Name | Value |\n|---|---|\n";
            for (const ConstantEntry& c : kind.entries) out << "| `" << c.name << "` | " << c.value << " |\n";
            out << "\n";
            continue;
        }
        for (const bool framework : {true, false}) {
            out << "### " << (framework ? kFrameworkEvents : kPanelEvents) << "\n\n";
            if (framework)
                out << "Event codes (`EventType`, registered by `register_all_" << kind.group
                    << "_manual`) of the connections, the logins, the updater and the platform, the "
                       "start-up panels, and every event whose bag the system itself fills (what native "
                       "code puts into the bags it dispatches) or reads (the keys it takes from a bag a "
                       "script dispatches). A blank cell: the system defines no values for that bag; it "
                       "carries what its "
                       "dispatcher puts in (none when the system dispatches it).\n\n"
                    << "| Name | Value | Values in the bag |\n|---|---|---|\n";
            else
                out << "Event codes the game's own panels use: the system passes them on with whatever "
                       "bag the dispatching script puts in. A scene shown by `showScene` dispatches the "
                       "show and hide events of its panels itself, with empty bags.\n\n"
                    << "| Name | Value |\n|---|---|\n";
            for (const ConstantEntry& c : kind.entries) {
                if (isFrameworkEvent(c.value, valuesByCode) != framework) continue;
                out << "| `" << c.name << "` | " << c.value;
                if (framework) {
                    auto it = valuesByCode.find(c.value);
                    out << " | " << (it == valuesByCode.end() ? "" : cell(bagText(*it->second)));
                }
                out << " |\n";
            }
            out << "\n";
        }
    }
    std::vector<const Catalog::Constant*> others;
    for (const Catalog::Constant& c : engine::lua::catalog().constants) {
        if (!listed.count(c.name)) others.push_back(&c);
    }
    if (!others.empty()) {
        out << "### Other constants\n\n| Name | Value |\n|---|---|\n";
        for (const Catalog::Constant* c : others)
            out << "| `" << c->name << "` | " << number(c->value) << " |\n";
        out << "\n";
    }
}

const char* kIntro = R"(# Script API reference

Generated from the binding tables by `make docs`; do not edit by hand (a test fails when this file
differs from what the tables produce). The same tables give the editor annotations
(`docs/lua/citadel.lua`) and the lint configuration (`docs/lua/luacheckrc`): see the README.

Everything here is a global of the script world: classes, constants and functions need no
`require` and have no module prefix, except the engine's own classes, which live in the global
table `engine`.

## Calling conventions

- Object methods are called with a colon on an object: `scrollView:getTag()`. Static methods
  (creators, singletons) are called with a colon on the class table: `SceneManager:getInstance()`,
  `engine.Node:create()`. Argument 1 is checked: calling a method on anything else raises the script
  error `#ferror in function '<binding>'.`, and calling it on an object whose native object is gone
  raises `invalid 'cobj' in function '<binding>'`. `<binding>` is the method's native name, listed
  under [Binding names](#binding-names).
- A class answers to its own methods and to those of every class above it. Every native object
  reaches scripts as its most derived bound class (a `CustomScrollView` returned by `findWidget` is
  a `CustomScrollView`, not a plain widget).
- Functions a script puts on a class table are seen by objects of that class and of the classes
  below it, under a name the class chain does not bind already; to change a bound method for a
  derived class, set it on that class.
- Each row of a table is one argument form (one overload). `[, T]` is an optional argument: left
  out or nil, the native default is used. A call with an argument count that no form accepts logs
  `<method> has wrong number of arguments: <given>, was expecting <least> ` and returns nothing; an
  argument that does not convert makes the call return nothing and do nothing.
- Types: `integer` is a number truncated toward zero and saturated to the native range (32 bits;
  `long` is 32 bits too); `number` a number; `EventType` and `TcpClientType` integers, normally the
  constants below; `string` also accepts a number; `boolean` also accepts nil (as false);
  `function` is a script function, kept by native code as a handler reference; `array of T` a table
  with indices 1, 2, ...; `table of K to V` a table read pair by pair; `{x, y}`, `{width, height}`,
  `{x, y, width, height}` and `{r, g, b}` tables with those number fields; a class name an object of
  that class or of a class below it. A native none comes back as nil.
- `fun(a: T, b: U)` is a script function the system calls later with those arguments (a callback);
  the note says what they mean.
- Widgets come from a panel's layout (`widget:findWidget("name")`), from `clone()` of one there (an
  invisible template row, say), or from the class's `create`: `engine.Text:create("Hi", "", 24)`.
- Objects handed to a script belong to native code. `retain()` keeps one alive until the script's
  matching `release()`; a `release()` beyond the script's own retains is refused with the log line
  `release of CLASS refused: the script holds no reference to it`.

## Common tasks

Build a list from a table: one row per entry, made in code (a template row of the layout, found with
`findWidget` and hidden, can be `clone()`d in place of `engine.Layout:create()`).

```lua
local function fillList(list, items)
    list:removeAllItems()
    for _, item in ipairs(items) do
        local row = engine.Layout:create()
        row:setContentSize(300, 40)
        local label = engine.Text:create(item.name .. " x" .. item.count, "", 20)
        label:setPosition(10, 20)
        row:addChild(label)
        list:pushBackCustomItem(row)
    end
    list:addEventListener(function(sender, event)
        if event == 1 then
            print("picked " .. items[list:getCurSelectedIndex() + 1].name)
        end
    end)
    list:scrollToTop(0.3, true)
end
```

Open a panel with a bag: the panel is registered once with its show and hide events; dispatching
the show event with a bag loads it (once) and shows it, and the show handler gets the bag.

```lua
local inventory
inventory = ScriptWidget:registerWidget("ui_bag", "ui_bag.ExportJson", EVENT_SHOW_BAG_WIDGET,
    EVENT_HIDE_BAG_WIDGET,
    function(bag) print("bag panel loaded") end,
    nil,
    function(status, bag)
        if status == WIDGET_STATUS_SHOW then
            local title = inventory:findWidget("title") --[[@as engine.Text]]
            title:setString("Hero " .. bag:getIntValue("heroId"))
        end
    end)

local bag = ExtraParams:create()
bag:setIntValue("heroId", 12)
SceneManager:getInstance():dispatchEvent(EVENT_SHOW_BAG_WIDGET, bag)
```

Send a request and read its reply: a handler per command number, registered once; the request is
an `Amf3Object` whose type is the command.

```lua
ScriptPacketFactory:registerFactory(MSG_PLAYER_DETAIL_INFO,
    function(message)
        print("level " .. message:getIntValue("level") .. ": " .. message:dump(true))
    end,
    function(message)
        print("refused: " .. message:getStringValue("err"))
    end)

local request = Amf3Object:create()
request:setType(MSG_PLAYER_DETAIL_INFO)
request:setIntValue("playerId", 42)
TcpHelper:sendToGameServer(request)
```

)";

// The string keys of a global table, sorted.
std::vector<std::string> tableKeys(lua_State* L, const char* global) {
    std::vector<std::string> keys;
    lua_getglobal(L, global);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING) keys.emplace_back(lua_tostring(L, -1));
        }
    }
    lua_pop(L, 1);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The Lua runtime's own globals (print, string, jit...): a checker knows them from its standard set.
std::set<std::string> runtimeGlobals() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::vector<std::string> names = engine::lua::hostGlobals(L);
    lua_close(L);
    return {names.begin(), names.end()};
}

// Splits "integer, {x, y}, string" at its top-level commas.
std::vector<std::string> splitTypes(const std::string& text) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '(' || c == '<') ++depth;
        if (c == '}' || c == ')' || c == '>') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(cur);
            cur.clear();
            while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// The reference's words for a type as LuaLS writes it; a native type scripts cannot name is any.
std::string luaType(const std::string& text, const std::map<std::string, const LuaClass*>& byName) {
    static const std::map<std::string, std::string> fixed = {
        {"integer", "integer"},
        {"number", "number"},
        {"string", "string"},
        {"boolean", "boolean"},
        {"any", "any"},
        {"function", "function"},
        {"(see the note)", "any"},
        {"EventType", "EventType"},
        {"TcpClientType", "TcpClientType"},
        {"{x, y}", "{x: number, y: number}"},
        {"{width, height}", "{width: number, height: number}"},
        {"{x, y, width, height}", "{x: number, y: number, width: number, height: number}"},
        {"{r, g, b}", "{r: integer, g: integer, b: integer}"},
    };
    if (auto it = fixed.find(text); it != fixed.end()) return it->second;
    if (text.rfind("fun(", 0) == 0) return text;
    if (text.rfind("array of ", 0) == 0) {
        const std::string inner = luaType(text.substr(9), byName);
        return inner.find_first_of(" (") == std::string::npos ? inner + "[]" : "(" + inner + ")[]";
    }
    if (text.rfind("table of ", 0) == 0) {
        const std::string rest = text.substr(9);
        const size_t to = rest.find(" to ");
        if (to != std::string::npos)
            return "table<" + luaType(rest.substr(0, to), byName) + ", " +
                   luaType(rest.substr(to + 4), byName) + ">";
    }
    if (byName.count(text)) return text;
    return "any";
}

// One line of a doc comment: LuaLS reads "---" lines up to the definition.
std::string commentLine(const std::string& text) {
    std::string out = "---";
    for (char c : text) out += c == '\n' ? ' ' : c;
    return out + "\n";
}

std::string aliasName(const std::string& owner, const LuaMethod& m, size_t n) {
    return owner + (owner.empty() ? "" : ".") + m.name() + "Callback" + (n ? std::to_string(n + 1) : "");
}

void annotateMethod(std::ostream& out, const std::string& owner, const LuaMethod& m,
                    const std::map<std::string, const LuaClass*>& byName) {
    for (size_t n = 0; n < m.callbacks().size(); ++n)
        out << "---@alias " << aliasName(owner, m, n) << " fun(" << m.callbacks()[n] << ")\n";
    if (!m.callbacks().empty()) out << "\n";
    if (m.note()) out << commentLine(m.note());
    auto types = [&](const Overload& o) {
        std::vector<std::string> t;
        size_t functions = 0;
        for (const auto& p : o.params) {
            const std::string type = p.type();
            if (type == "function" && !m.callbacks().empty())
                t.push_back(aliasName(owner, m, std::min(functions++, m.callbacks().size() - 1)));
            else
                t.push_back(luaType(type, byName));
        }
        return t;
    };
    auto returns = [&](const Overload& o) {
        const std::string r = o.results ? o.results() : "";
        std::vector<std::string> t;
        for (const std::string& part : splitTypes(r)) t.push_back(luaType(part, byName));
        return t;
    };
    const Overload& first = m.overloads().front();
    const std::vector<std::string> firstTypes = types(first);
    for (size_t i = 0; i < firstTypes.size(); ++i)
        out << "---@param arg" << i + 1 << (first.params[i].optional ? "? " : " ") << firstTypes[i] << "\n";
    for (const std::string& r : returns(first)) out << "---@return " << r << "\n";
    for (size_t k = 1; k < m.overloads().size(); ++k) {
        const Overload& o = m.overloads()[k];
        const std::vector<std::string> t = types(o);
        out << "---@overload fun(" << (owner.empty() ? "" : "self: " + owner);
        for (size_t i = 0; i < t.size(); ++i)
            out << (i || !owner.empty() ? ", " : "") << "arg" << i + 1 << (o.params[i].optional ? "?" : "")
                << ": " << t[i];
        out << ")";
        const std::vector<std::string> r = returns(o);
        for (size_t i = 0; i < r.size(); ++i) out << (i ? ", " : ": ") << r[i];
        out << "\n";
    }
    out << "function " << (owner.empty() ? "" : owner + ":") << m.name() << "(";
    for (size_t i = 0; i < first.params.size(); ++i) out << (i ? ", " : "") << "arg" << i + 1;
    out << ") end\n\n";
}

std::string annotations(const std::vector<Section>& sections,
                        const std::map<std::string, const LuaClass*>& byName) {
    const Catalog& cat = engine::lua::catalog();
    std::ostringstream out;
    out << "---@meta citadel\n"
           "-- The script API for the Lua language server (LuaLS), generated from the binding tables by "
           "`make docs`:\n"
           "-- do not edit. Point the editor's workspace.library at this folder (see the README); "
           "docs/api.md says\n"
           "-- the same in prose.\n\n"
           "---@alias EventType integer\n"
           "---@alias TcpClientType integer\n\n";
    out << "---The engine's own classes.\n---@class engine\n";
    for (const Catalog::Class& c : cat.classes)
        if (c.cls->module == "engine") out << "---@field " << c.cls->name << " " << c.cls->typeName << "\n";
    out << "engine = {}\n\n";
    for (const Section& s : sections) {
        for (size_t i : s.classes) {
            const LuaClass& c = *cat.classes[i].cls;
            if (!c.purpose.empty()) out << commentLine(c.purpose);
            out << "---@class " << c.typeName;
            if (byName.count(c.base)) out << ": " << c.base;
            out << "\n" << c.typeName << " = {}\n\n";
            for (const LuaMethod& m : c.methods) annotateMethod(out, c.typeName, m, byName);
        }
        for (size_t i : s.functions) annotateMethod(out, "", cat.functions[i].fn->method, byName);
    }
    std::set<std::string> listed;
    const std::map<int32_t, const EventValues*> valuesByCode = eventValuesByCode();
    for (const ConstantKind& kind : scriptConstantKinds()) {
        const bool events = std::strcmp(kind.title, kEventKind) == 0;
        out << "-- " << kind.title << "\n\n";
        for (const ConstantEntry& c : kind.entries) {
            listed.insert(c.name);
            if (events) {
                const bool framework = isFrameworkEvent(c.value, valuesByCode);
                auto it = valuesByCode.find(c.value);
                out << commentLine(std::string(framework ? "A framework event" : "A game panel event") +
                                   (it != valuesByCode.end() ? "; the bag: " + bagText(*it->second) : "."));
                out << "---@type EventType\n";
            }
            out << c.name << " = " << c.value << "\n";
        }
        out << "\n";
    }
    bool others = false;
    for (const Catalog::Constant& c : cat.constants) {
        if (listed.count(c.name)) continue;
        if (!others) out << "-- Other constants\n\n";
        others = true;
        out << c.name << " = " << number(c.value) << "\n";
    }
    std::string text = out.str();
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
    return text;
}

std::string luacheckConfig(const std::vector<std::string>& globals,
                           const std::vector<std::string>& engineNames) {
    const std::set<std::string> runtime = runtimeGlobals();
    std::ostringstream out;
    out << "-- luacheck configuration for a game's scripts, generated by `make docs` from the script "
           "engine's\n"
           "-- start-up: every global the host defines, read-only (the list --strict checks reads against).\n"
           "-- Use: luacheck --config docs/lua/luacheckrc script/\n"
           "std = \"luajit\"\n"
           "-- A game's files define its own globals at their top level (the framework calls some, such as\n"
           "-- onGuideShow); --strict declares every name a script assigns, too.\n"
           "allow_defined_top = true\n"
           "-- Such a global is for the framework or for other files, which luacheck does not see together.\n"
           "ignore = {\"131\"}\n"
           "-- Callbacks are given the arguments the system passes; many use only some of them.\n"
           "unused_args = false\n"
           "-- The runtime's own globals come from std: ";
    bool first = true;
    for (const std::string& g : globals) {
        if (!runtime.count(g)) continue;
        out << (first ? "" : ", ") << g;
        first = false;
    }
    out << ".\n-- The functions a game defines for the framework to call.\nglobals = {\""
        << ScriptHelper::kGuideShowFunction << "\", \"" << ScriptHelper::kGuideHideFunction
        << "\"}\nread_globals = {\n";
    for (const std::string& g : globals) {
        if (runtime.count(g)) continue;
        if (g == "engine") {
            out << "    engine = {\n        fields = {\n";
            for (const std::string& n : engineNames)
                out << "            " << n << " = {other_fields = true, read_only = false},\n";
            out << "        },\n    },\n";
            continue;
        }
        out << "    \"" << g << "\",\n";
    }
    out << "}\n";
    return out.str();
}

// Compares a generated file with the committed one; says where they part.
bool same(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    if (in && committed.str() == text) return true;
    std::istringstream a(committed.str()), b(text);
    std::string la, lb;
    int line = 1;
    while (true) {
        const bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb) break;
        if (!ha || !hb || la != lb) {
            std::fprintf(stderr, "%s line %d: committed \"%s\", bindings give \"%s\"\n", path.c_str(), line,
                         ha ? la.c_str() : "", hb ? lb.c_str() : "");
            break;
        }
        ++line;
    }
    std::fprintf(stderr, "%s is not what the binding tables produce: run `make docs` and commit it\n",
                 path.c_str());
    return false;
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f) std::fprintf(stderr, "citadel-apidoc: cannot write %s\n", path.c_str());
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    // Each output is named by its option; --check compares them with the files instead of writing.
    std::string apiPath, lualsPath, luacheckPath;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--check")
            check = true;
        else if (a == "--api" && i + 1 < argc)
            apiPath = argv[++i];
        else if (a == "--luals" && i + 1 < argc)
            lualsPath = argv[++i];
        else if (a == "--luacheck" && i + 1 < argc)
            luacheckPath = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: citadel-apidoc [--check] [--api FILE] [--luals FILE] [--luacheck FILE]\n");
            return 2;
        }
    }

    // The engine's own classes are registered with the state; the system's four groups follow, as
    // the script engine's start-up registers them.
    lua_State* L = engine::LuaEngine::getInstance()->getLuaState();
    const Catalog& cat = engine::lua::catalog();
    std::vector<Section> sections;
    size_t fromClass = 0, fromFn = 0;
    auto take = [&](const std::string& title, const std::string& intro) {
        Section s{title, intro, {}, {}};
        for (size_t i = fromClass; i < cat.classes.size(); ++i) s.classes.push_back(i);
        for (size_t i = fromFn; i < cat.functions.size(); ++i) s.functions.push_back(i);
        sections.push_back(std::move(s));
        fromClass = cat.classes.size();
        fromFn = cat.functions.size();
    };
    take("Engine classes", "The engine's own classes, in the global table `engine`.");
    // Titles for game teams; the intro names the registration group for whoever reads the sources.
    const std::map<std::string, std::string> titles = {
        {"register_all_framework_manual", "Framework classes"},
        {"register_all_game_manual", "Game classes"},
        {"register_all_framework", "More framework classes"},
        {"register_all_game", "More game classes"},
    };
    registerScriptGroups(L, [&](const char* group) {
        auto it = titles.find(group);
        take(it == titles.end() ? group : it->second, std::string("Registered by `") + group + "`.");
    });
    const std::vector<std::string> globals = engine::lua::hostGlobals(L);
    const std::vector<std::string> engineNames = tableKeys(L, "engine");

    std::map<std::string, const LuaClass*> byName;
    std::set<std::string> bound;
    for (const Catalog::Class& c : cat.classes) {
        byName[c.cls->typeName] = c.cls;
        bound.insert(c.cls->typeName);
    }

    std::ostringstream out;
    out << kIntro;
    out << "## Contents\n\n";
    for (const Section& s : sections) {
        if (s.classes.empty() && s.functions.empty()) continue;
        out << "- [" << s.title << "](#" << anchor(s.title) << "):";
        bool first = true;
        for (size_t i : s.classes) {
            const std::string& name = cat.classes[i].cls->typeName;
            out << (first ? " " : ", ") << "[`" << name << "`](#" << anchor(name) << ")";
            first = false;
        }
        for (size_t i : s.functions) {
            out << (first ? " " : ", ") << "`" << cat.functions[i].fn->method.name() << "`";
            first = false;
        }
        out << "\n";
    }
    out << "- [Constants](#constants):";
    bool first = true;
    for (const ConstantKind& k : scriptConstantKinds()) {
        const bool events = std::strcmp(k.title, kEventKind) == 0;
        for (const char* title : events ? std::vector<const char*>{kFrameworkEvents, kPanelEvents}
                                        : std::vector<const char*>{k.title}) {
            out << (first ? " " : ", ") << "[" << title << "](#" << anchor(title) << ")";
            first = false;
        }
    }
    out << "\n- [Binding names](#binding-names)\n\n";

    for (const Section& s : sections) {
        if (s.classes.empty() && s.functions.empty()) continue;
        out << "## " << s.title << "\n\n" << s.intro << "\n\n";
        for (size_t i : s.classes) writeClass(out, cat.classes[i], byName, bound);
        if (!s.functions.empty()) {
            out << "### Global functions\n\n";
            std::vector<const LuaMethod*> methods;
            for (size_t i : s.functions) methods.push_back(&cat.functions[i].fn->method);
            writeMethods(out, nullptr, cat.functions[s.functions.front()].prefix, methods);
        }
    }
    writeConstants(out);
    out << "## Binding names\n\n"
           "The native name of each method, as the script errors of argument 1 name it.\n\n"
           "| Method | Binding |\n|---|---|\n";
    for (const BindingRow& r : g_bindings) out << "| `" << r.method << "` | `" << r.binding << "` |\n";

    std::string text = out.str();
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
    const std::string luals = annotations(sections, byName);
    const std::string luacheck = luacheckConfig(globals, engineNames);
    engine::LuaEngine::destroyInstance();

    const std::vector<std::pair<std::string, const std::string*>> outputs = {
        {apiPath, &text}, {lualsPath, &luals}, {luacheckPath, &luacheck}};
    bool ok = true;
    bool any = false;
    for (const auto& [path, content] : outputs) {
        if (path.empty()) continue;
        any = true;
        ok = (check ? same(path, *content) : write(path, *content)) && ok;
    }
    if (!any) std::cout << text;
    return ok ? 0 : 1;
}
