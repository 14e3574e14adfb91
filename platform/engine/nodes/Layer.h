#pragma once

#include "engine/nodes/Node.h"

namespace engine {

// A window-sized container node.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    std::string getDescription() const override;

protected:
    Layer();
};

}  // namespace engine
