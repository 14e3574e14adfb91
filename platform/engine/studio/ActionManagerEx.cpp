/*
 * Plays key-frame animations read from JSON on a tree of widgets. Loading turns a layout's actions
 * into ActionObjects filed under the layout's name, so it has to come before any lookup by that
 * name. Playing one seeks the widget for each animated node by its action tag and runs a
 * FrameTrack on it, which works out the properties from the elapsed time at each update. What is
 * started carries ACTION_TAG, and stopping finds it by that tag.
 */
#include "engine/studio/ActionManagerEx.h"

#include <algorithm>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/studio/JsonHelper.h"
#include "engine/ui/UIHelper.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

using FloatKey = std::optional<float> ActionFrame::*;

// Ties a JSON key to the frame member it fills and the setter it drives. Parsing and playback walk
// the same table, so a further float property takes an ActionFrame member and one row here.
struct FloatProperty {
    const char* key;
    FloatKey member;
    void (*apply)(Node*, float);
};

const FloatProperty kFloatProperties[] = {
    {"positionx", &ActionFrame::positionX, [](Node* n, float v) { n->setPositionX(v); }},
    {"positiony", &ActionFrame::positionY, [](Node* n, float v) { n->setPositionY(v); }},
    {"scalex", &ActionFrame::scaleX, [](Node* n, float v) { n->setScaleX(v); }},
    {"scaley", &ActionFrame::scaleY, [](Node* n, float v) { n->setScaleY(v); }},
    {"rotation", &ActionFrame::rotation, [](Node* n, float v) { n->setRotation(v); }},
    {"opacity", &ActionFrame::opacity,
     [](Node* n, float v) { n->setOpacity(uint8_t(std::clamp(v + 0.5f, 0.f, 255.f))); }},
};

// Plays one node's key frames: each property moves linearly from frame to frame and holds its first value
// before the first frame that has it; visibility switches at its frames.
class FrameTrack : public ActionInterval {
public:
    static FrameTrack* create(const ActionNode& node, float unitTime) {
        auto* track = new FrameTrack;
        // The track keeps its own copy of the node, so it does not depend on the ActionObject that
        // started it.
        track->_node = node;
        track->_unitTime = unitTime;
        // The frames are sorted by id, so the last one sets the length: id 30 at 0.1 seconds per
        // frame lasts 3 seconds. A node without frames gets a duration of 0.
        const int last = node.frames.empty() ? 0 : node.frames.back().frameId;
        track->initWithDuration(float(std::max(last, 0)) * unitTime);
        return autoreleased(track);
    }
    FrameTrack* clone() const override { return create(_node, _unitTime); }
    void update(float t) override {
        if (!_target) return;
        const float time = t * getDuration();
        for (const auto& p : kFloatProperties) {
            float value;
            // A property that no frame mentions is not applied, so the widget keeps the value it
            // has.
            if (sample(p.member, time, value)) p.apply(_target, value);
        }
        const ActionFrame* shown = nullptr;
        for (const auto& f : _node.frames) {
            if (!f.visible) continue;
            // The first frame with a visibility applies even before its time, and later ones
            // replace it once reached. With false at frame 5 and true at frame 10, at 0.1 seconds
            // each, time 0.2 hides the node and time 1.0 shows it. The 1e-4 tolerance keeps float
            // error from delaying a switch.
            if (!shown || f.frameId * _unitTime <= time + 1e-4f) shown = &f;
            if (f.frameId * _unitTime > time + 1e-4f) break;
        }
        if (shown) _target->setVisible(*shown->visible);
    }

private:
    bool sample(FloatKey member, float time, float& out) const {
        const ActionFrame* prev = nullptr;
        const ActionFrame* next = nullptr;
        for (const auto& f : _node.frames) {
            // Frames without this property are passed over, so the interpolation spans them.
            if (!(f.*member)) continue;
            if (f.frameId * _unitTime <= time + 1e-4f) {
                prev = &f;
            } else {
                next = &f;
                break;
            }
        }
        if (!prev && !next) return false;
        if (!prev)
            out = *(next->*member);
        else if (!next)
            out = *(prev->*member);
        else {
            const float t0 = prev->frameId * _unitTime, t1 = next->frameId * _unitTime;
            // Between 10 at frame 0 and 30 at frame 10, with 0.1 seconds per frame, time 0.25
            // gives k = 0.25 and the value 15.
            const float k = t1 > t0 ? (time - t0) / (t1 - t0) : 1.f;
            out = *(prev->*member) + (*(next->*member) - *(prev->*member)) * k;
        }
        return true;
    }

    ActionNode _node;
    float _unitTime = 0.1f;
};

ActionNode parseNode(const rapidjson::Value& v) {
    ActionNode node;
    node.actionTag = json::getInt(v, "ActionTag", 0);
    if (const rapidjson::Value* frames = json::getArray(v, "actionframelist")) {
        for (const auto& f : frames->GetArray()) {
            if (!f.IsObject()) continue;
            ActionFrame frame;
            frame.frameId = std::max(0, json::getInt(f, "frameid", 0));
            for (const auto& p : kFloatProperties) {
                // A missing or non-numeric value leaves the member unset instead of 0, so the
                // frame does not count as a key for that property.
                const rapidjson::Value* value = json::member(f, p.key);
                if (value && value->IsNumber()) frame.*(p.member) = json::getFloat(f, p.key);
            }
            if (const rapidjson::Value* visible = json::member(f, "visible"); visible && visible->IsBool())
                frame.visible = visible->GetBool();
            node.frames.push_back(frame);
        }
    }
    // Playback and the duration both rely on ascending ids. The sort is stable, so frames with
    // equal ids stay in file order and the later one wins once its time is reached.
    std::stable_sort(node.frames.begin(), node.frames.end(),
                     [](const ActionFrame& a, const ActionFrame& b) { return a.frameId < b.frameId; });
    return node;
}

}  // namespace

