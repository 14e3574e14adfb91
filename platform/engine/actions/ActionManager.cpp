/*
 * Steps actions against their targets and owns a reference to both while they run. addAction()
 * files an action under its target's element, update() steps the elements in order, and finished
 * or removed actions leave a null slot behind. The _updating counter decides when those slots go:
 * while it is above zero nothing is erased, and the outermost loop calls dropEmpty() at its end.
 * That is what lets an action add or remove others from inside its own step.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/nodes/Node.h"

namespace engine {

struct ActionManager::Element {
    Node* target = nullptr;        // retained while the element exists
    std::vector<Action*> actions;  // retained; null where one was removed during an update
    bool paused = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    for (const auto& e : _targets) {
        if (e->target == target) return e.get();
    }
    return nullptr;
}

// The target is retained once per element, not once per action. The paused argument counts only
// when this call creates the element; a target that already has one keeps its current state. An
// action added to the target being stepped can get its first step in the same update, because that
// loop reads the size anew on each pass.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Element* e = find(target);
    if (!e) {
        auto fresh = std::make_unique<Element>();
        fresh->target = target;
        fresh->paused = paused;
        target->retain();
        e = fresh.get();
        _targets.push_back(std::move(fresh));
    }
    action->retain();
    e->actions.push_back(action);
    action->startWithTarget(target);
}

// Outside an update this may destroy the element through dropEmpty(), so a caller must not use e
// afterwards unless it holds _updating above zero.
void ActionManager::removeAt(Element* e, size_t index) {
    Action* a = e->actions[index];
    // The slot is cleared before the release, so code run by a dying action no longer finds it
    // here.
    e->actions[index] = nullptr;
    if (a) a->release();
    if (_updating == 0) dropEmpty();
}

void ActionManager::dropEmpty() {
    std::vector<Node*> released;
    for (auto& e : _targets) std::erase(e->actions, nullptr);
    std::erase_if(_targets, [&](const std::unique_ptr<Element>& e) {
        if (!e->actions.empty()) return false;
        released.push_back(e->target);
        return true;
    });
    // Last: a target may die here and call back into this manager.
    for (Node* n : released) n->release();
}

void ActionManager::removeAllActions() {
    for (auto& e : _targets) {
        for (size_t i = 0; i < e->actions.size(); ++i) {
            if (Action* a = std::exchange(e->actions[i], nullptr)) a->release();
        }
    }
    if (_updating == 0) dropEmpty();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (Action* a = std::exchange(e->actions[i], nullptr)) a->release();
    }
    if (_updating == 0) dropEmpty();
}

void ActionManager::removeAction(Action* action) {
    // Emptied slots hold null, so a null argument would match one of them in the search below.
    if (!action) return;
    for (auto& e : _targets) {
        auto it = std::find(e->actions.begin(), e->actions.end(), action);
        if (it != e->actions.end()) {
            removeAt(e.get(), static_cast<size_t>(it - e->actions.begin()));
            return;
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] && e->actions[i]->getTag() == tag) {
            removeAt(e, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    // With tags 7, 7, 3, compacting after the first removal would move the second 7 to index 0
    // while i goes on to 1, and it would be missed.
    ++_updating;  // defer compaction until the loop is over
    for (size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i] && e->actions[i]->getTag() == tag) removeAt(e, i);
    }
    if (--_updating == 0) dropEmpty();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions) {
        if (a && a->getTag() == tag) return a;
    }
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* e = find(target);
    return e ? static_cast<size_t>(
                   std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }))
             : 0;
}

// The flag lives in the element, so this has no effect on a target without actions and is not
// remembered for later ones.
void ActionManager::pauseTarget(Node* target) {
    if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const {
    const Element* e = find(target);
    return e && e->paused;
}

void ActionManager::update(float dt) {
    ++_updating;
    // Elements are stable while _updating > 0 (nothing is erased), so indexes stay valid; targets added
    // during this update start stepping next frame.
    const size_t count = _targets.size();
    for (size_t t = 0; t < count; ++t) {
        Element* e = _targets[t].get();
        if (e->paused) continue;
        for (size_t i = 0; i < e->actions.size(); ++i) {
            Action* a = e->actions[i];
            if (!a) continue;
            // The step may remove this very action; the extra reference keeps it alive for the
            // checks that follow.
            a->retain();
            a->step(dt);
            // The slot is compared again because the step may have removed the action, in which
            // case it was already released and must not be stopped or released a second time.
            if (a->isDone() && i < e->actions.size() && e->actions[i] == a) {
                a->stop();
                removeAt(e, i);
            }
            a->release();
            // A step that pauses its own target also holds back the target's remaining actions in
            // this frame.
            if (e->paused) break;
        }
    }
    if (--_updating == 0) dropEmpty();
}

}  // namespace engine
