/*
 * Groups sprites that share one texture and tells each child which batch node it belongs to, so
 * that the child takes its texture coordinates from this node's texture. A child passes accepts,
 * joins the node list and is then linked with setBatchNode. Removal, clearing and destruction undo
 * that link before the base class drops the child.
 */
#include "engine/nodes/SpriteBatchNode.h"

#include <algorithm>

#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, size_t capacity) {
    auto* batch = new SpriteBatchNode;
    batch->setTexture(texture);
    // A capacity of zero means the default.
    batch->_capacity = capacity == 0 ? DEFAULT_CAPACITY : capacity;
    return autoreleased(batch);
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& imageFile, size_t capacity) {
    Texture2D* texture = TextureCache::getInstance()->addImage(imageFile);
    return texture ? createWithTexture(texture, capacity) : nullptr;
}

SpriteBatchNode::~SpriteBatchNode() {
    // A child that is retained elsewhere can outlive this node, so its pointer back is cleared
    // here.
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setBatchNode(nullptr);
    if (_texture) _texture->release();
}

std::string SpriteBatchNode::getDescription() const {
    return "<SpriteBatchNode | tag = " + std::to_string(_tag) + ">";
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

bool SpriteBatchNode::accepts(Node* child) const {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode: only sprites can be added");
        return false;
    }
    // Textures are compared by pointer, not by content.
    if (sprite->getTexture() != _texture) {
        log("SpriteBatchNode: a sprite must use the batch node's texture");
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child || !accepts(child)) return;
    Node::addChild(child, localZOrder, name);
    static_cast<Sprite*>(child)->setBatchNode(this);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    // The link is cleared just for a child of this node; otherwise a sprite in another batch node
    // would lose its own. It happens before the base call, which may drop the last reference to
    // the child.
    const bool mine = child && std::find(_children.begin(), _children.end(), child) != _children.end();
    if (mine && sprite) sprite->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
}

std::vector<Sprite*> SpriteBatchNode::getDescendants() const {
    std::vector<Sprite*> sprites;
    // The unchecked cast relies on addChild having turned away anything but sprites.
    for (Node* child : getChildren()) sprites.push_back(static_cast<Sprite*>(child));
    return sprites;
}

}  // namespace engine
