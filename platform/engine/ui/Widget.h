#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/nodes/Node.h"

namespace engine {

class Event;
class EventListenerTouchOneByOne;
class Touch;

// Base of the UI widgets: touch handling, highlight, hit test, clone and the enter/exit notification.
//
// Touch: an enabled widget registers a one-by-one listener at scene-graph priority (swallowing by
// default), so the front-most widget that hits a touch owns it until it ends. Each phase goes to the
// touch-event listener; a touch that ends outside the widget arrives as CANCELED. Every phase is also
// passed up to the parent widgets through interceptTouchEvent (unless propagation is off).
class Widget : public Node {
public:
    // Numbered as scripts see them.
    enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    // Where an image comes from: a plain file, or a frame of a loaded sprite atlas.
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    enum class BrightStyle { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };
    enum class NodeEvent { ENTER, EXIT };

    using TouchEventCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickCallback = std::function<void(Ref*)>;
    // Told after the widget (with its subtree) entered or left the running scene.
    using NodeEventListener = std::function<void(Widget*, NodeEvent)>;

    static Widget* create();
    ~Widget() override;
    bool init() override;
    std::string getDescription() const override;
    // The object-factory name of the layout reader for this type; a subclass without a reader of its own
    // is read as its base class is.
    virtual const char* getReaderName() const { return "WidgetReader"; }

    // State.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    virtual void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlight; }

    // Touch.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallowTouches; }
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    // `worldPoint` in world coordinates; true inside the content rectangle (edges included).
    virtual bool hitTest(const Vec2& worldPoint);
    // False when a clipping ancestor panel does not contain the point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint);
    void addTouchEventListener(TouchEventCallback callback) { _touchEventCallback = std::move(callback); }
    const TouchEventCallback& getTouchEventListener() const { return _touchEventCallback; }
    void addClickEventListener(ClickCallback callback) { _clickEventCallback = std::move(callback); }
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // A child widget passing its touch up; the default passes it further up.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event);
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // Size: when ignoring the set size, the content size follows the renderer (text, image).
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    void setContentSize(const Size& size) override;
    const Size& getCustomSize() const { return _customSize; }
    virtual Size getVirtualRendererSize() const { return _customSize; }
    virtual Node* getVirtualRenderer() { return this; }

    virtual void setFlippedX(bool flipped);
    virtual void setFlippedY(bool flipped);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    Widget* getWidgetParent() const;
    // Free text a layout gives its widget ("customProperty").
    void setCustomProperty(const std::string& text) { _customProperty = text; }
    const std::string& getCustomProperty() const { return _customProperty; }
    // On a layout's root: the sprite-sheet files the loader loaded for it ("<layout folder>/<sheet>").
    void setLayoutTextureFiles(std::vector<std::string> files) { _layoutTextureFiles = std::move(files); }
    const std::vector<std::string>& getLayoutTextureFiles() const { return _layoutTextureFiles; }
    // True while `widget` exists and is the object that had `id` (a weak check that survives address reuse).
    static bool isAlive(const Widget* widget, unsigned id);

    // Clone: a new instance of the same class with the same properties and clones of the child widgets.
    Widget* clone();

    void setNodeEventListener(NodeEventListener listener) { _nodeEventListener = std::move(listener); }
    bool hasNodeEventListener() const { return static_cast<bool>(_nodeEventListener); }

    // Children that belong to the widget itself (its renderers): not in getChildren(), not searched by
    // name, not cloned, but entered, exited and cleaned up with the widget.
    void addProtectedChild(Node* child, int localZOrder = 0, int tag = INVALID_TAG);
    void removeProtectedChild(Node* child, bool cleanup = true);
    void removeAllProtectedChildren(bool cleanup = true);
    const std::vector<Node*>& getProtectedChildren() const override { return _protectedChildren; }
    Node* getProtectedChildByTag(int tag) const;
    void removeChild(Node* child, bool cleanup = true) override;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    Widget();
    void onChildrenWalked(LifecycleCall call) override;
    virtual void initRenderer() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model) {}
    virtual void copyClonedWidgetChildren(Widget* model);
    void copyProperties(Widget* model);

    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void onSizeChanged() {}
    // Renderer-driven widgets call this when their renderer's size changes.
    void updateContentSizeWithRendererSize(const Size& rendererSize);

    void propagateTouchEvent(TouchEventType type, Widget* sender, Touch* touch, Event* event);
    // The touch phases as the widget acts on them; subclasses add their own reaction (a toggle, a drag).
    virtual void pushDownEvent();
    virtual void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    void emitTouchEvent(TouchEventType type);
    bool isAncestorsEnabled() const;
    // Drops the current touch listener and, when touch is enabled, registers a fresh one.
    virtual void registerTouchListener();
    void dropTouchListener();

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _hitted = false;
    bool _swallowTouches = true;
    bool _propagateTouchEvents = true;
    bool _ignoreSize = false;
    bool _flippedX = false;
    bool _flippedY = false;
    BrightStyle _brightStyle = BrightStyle::NONE;
    Size _customSize;
    int _actionTag = 0;
    std::string _callbackName;
    std::string _customProperty;
    std::vector<std::string> _layoutTextureFiles;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    EventListenerTouchOneByOne* _touchListener = nullptr;  // retained
    TouchEventCallback _touchEventCallback;
    ClickCallback _clickEventCallback;
    NodeEventListener _nodeEventListener;
    std::vector<Node*> _protectedChildren;  // retained, ordered by local z-order
};

}  // namespace engine
