#pragma once

#include <memory>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Action;
class Node;

// Steps every running action once a frame (a system callback of the scheduler) and drops the finished
// ones. A target with actions is retained until its last action is gone. Actions and targets may be
// added and removed from inside an action's step.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;

    void update(float dt);

private:
    struct Element;
    Element* find(const Node* target) const;
    void removeAt(Element* element, size_t index);
    void dropEmpty();

    std::vector<std::unique_ptr<Element>> _targets;
    int _updating = 0;
};

}  // namespace engine
