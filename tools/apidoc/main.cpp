// Writes the script API reference from what the bindings register: every class with its base and
// methods (their argument forms and results), the global functions, the constants by kind and the
// event codes with the values their bags carry.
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

// "(string[, integer[, boolean]])": optional arguments at the end nest; one in the middle is bracketed.
std::string arguments(const Overload& o) {
    size_t trailing = o.params.size();
    while (trailing > 0 && o.params[trailing - 1].optional) --trailing;
    std::string out = "(";
    for (size_t i = 0; i < o.params.size(); ++i) {
        const std::string type = o.params[i].type();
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

void writeMethods(std::ostream& out, const LuaClass* cls, const std::string& prefix,
                  const std::vector<const LuaMethod*>& methods) {
    bool notes = false;
    for (const LuaMethod* m : methods) notes = notes || m->note();
    out << (notes ? "| Call | Returns | Binding | Note |\n|---|---|---|---|\n"
                  : "| Call | Returns | Binding |\n|---|---|---|\n");
    for (const LuaMethod* m : methods) {
        const std::string binding =
            prefix + (cls ? cls->name + "_" : std::string()) + std::string(m->nativeName());
        bool firstForm = true;
        for (const Overload& o : m->overloads()) {
            std::string call = cls ? receiver(*cls, o.isStatic) + ":" : std::string();
            call += std::string(m->name()) + arguments(o);
            out << "| `" << call << "` | " << cell(results(o)) << " | `" << binding << "` |";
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

void writeConstants(std::ostream& out) {
    std::set<std::string> listed;
    std::map<int32_t, const EventValues*> valuesByCode;
    for (const EventValues& e : eventValues()) valuesByCode[e.code] = &e;

    out << "## Constants\n\n"
           "Every name is a global number, set before the first script runs; there is no module to "
           "require. Two names may share a value.\n\n";
    for (const ConstantKind& kind : scriptConstantKinds()) {
        out << "### " << kind.title << "\n\n";
        out << "Registered by `register_all_" << kind.group << "_manual`.\n\n";
        const bool events = std::strcmp(kind.title, "Event codes (EventType)") == 0;
        if (events) {
            out << "The values of a bag are listed where the system defines them: what native code puts "
                   "into the bags it dispatches, and the keys it reads from bags a script dispatches. "
                   "Other events carry whatever the dispatching script puts in.\n\n";
            out << "| Name | Value | Values in the bag |\n|---|---|---|\n";
        } else {
            out << "| Name | Value |\n|---|---|\n";
        }
        for (const ConstantEntry& c : kind.entries) {
            listed.insert(c.name);
            out << "| `" << c.name << "` | " << c.value;
            if (events) {
                out << " | ";
                auto it = valuesByCode.find(c.value);
                if (it != valuesByCode.end()) {
                    if (it->second->values.empty()) out << "an empty bag";
                    for (size_t i = 0; i < it->second->values.size(); ++i) {
                        const EventValue& v = it->second->values[i];
                        out << (i ? "; " : "") << "\"" << v.key << "\" (" << v.kind
                            << "): " << cell(v.meaning);
                    }
                }
            }
            out << " |\n";
        }
        out << "\n";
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
differs from what the tables produce).

Everything here is a global of the script world: classes, constants and functions need no
`require` and have no module prefix, except the engine's own classes, which live in the global
table `engine`.

## Calling conventions

- Object methods are called with a colon on an object: `scrollView:getTag()`. Static methods
  (creators, singletons) are called with a colon on the class table: `SceneManager:getInstance()`,
  `engine.Node:create()`. Argument 1 is checked: calling a method on anything else raises the script
  error `#ferror in function '<binding>'.`, and calling it on an object whose native object is gone
  raises `invalid 'cobj' in function '<binding>'`. `<binding>` is the name in the Binding column.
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
- Objects handed to a script belong to native code. `retain()` keeps one alive until the script's
  matching `release()`; a `release()` beyond the script's own retains is refused with the log line
  `release of CLASS refused: the script holds no reference to it`.

)";

}  // namespace

int main(int argc, char** argv) {
    std::string writePath, checkPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--write" && i + 1 < argc)
            writePath = argv[++i];
        else if (a == "--check" && i + 1 < argc)
            checkPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: citadel-apidoc [--write FILE | --check FILE]\n");
            return 2;
        }
    }

    // The engine's own classes are registered with the state; the system's four groups follow, in
    // the order the script bridge registers them.
    lua_State* L = engine::LuaEngine::getInstance()->getLuaState();
    const Catalog& cat = engine::lua::catalog();
    std::vector<Section> sections;
    auto take = [&](const std::string& title, const std::string& intro, size_t fromClass, size_t fromFn) {
        Section s{title, intro, {}, {}};
        for (size_t i = fromClass; i < cat.classes.size(); ++i) s.classes.push_back(i);
        for (size_t i = fromFn; i < cat.functions.size(); ++i) s.functions.push_back(i);
        sections.push_back(std::move(s));
    };
    take("Engine classes", "The engine's own classes, in the global table `engine`.", 0, 0);
    using Group = int (*)(lua_State*);
    // Titles for game teams; the intro names the registration group for whoever reads the sources.
    struct GroupEntry {
        const char* title;
        const char* name;
        Group fn;
    };
    const std::vector<GroupEntry> groups = {
        {"Framework classes", "register_all_framework_manual", register_all_framework_manual},
        {"Game classes", "register_all_game_manual", register_all_game_manual},
        {"More framework classes", "register_all_framework", register_all_framework},
        {"More game classes", "register_all_game", register_all_game},
    };
    for (const GroupEntry& g : groups) {
        const size_t classes = cat.classes.size(), functions = cat.functions.size();
        g.fn(L);
        take(g.title, std::string("Registered by `") + g.name + "`.", classes, functions);
    }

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
        out << (first ? " " : ", ") << "[" << k.title << "](#" << anchor(k.title) << ")";
        first = false;
    }
    out << "\n\n";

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

    std::string text = out.str();
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
    engine::LuaEngine::destroyInstance();

    if (!checkPath.empty()) {
        std::ifstream in(checkPath, std::ios::binary);
        std::stringstream committed;
        committed << in.rdbuf();
        if (in && committed.str() == text) return 0;
        std::istringstream a(committed.str()), b(text);
        std::string la, lb;
        int line = 1;
        while (true) {
            const bool ha = static_cast<bool>(std::getline(a, la)),
                       hb = static_cast<bool>(std::getline(b, lb));
            if (!ha && !hb) break;
            if (!ha || !hb || la != lb) {
                std::fprintf(stderr, "line %d: committed \"%s\", bindings give \"%s\"\n", line,
                             ha ? la.c_str() : "", hb ? lb.c_str() : "");
                break;
            }
            ++line;
        }
        std::fprintf(stderr,
                     "%s is not what the binding tables produce: run `make docs` and commit docs/api.md\n",
                     checkPath.c_str());
        return 1;
    }
    if (!writePath.empty()) {
        std::ofstream f(writePath, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f) {
            std::fprintf(stderr, "citadel-apidoc: cannot write %s\n", writePath.c_str());
            return 1;
        }
        return 0;
    }
    std::cout << text;
    return 0;
}
