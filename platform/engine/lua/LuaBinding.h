#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/lua/LuaValue.h"

// The binding toolkit: a class is bound by one declarative table of its script methods; the toolkit
// derives every tolua++ function from it, with the checks every binding makes:
//   - argument 1 is an object of the class or of a derived one (static methods: the class table),
//     else the script error "#ferror in function '<binding>'." (tolua++'s error, with its detail);
//   - the object still exists, else the script error "invalid 'cobj' in function '<binding>'";
//   - the argument count fits an overload, else the log line "<method> has wrong number of
//     arguments: <given>, was expecting <smallest accepted> " and no result;
//   - every argument converts (LuaValue.h), else the call ends with no result and no error.
// Under --strict (engine/base/Strict.h) the last two also log, with the script's place:
//   "strict: FILE:LINE: CLASS:METHOD: argument N is TYPE, expected TYPE" and
//   "strict: FILE:LINE: CLASS:METHOD called with N arguments, expects M".
// <binding> is the group's prefix, the class and the native operation: "lua_framework_Amf3Object_setValue".
//
//   using namespace engine::lua;
//   const LuaClass kNodeClass = luaClass<engine::Node>("engine.Node", "engine.Ref", {
//       {"getName", &Node::getName},                                   // member function
//       {"setPosition", [](Node* n, float x, float y) { n->setPosition(x, y); }},  // arg 1 is self
//       {"getPosition", [](Node* n) { return std::tuple(n->getPosition().x, n->getPosition().y); }},
//       {"addChild", [](Node* n, Node* c) { n->addChild(c); },         // overloads by argument count
//                    [](Node* n, Node* c, int z) { n->addChild(c, z); }},
//       {"getIntValue", [](T* t, const char* k, std::optional<int> def) { ... }},  // optional trailing arg
//       {"setIntValue", native("setValue"), &T::setInt},              // script name != native name
//       {"onTouch", [](Node* n, LuaFunction fn) { ... fn.handler ... }},  // script function -> handler
//       {"create", classFn(&Node::create)},                            // called on the class table
//   });
//   registerClasses(L, "lua_engine_", {&kNodeClass});  // tables must live as long as the state
//
// A qualified name ("engine.Node") puts the class table in that module; a plain one in the globals.
// pick<void(float, float)>(&Node::setPosition) names one of several overloaded members (a lambda
// does when the overloads include a template). A lua_State* parameter takes no script argument; a
// LuaAny parameter takes any value as it stands; returning LuaResults{n} says the method pushed n
// results itself. A method given the lua_State* reaches its arguments by their indices (the checks
// may leave a value above them, so lua_gettop does not count them). doc("...") adds a note to the
// method's entry in the API reference (docs/api.md, `make docs`); callback("a: T, b: U") says what a
// function argument is called with; doc("...") before the methods is the class's one-line purpose.
//
// Each class table also holds the bound methods of the classes above it, so a call finds its method
// without walking the chain; argument 1 is checked by metatable identity, with the answer for a
// derived class remembered.
namespace engine::lua {

struct NativeName {
    const char* name;
};
inline NativeName native(const char* name) {
    return {name};
}

// A sentence for the API reference, where the types alone do not say what a method does.
struct DocNote {
    const char* text;
};
inline DocNote doc(const char* text) {
    return {text};
}

// What a script function given to a method is called with, as LuaLS writes a function's parameters
// ("sender: engine.Widget, phase: integer"; "" for none). The n-th callback() of a method describes
// the n-th function argument of each of its forms (the last one any further ones).
struct CallbackDoc {
    const char* args;
};
inline CallbackDoc callback(const char* args) {
    return {args};
}

template <class F>
struct StaticFn {
    F f;
};
template <class F>
StaticFn<F> classFn(F f) {
    return {f};
}

template <class Sig, class C>
constexpr Sig C::*pick(Sig C::*member) {
    return member;
}

// The script type of a value in words ("integer", "array of string", "ExtraParams"), for the API
// reference; asked only once every class is registered, so object types read as their script names.
using TypeText = std::string (*)();

struct ParamDoc {
    TypeText type;
    bool optional;
};

struct Overload {
    int minArgs = 0;
    int maxArgs = 0;
    bool isStatic = false;
    // Converts the arguments from `first`, runs the native operation and pushes its results; returns
    // their count, or minus the number of the first script argument that does not convert (nothing
    // runs then). A plain function over the stored operation: every script call goes through it.
    using Thunk = int (*)(const void* target, lua_State*, void* self, int first, int argc);
    Thunk thunk = nullptr;
    std::shared_ptr<const void> target;
    int invoke(lua_State* L, void* self, int first, int argc) const {
        return thunk(target.get(), L, self, first, argc);
    }
    std::vector<ParamDoc> params;  // the script arguments after argument 1
    TypeText results = nullptr;    // "" for none
};

namespace detail {

template <class F, class = void>
struct Callable;
template <class R, class... A>
struct Callable<R (*)(A...)> {
    using Fn = R(A...);
    static constexpr bool member = false;
};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...)> {
    using Fn = R(A...);
    using Class = C;
    static constexpr bool member = true;
};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const> {
    using Fn = R(A...);
    using Class = C;
    static constexpr bool member = true;
};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) noexcept> : Callable<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Callable<R (C::*)(A...) const noexcept> : Callable<R (C::*)(A...) const> {};
template <class M>
struct LambdaSig;
template <class R, class L, class... A>
struct LambdaSig<R (L::*)(A...) const> {
    using Fn = R(A...);
};
template <class R, class L, class... A>
struct LambdaSig<R (L::*)(A...)> {
    using Fn = R(A...);
};
template <class F>
struct Callable<F, std::void_t<decltype(&F::operator())>> {
    using Fn = typename LambdaSig<decltype(&F::operator())>::Fn;
    static constexpr bool member = false;
};

