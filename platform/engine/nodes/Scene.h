#pragma once

#include "engine/nodes/Node.h"

namespace engine {

// The root of a running tree: sized to the window, origin at the bottom-left.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    std::string getDescription() const override;

protected:
    Scene();
};

}  // namespace engine
