#pragma once

#include <string>
#include <vector>

#include "engine/nodes/Node.h"

namespace engine {

class Sprite;
class Texture2D;

// Draws many sprites of one texture at once. Only sprites on its texture may be its children; their
// texture coordinates refer to the batch node's texture.
class SpriteBatchNode : public Node {
public:
    static constexpr size_t DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* createWithTexture(Texture2D* texture, size_t capacity = DEFAULT_CAPACITY);
    static SpriteBatchNode* create(const std::string& imageFile, size_t capacity = DEFAULT_CAPACITY);
    ~SpriteBatchNode() override;
    std::string getDescription() const override;

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    size_t getCapacity() const { return _capacity; }

    // Refuses (with a log line) anything but a sprite on this texture.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Every sprite drawn through this node, in draw order.
    std::vector<Sprite*> getDescendants() const;

protected:
    SpriteBatchNode() = default;
    bool accepts(Node* child) const;

private:
    Texture2D* _texture = nullptr;  // retained
    size_t _capacity = DEFAULT_CAPACITY;
};

}  // namespace engine