// How one native parameter is read: its storage while the call runs, how many script arguments it
// takes, and whether it may be left out.
template <class V, class S, class = void>
struct HasAbandon : std::false_type {};
template <class V, class S>
struct HasAbandon<V, S, std::void_t<decltype(V::abandon(std::declval<lua_State*>(), std::declval<S&>()))>>
    : std::true_type {};

// abandon: gives back what reading took (a handler reference) when the call does not run.
template <class P>
struct Param {
    using Storage = P;
    static constexpr int slots = 1;
    static constexpr bool optional = false;
    static bool read(lua_State* L, int index, bool, Storage& s) { return Value<P>::get(L, index, s); }
    static Storage& pass(Storage& s) { return s; }
    static void abandon(lua_State* L, Storage& s) {
        if constexpr (HasAbandon<Value<P>, Storage>::value) Value<P>::abandon(L, s);
    }
};
// The script's own string, which stays on the stack (and so alive) for the whole call; a number is
// turned into text in its stack slot, as the runtime does for any string read.
template <>
struct Param<const char*> {
    using Storage = const char*;
    static constexpr int slots = 1;
    static constexpr bool optional = false;
    static bool read(lua_State* L, int index, bool, Storage& s) {
        s = lua_tolstring(L, index, nullptr);
        return s != nullptr;
    }
    static const char* pass(Storage& s) { return s; }
    static void abandon(lua_State*, Storage&) {}
};
template <>
struct Param<lua_State*> {
    using Storage = lua_State*;
    static constexpr int slots = 0;
    static constexpr bool optional = false;
    static bool read(lua_State* L, int, bool, Storage& s) {
        s = L;
        return true;
    }
    static lua_State* pass(Storage& s) { return s; }
    static void abandon(lua_State*, Storage&) {}
};
template <class T>
struct Param<std::optional<T>> {
    using Inner = Param<std::remove_cvref_t<T>>;
    using Storage = std::optional<typename Inner::Storage>;
    static constexpr int slots = 1;
    static constexpr bool optional = true;
    static bool read(lua_State* L, int index, bool present, Storage& s) {
        if (!present || lua_isnil(L, index)) return true;
        typename Inner::Storage v{};
        if (!Inner::read(L, index, true, v)) return false;
        s = std::move(v);
        return true;
    }
    static std::optional<T> pass(Storage& s) {
        if (!s) return std::nullopt;
        return std::optional<T>(Inner::pass(*s));
    }
    static void abandon(lua_State* L, Storage& s) {
        if (s) Inner::abandon(L, *s);
    }
};
template <class P>
using ParamOf = Param<std::remove_cvref_t<P>>;