ActionObject* ActionObject::create(const rapidjson::Value& action, Widget* root) {
    auto* object = new ActionObject;
    object->_name = json::getString(action, "name");
    object->_loop = json::getBool(action, "loop", false);
    const float unit = json::getFloat(action, "unittime", 0.1f);
    // A zero or negative unit would give the tracks no usable duration, so the default of 0.1
    // takes its place.
    object->_unitTime = unit > 0 ? unit : 0.1f;
    if (const rapidjson::Value* nodes = json::getArray(action, "actionnodelist")) {
        for (const auto& n : nodes->GetArray())
            if (n.IsObject()) object->_nodes.push_back(parseNode(n));
    }
    object->_root = root;
    // The id is stored beside the pointer so that liveRoot can check that the widget still exists
    // before play or stop uses it.
    object->_rootId = root ? root->_ID : 0;
    return autoreleased(object);
}

float ActionObject::getTotalTime() const {
    int last = 0;
    for (const auto& node : _nodes)
        if (!node.frames.empty()) last = std::max(last, node.frames.back().frameId);
    return float(last) * _unitTime;
}

Widget* ActionObject::liveRoot() const {
    return Widget::isAlive(_root, _rootId) ? _root : nullptr;
}

void ActionObject::play(FiniteTimeAction* callback) {
    Widget* root = liveRoot();
    if (!root) {
        log("ActionObject: the layout of action %s is gone", _name.c_str());
        return;
    }
    // Clearing the previous run first keeps two tracks from driving one widget, and it removes the
    // earlier ending before its callback can fire.
    stop();
    const float total = getTotalTime();
    const bool loop = _loop && total > 0;  // an empty loop would never let a frame end
    for (const auto& node : _nodes) {
        Widget* widget = Helper::seekActionWidgetByActionTag(root, node.actionTag);
        if (!widget) continue;
        FrameTrack* track = FrameTrack::create(node, _unitTime);
        Action* action = loop ? static_cast<Action*>(RepeatForever::create(track)) : track;
        action->setTag(ActionManagerEx::ACTION_TAG);
        widget->runAction(action);
    }
    _playing = true;
    // A loop gets no ending: _playing stays true until stop, and the callback is not run.
    if (loop) return;
    // The captured reference keeps this object alive until the ending is released, even if the
    // manager drops its actions meanwhile.
    RefPtr<ActionObject> self(this);
    std::vector<FiniteTimeAction*> steps{DelayTime::create(total),
                                         CallFunc::create([self] { self->_playing = false; })};
    // The callback comes after the step that clears _playing, so if it plays this action again,
    // the flag set by that run is not overwritten.
    if (callback) steps.push_back(callback);
    Sequence* ending = Sequence::create(steps);
    ending->setTag(ActionManagerEx::ACTION_TAG);
    root->runAction(ending);
}

void ActionObject::stop() {
    _playing = false;
    Widget* root = liveRoot();
    if (!root) return;
    // The ending runs on the root, which need not be one of the animated nodes, so the root is
    // handled separately.
    root->stopAllActionsByTag(ActionManagerEx::ACTION_TAG);
    for (const auto& node : _nodes) {
        if (Widget* widget = Helper::seekActionWidgetByActionTag(root, node.actionTag))
            widget->stopAllActionsByTag(ActionManagerEx::ACTION_TAG);
    }
}

ActionManagerEx* ActionManagerEx::getInstance() {
    static ActionManagerEx* instance = new ActionManagerEx;
    return instance;
}

void ActionManagerEx::initWithDictionary(const std::string& jsonName, const rapidjson::Value& animation,
                                         Widget* root) {
    auto& list = _actions[jsonName];
    // Loading a name again replaces its actions, and a layout without an action list ends up with
    // none.
    list.clear();
    const rapidjson::Value* actions = json::getArray(animation, "actionlist");
    if (!actions) return;
    for (const auto& a : actions->GetArray())
        if (a.IsObject()) list.emplace_back(ActionObject::create(a, root));
}

ActionObject* ActionManagerEx::getActionByName(const std::string& jsonName,
                                               const std::string& actionName) const {
    auto it = _actions.find(jsonName);
    if (it != _actions.end()) {
        for (const auto& action : it->second)
            if (action->getName() == actionName) return action.get();
    }
    // A miss is logged and returned as null, and the play and stop calls pass that null on. Where
    // names repeat within a layout, the first one is used.
    log("ActionManagerEx: no action %s in %s", actionName.c_str(), jsonName.c_str());
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const std::string& jsonName, const std::string& actionName,
                                                FiniteTimeAction* callback) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action) action->play(callback);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const std::string& jsonName, const std::string& actionName) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action) action->stop();
    return action;
}

void ActionManagerEx::releaseActions() {
    // Nothing is stopped here: running tracks have their own node copies and a pending ending
    // holds its ActionObject, so both can play to their end.
    _actions.clear();
}

}  // namespace engine
