#pragma once

namespace engine {

class Ref;

// The script layer's view of native objects: told when a Ref that has a script object dies, so the
// script side can mark its handle invalid.
struct ScriptEngineProtocol {
    virtual ~ScriptEngineProtocol();
    virtual void removeScriptObjectByObject(Ref* obj) = 0;
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    void setScriptEngine(ScriptEngineProtocol* engine) { _engine = engine; }
    ScriptEngineProtocol* getScriptEngine() const { return _engine; }
    void removeScriptEngine() { _engine = nullptr; }

private:
    ScriptEngineProtocol* _engine = nullptr;
};

}  // namespace engine