// TypeDoc<T>::text(): how the reference names a native type on the script side. A type that
// crosses through a Value specialisation of its own can specialise this too.
std::string demangledName(const std::type_info& type);
std::string objectTypeName(const std::type_info& type, bool refCounted);

template <class T, class = void>
struct TypeDoc {
    static std::string text() { return demangledName(typeid(T)); }
};
template <class T>
struct TypeDoc<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string text() { return "integer"; }
};
template <class T>
struct TypeDoc<T, std::enable_if_t<std::is_enum_v<T>>> {
    static std::string text() { return demangledName(typeid(T)); }
};
template <class T>
struct TypeDoc<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string text() { return "number"; }
};
template <class T>
struct TypeDoc<T*, std::enable_if_t<std::is_class_v<T>>> {
    static std::string text() {
        return objectTypeName(typeid(std::remove_const_t<T>), std::is_base_of_v<Ref, T>);
    }
};
template <>
struct TypeDoc<bool> {
    static std::string text() { return "boolean"; }
};
template <>
struct TypeDoc<std::string> {
    static std::string text() { return "string"; }
};
template <>
struct TypeDoc<const char*> {
    static std::string text() { return "string"; }
};
template <>
struct TypeDoc<LuaFunction> {
    static std::string text() { return "function"; }
};
template <>
struct TypeDoc<LuaAny> {
    static std::string text() { return "any"; }
};
template <>
struct TypeDoc<LuaResults> {
    static std::string text() { return "(see the note)"; }
};
template <>
struct TypeDoc<Vec2> {
    static std::string text() { return "{x, y}"; }
};
template <>
struct TypeDoc<Size> {
    static std::string text() { return "{width, height}"; }
};
template <>
struct TypeDoc<Rect> {
    static std::string text() { return "{x, y, width, height}"; }
};
template <>
struct TypeDoc<Color3B> {
    static std::string text() { return "{r, g, b}"; }
};
template <class T>
struct TypeDoc<std::vector<T>> {
    static std::string text() { return "array of " + TypeDoc<std::remove_cvref_t<T>>::text(); }
};
template <class K, class V>
struct TypeDoc<std::map<K, V>> {
    static std::string text() { return "table of " + TypeDoc<K>::text() + " to " + TypeDoc<V>::text(); }
};
template <class K, class V>
struct TypeDoc<std::unordered_map<K, V>> : TypeDoc<std::map<K, V>> {};
template <class... T>
struct TypeDoc<std::tuple<T...>> {
    static std::string text() {
        std::string out;
        ((out += (out.empty() ? "" : ", ") + TypeDoc<std::remove_cvref_t<T>>::text()), ...);
        return out;
    }
};
template <>
struct TypeDoc<void> {
    static std::string text() { return ""; }
};

template <class T>
std::string typeText() {
    return TypeDoc<std::remove_cvref_t<T>>::text();
}

template <class P>
struct ParamType {
    using Type = std::remove_cvref_t<P>;
};
template <class T>
struct ParamType<std::optional<T>> {
    using Type = std::remove_cvref_t<T>;
};

// The script arguments of a parameter list (a lua_State* takes none).
template <class A>
void addParamDoc(std::vector<ParamDoc>& out) {
    if constexpr (ParamOf<A>::slots > 0)
        out.push_back({&typeText<typename ParamType<std::remove_cvref_t<A>>::Type>, ParamOf<A>::optional});
}
template <class... A>
std::vector<ParamDoc> paramDocs() {
    std::vector<ParamDoc> out;
    (addParamDoc<A>(out), ...);
    return out;
}

template <class... A>
constexpr int maxArgs = (0 + ... + ParamOf<A>::slots);
template <class... A>
constexpr int minArgs = (0 + ... + (ParamOf<A>::optional ? 0 : ParamOf<A>::slots));

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

