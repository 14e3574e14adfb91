#pragma once

#include <rapidjson/document.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class FiniteTimeAction;
class Widget;

// One key frame of a layout animation; only the properties present animate.
struct ActionFrame {
    int frameId = 0;
    std::optional<float> positionX;
    std::optional<float> positionY;
    std::optional<float> scaleX;
    std::optional<float> scaleY;
    std::optional<float> rotation;
    std::optional<float> opacity;
    std::optional<bool> visible;
};

// The frames that drive the widget whose action tag is `actionTag`.
struct ActionNode {
    int actionTag = 0;
    std::vector<ActionFrame> frames;  // by frame id
};

// A named animation the UI editor exported with a layout, bound to the root it was loaded with.
class ActionObject : public Ref {
public:
    static ActionObject* create(const rapidjson::Value& action, Widget* root);

    const std::string& getName() const { return _name; }
    bool getLoop() const { return _loop; }
    float getUnitTime() const { return _unitTime; }
    float getTotalTime() const;
    const std::vector<ActionNode>& getNodes() const { return _nodes; }

    // Runs the frames on the widgets (by action tag); `callback` runs when a non-looping play ends.
    // Nothing runs once the root is gone.
    void play(FiniteTimeAction* callback = nullptr);
    void stop();
    bool isPlaying() const { return _playing; }

private:
    ActionObject() = default;
    Widget* liveRoot() const;

    std::string _name;
    bool _loop = false;
    float _unitTime = 0.1f;
    std::vector<ActionNode> _nodes;
    Widget* _root = nullptr;  // weak: checked with Widget::isAlive
    unsigned _rootId = 0;
    bool _playing = false;
};

// Layout animations by layout file name (without folders) and action name.
class ActionManagerEx {
public:
    static constexpr int ACTION_TAG = 0x5717D10;  // tag of the actions a play runs

    static ActionManagerEx* getInstance();
    // Replaces the actions registered for `jsonName` with those of the layout's "animation" object.
    void initWithDictionary(const std::string& jsonName, const rapidjson::Value& animation, Widget* root);
    // Null (with a log line) when there is no such action.
    ActionObject* getActionByName(const std::string& jsonName, const std::string& actionName) const;
    ActionObject* playActionByName(const std::string& jsonName, const std::string& actionName,
                                   FiniteTimeAction* callback = nullptr);
    ActionObject* stopActionByName(const std::string& jsonName, const std::string& actionName);
    void releaseActions();

private:
    ActionManagerEx() = default;
    std::map<std::string, std::vector<RefPtr<ActionObject>>> _actions;
};

}  // namespace engine
