#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EventType.h"
#include "core/ExtraParams.h"
#include "engine/base/Ref.h"
#include "scene/SceneManager.h"

namespace engine {
class ActionObject;
class FiniteTimeAction;
class Node;
class Widget;
}  // namespace engine

// One UI panel made from a layout. The panel exists only while shown: show loads it (onLoad) and puts
// it on the current scene at its configured z-order (onShow); hide removes it again (onHide, onUnload)
// and frees its sprite sheets unless they are preloaded. A scene change removes it as well (onUnload).
class WidgetController : public engine::Ref {
public:
    WidgetController();
    ~WidgetController() override;

    virtual void load(ExtraParams& params);
    virtual void unload();
    virtual void releaseResources();
    virtual void preloadEffect(const char* name);
    virtual void show(ExtraParams& params, engine::Node* parent);
    virtual void show(ExtraParams& params);
    virtual void hide(ExtraParams& params);
    virtual void onLoad(ExtraParams) {}
    virtual void onUnload() {}
    virtual void onShow(ExtraParams) {}
    virtual void onHide() {}
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name) { _name = name; }
    virtual std::string getLayoutFile() const { return _layoutFile; }
    virtual void setLayoutFile(const std::string& file) { _layoutFile = file; }
    virtual engine::Widget* getUIWidget() const { return _uiWidget; }
    virtual bool getisAutoRelease() const { return _autoRelease; }
    virtual void setisAutoRelease(bool autoRelease) { _autoRelease = autoRelease; }

    engine::Widget* findWidget(const std::string& name) const;
    // The handler gets the sender and the touch phase (0 began, 1 moved, 2 ended, 3 cancelled).
    void registerTouchHandler(const std::string& widgetName, std::function<void(engine::Ref*, int)> handler);

    // Handlers registered here live only as long as this controller.
    void registerEvent(EventType code, EventHandler handler);
    void dispatchEvent(EventType code);
    void dispatchEvent(EventType code, ExtraParams params);

    void playSoundEffect(const char* file);
    // Plays an action exported with this layout; `callback` (may be null) runs when it ends.
    engine::ActionObject* playUIAnimation(const char* action, engine::FiniteTimeAction* callback = nullptr);

    const std::vector<std::string>& getTextureFiles() const { return textureFiles; }
    // The handlers registered through this controller go quiet (a live reload replaced it).
    void silence() { _alive = std::make_shared<int>(0); }

protected:
    std::weak_ptr<const void> lifetime() const { return _alive; }

private:
    engine::Widget* loadLayout() const;
    void unloadPanel();
    void onWidgetExit();
    void forgetWidget();

    std::string _name;
    std::string _layoutFile;
    engine::Widget* _uiWidget = nullptr;  // the scene graph's; we hold one reference while loaded
    bool _autoRelease = true;
    bool busy = false;  // set while we load or move the panel: its exit notification is ours
    std::vector<std::string> textureFiles;
    std::shared_ptr<const void> _alive = std::make_shared<int>(0);
};