template <class T>
int pushResults(lua_State* L, T&& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, LuaResults>) {
        return v.count;
    } else if constexpr (IsTuple<D>::value) {
        std::apply([L](auto&... e) { (Value<std::remove_cvref_t<decltype(e)>>::push(L, e), ...); }, v);
        return static_cast<int>(std::tuple_size_v<D>);
    } else {
        Value<D>::push(L, v);
        return 1;
    }
}

template <class R, class... A>
struct Invoker {
    using Args = std::tuple<typename ParamOf<A>::Storage...>;

    template <class Call>
    static int run(lua_State* L, int first, int argc, Call&& call) {
        return run(L, first, argc, call, std::index_sequence_for<A...>{});
    }

private:
    template <class Call, size_t... I>
    static int run(lua_State* L, int first, int argc, Call& call, std::index_sequence<I...>) {
        Args args;
        int slot = 0;
        bool ok = true;
        ((ok = ok && readOne<A>(L, first, argc, slot, std::get<I>(args))), ...);
        (void)L, (void)first, (void)argc, (void)slot;
        if (!ok) {
            (ParamOf<A>::abandon(L, std::get<I>(args)), ...);
            return -slot;  // readOne stopped on that argument's slot
        }
        if constexpr (std::is_void_v<R>) {
            call(ParamOf<A>::pass(std::get<I>(args))...);
            return 0;
        } else {
            return pushResults(L, call(ParamOf<A>::pass(std::get<I>(args))...));
        }
    }

    template <class P, class S>
    static bool readOne(lua_State* L, int first, int argc, int& slot, S& storage) {
        const int index = first + slot;
        slot += ParamOf<P>::slots;
        return ParamOf<P>::read(L, index, slot <= argc, storage);
    }
};

template <class T>
T* self(void* payload) {
    return fromPayload<std::remove_const_t<T>>(payload);
}

template <class F>
Overload::Thunk thunkOf(const F&) {
    return [](const void* target, lua_State* L, void* payload, int first, int argc) {
        return (*static_cast<const F*>(target))(L, payload, first, argc);
    };
}

template <class R, class... A, class F>
Overload overloadOf(bool isStatic, F body) {
    Overload o;
    o.minArgs = minArgs<A...>;
    o.maxArgs = maxArgs<A...>;
    o.isStatic = isStatic;
    o.thunk = thunkOf(body);
    o.target = std::make_shared<const F>(std::move(body));
    o.params = paramDocs<A...>();
    o.results = &typeText<R>;
    return o;
}

// A member function: the object is argument 1.
template <class F, class R, class... A>
Overload member(F f, std::type_identity<R(A...)>) {
    using Class = typename Callable<F>::Class;
    return overloadOf<R, A...>(false, [f](lua_State* L, void* payload, int first, int argc) {
        Class* obj = self<Class>(payload);
        return Invoker<R, A...>::run(
            L, first, argc, [&](auto&&... a) -> R { return (obj->*f)(std::forward<decltype(a)>(a)...); });
    });
}

// A function whose first parameter is the object.
template <class F, class R, class S, class... A>
Overload withSelf(F f, std::type_identity<R(S, A...)>) {
    static_assert(std::is_pointer_v<S>, "the first parameter of an object method is the object pointer");
    using Class = std::remove_pointer_t<S>;
    return overloadOf<R, A...>(false, [f](lua_State* L, void* payload, int first, int argc) {
        S obj = self<Class>(payload);
        return Invoker<R, A...>::run(
            L, first, argc, [&](auto&&... a) -> R { return f(obj, std::forward<decltype(a)>(a)...); });
    });
}

// A static method (called on the class table) or a global function.
template <class F, class R, class... A>
Overload noSelf(F f, std::type_identity<R(A...)>) {
    return overloadOf<R, A...>(true, [f](lua_State* L, void*, int first, int argc) {
        return Invoker<R, A...>::run(L, first, argc,
                                     [&](auto&&... a) -> R { return f(std::forward<decltype(a)>(a)...); });
    });
}

template <class F>
Overload makeOverload(F f) {
    using C = Callable<F>;
    if constexpr (C::member)
        return member(f, std::type_identity<typename C::Fn>{});
    else
        return withSelf(f, std::type_identity<typename C::Fn>{});
}
template <class F>
Overload makeOverload(StaticFn<F> s) {
    return noSelf(s.f, std::type_identity<typename Callable<F>::Fn>{});
}

}  // namespace detail

