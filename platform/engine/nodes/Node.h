#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Types.h"

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class GLProgram;
class Renderer;
class Scene;
class Touch;

// What a node is drawn with: its node-to-frame transform (frame pixels, y down) and the colour and
// opacity it inherits, its own already multiplied in.
struct DrawState {
    AffineTransform transform;
    Color3B color;
    uint8_t opacity = 255;
    // The program its images are drawn with: its own, or its widget's for a widget's renderer.
    GLProgram* program = nullptr;
};

// The scene graph's element. Children are kept ordered by local z-order, ties by the order they were
// added (or last re-ordered); a node retains its children and its user object. Coordinates: the
// position is the anchor point's place in the parent; the anchor is a fraction of the content size.
// Rotation is in degrees, clockwise.
//
// Subclasses extend through the virtuals below; overrides of onEnter/onExit/cleanup must call the base,
// which hands the node's children to the walk that goes down the tree (on an explicit stack: depth costs
// no native stack). An override's code after the base call may run before the children's turn; what
// must follow the whole subtree goes in onChildrenWalked.
class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    ~Node() override;
    virtual bool init() { return true; }
    virtual std::string getDescription() const;

    // Children.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    // Children in order (sorted on demand).
    const std::vector<Node*>& getChildren() const;
    size_t getChildrenCount() const { return _children.size(); }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    Node* getParent() const { return _parent; }
    virtual void setParent(Node* parent) { _parent = parent; }
    // The scene this node is in, or null.
    Scene* getScene() const;
    void sortAllChildren() const;

    // Geometry.
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    // When set the position places the node's origin, not its anchor (scenes and layers).
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }
    // The content rectangle in the parent's coordinates.
    virtual Rect getBoundingBox() const;

    // Transforms and conversions ("world" = the scene's coordinates).
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The same, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;

    // Appearance.
    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }
    virtual void setOpacity(uint8_t opacity) { _opacity = opacity; }
    uint8_t getOpacity() const { return _opacity; }
    virtual void setColor(const Color3B& color) { _color = color; }
    const Color3B& getColor() const { return _color; }
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    // Drawn (and hit) above every node of a lower global z-order, whatever the tree says.
    void setGlobalZOrder(float z);
    float getGlobalZOrder() const { return _globalZOrder; }
    uint64_t getOrderOfArrival() const { return _orderOfArrival; }

    // Identity and payload.
    virtual void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    virtual void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    void setUserObject(Ref* object);  // retained
    Ref* getUserObject() const { return _userObject; }
    // The shader program the node's images are drawn with (retained; null: the engine's own). On a
    // widget it applies to the images the widget draws.
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _glProgram; }

    // Lifecycle: called down the tree when the node enters or leaves the running scene. Entering resumes
    // the node's callbacks, actions and listeners; leaving pauses them; cleanup stops them for good.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    virtual void cleanup();
    bool isRunning() const { return _running; }

    // Actions.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // Scheduled callbacks (through the director's scheduler; paused while the node is not running).
    void scheduleUpdate();  // calls update(dt) every frame
    void unscheduleUpdate();
    virtual void update(float) {}
    void schedule(SchedulerFunc callback, const std::string& key);
    void schedule(SchedulerFunc callback, float interval, const std::string& key);
    void schedule(SchedulerFunc callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(SchedulerFunc callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    // Pause or resume this node's callbacks, actions and listeners.
    virtual void pause();
    virtual void resume();

    // The frame's walk of the tree in draw order (children below 0, the node, the rest); runs every frame
    // so that nodes can bring their layout up to date (onVisit). Nothing is drawn here.
    void visit();
    // Rasterising, only when pixels are wanted: draws the visible subtree under `parent` in draw order,
    // calling draw() on each node with its state. A node kind shows its content by overriding draw(); one
    // built from other nodes needs nothing.
    void visitDraw(Renderer& renderer, const DrawState& parent);
    virtual void draw(Renderer& renderer, const DrawState& state) {}
    // Around the node's part of the drawing: before anything of its subtree (clipping, a background) and
    // after all of it.
    virtual void beginDraw(Renderer& renderer, const DrawState& state) {}
    virtual void endDraw(Renderer& renderer, const DrawState& state) {}

    // Nodes kept outside getChildren() (a widget's renderers) that are still drawn, and hit, with it.
    virtual const std::vector<Node*>& getProtectedChildren() const;

    // The one walk of the tree in draw order, for drawing and for touch ranking: below each node come
    // its children and protected children merged by local z-order (protected ones first among equals),
    // the node itself between those below 0 and the rest. It runs on an explicit stack, so depth costs
    // no native stack.
    class DrawOrderVisitor {
    public:
        // On reaching a node, before its children are read (so it may change them); false skips it and
        // its subtree.
        virtual bool enter(Node* node) = 0;
        // The node's own place in the order.
        virtual void visit(Node* node) = 0;
        // After its subtree (only for nodes entered).
        virtual void leave(Node* node) {}

    protected:
        ~DrawOrderVisitor() = default;
    };
    void walkInDrawOrder(DrawOrderVisitor& visitor);

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;
    EventDispatcher* getEventDispatcher() const;

    // The calls that go down the tree when a subtree enters or leaves the running scene.
    enum LifecycleCall {
        kEnterCall,
        kEnterDoneCall,
        kExitStartCall,
        kExitCall,
        kCleanupCall,
        kLifecycleCalls
    };

protected:
    Node();
    // The node's own part of the frame's walk, when the walk reaches it (visible or not), before its
    // children are read.
    virtual void onVisit() {}
    // After `call` has gone down the node's whole subtree.
    virtual void onChildrenWalked(LifecycleCall call) {}
    // Calls `method` on each child that is `wanted` and, through their base calls, down the tree.
    void walkChildren(LifecycleCall call, bool (*wanted)(const Node*), void (Node::*method)());
    // The state this node draws with under `parent`: transform, colour and opacity multiplied in.
    DrawState drawStateUnder(const DrawState& parent) const;
    void insertChild(Node* child, int z);
    void detachChild(Node* child, size_t index, bool cleanup);
    void setOrderOfArrival(uint64_t order) { _orderOfArrival = order; }
    static uint64_t nextOrderOfArrival();
    // A copy of `nodes` that holds each one, for walks whose callbacks may remove nodes.
    static std::vector<RefPtr<Node>> retained(const std::vector<Node*>& nodes);

    Node* _parent = nullptr;
    mutable std::vector<Node*> _children;  // retained
    mutable bool _reorderDirty = false;
    Vec2 _position;
    Vec2 _anchorPoint;
    Size _contentSize;
    float _scaleX = 1.f;
    float _scaleY = 1.f;
    float _rotation = 0.f;
    bool _ignoreAnchorPointForPosition = false;
    bool _visible = true;
    uint8_t _opacity = 255;
    Color3B _color;
    int _localZOrder = 0;
    float _globalZOrder = 0.f;
    uint64_t _orderOfArrival = 0;
    std::string _name;
    int _tag = INVALID_TAG;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    GLProgram* _glProgram = nullptr;
    bool _running = false;
};

}  // namespace engine