// One script method: its name, the native operation it stands for, and its overloads by count.
class LuaMethod {
public:
    template <class... Parts>
    LuaMethod(const char* name, Parts... parts) : _name(name), _native(name) {
        (add(parts), ...);
    }

    const char* name() const { return _name; }
    const char* nativeName() const { return _native; }
    const char* note() const { return _note; }
    const std::vector<const char*>& callbacks() const { return _callbacks; }
    const std::vector<Overload>& overloads() const { return _overloads; }
    bool isStatic() const { return !_overloads.empty() && _overloads.front().isStatic; }
    // The overload taking `argc` arguments, or null.
    const Overload* find(int argc) const;
    int minArgs() const;

private:
    void add(NativeName n) { _native = n.name; }
    void add(DocNote n) { _note = n.text; }
    void add(CallbackDoc c) { _callbacks.push_back(c.args); }
    template <class F>
    void add(F f) {
        _overloads.push_back(detail::makeOverload(f));
    }

    const char* _name;
    const char* _native;
    const char* _note = nullptr;
    std::vector<const char*> _callbacks;
    std::vector<Overload> _overloads;
};

// A global function: the same checks without argument 1.
struct LuaGlobalFunction {
    template <class... Parts>
    LuaGlobalFunction(const char* name, Parts... parts) : method(name, wrap(parts)...) {}
    LuaMethod method;

private:
    static NativeName wrap(NativeName n) { return n; }
    static DocNote wrap(DocNote n) { return n; }
    static CallbackDoc wrap(CallbackDoc c) { return c; }
    template <class F>
    static StaticFn<F> wrap(F f) {
        return {f};
    }
};

struct LuaClass {
    std::string typeName;  // "engine.Node", "ExtraParams"
    std::string module;    // "engine", or "" for the globals
    std::string name;      // "Node"
    std::string base;      // script type of the base, "" for none
    std::string purpose;   // one line for the API reference: what a game uses the class for
    const std::type_info* type = nullptr;
    LuaTypeMap::IsA isA = nullptr;
    std::vector<LuaMethod> methods;
};

template <class T>
LuaClass luaClass(const std::string& typeName, const std::string& base, std::vector<LuaMethod> methods) {
    LuaClass c;
    c.typeName = typeName;
    const size_t dot = typeName.rfind('.');
    c.module = dot == std::string::npos ? "" : typeName.substr(0, dot);
    c.name = dot == std::string::npos ? typeName : typeName.substr(dot + 1);
    c.base = base;
    c.type = &typeid(T);
    if constexpr (std::is_base_of_v<Ref, T>)
        c.isA = [](const Ref* r) { return dynamic_cast<const T*>(r) != nullptr; };
    c.methods = std::move(methods);
    return c;
}
// The same with the class's purpose: luaClass<T>("Name", "Base", doc("what it is for"), {...}).
template <class T>
LuaClass luaClass(const std::string& typeName, const std::string& base, DocNote purpose,
                  std::vector<LuaMethod> methods) {
    LuaClass c = luaClass<T>(typeName, base, std::move(methods));
    c.purpose = purpose.text;
    return c;
}

// Registers classes (and their entries in the type map) and global functions; bindings are named
// `prefix` + class + "_" + native operation. The tables must outlive the state.
void registerClasses(lua_State* L, const char* prefix, const std::vector<const LuaClass*>& classes);
void registerFunctions(lua_State* L, const char* prefix,
                       const std::vector<const LuaGlobalFunction*>& functions);
// Global numbers.
void registerConstant(lua_State* L, const char* name, double value);

// Everything registered in this process, in the order of first registration, each once however many
// states registered it: what the API reference is made from.
struct Catalog {
    struct Class {
        const LuaClass* cls;
        std::string prefix;
    };
    struct Function {
        const LuaGlobalFunction* fn;
        std::string prefix;
    };
    struct Constant {
        std::string name;
        double value;
    };
    std::vector<Class> classes;
    std::vector<Function> functions;
    std::vector<Constant> constants;
};
const Catalog& catalog();

}  // namespace engine::lua
