#include "scene/WidgetController.h"

#include "data/WidgetConfig.h"
#include "engine/actions/Action.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/io/UserDefault.h"
#include "engine/nodes/Scene.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/GUIReader.h"
#include "engine/ui/UIHelper.h"
#include "engine/ui/Widget.h"
#include "scene/SceneController.h"
#include "ui/AnimationHelper.h"

namespace {

engine::Scheduler* scheduler() {
    return engine::Director::getInstance()->getScheduler();
}

}  // namespace

WidgetController::WidgetController() = default;

WidgetController::~WidgetController() {
    // Quiet first: removing the panel below must not call back into a half-destroyed controller.
    _alive.reset();
    unloadPanel();
    SceneManager::getInstance()->forgetShownBag(this);
}

void WidgetController::load(ExtraParams& params) {
    // Already loading: the layout embeds its own panel (directly or through another). Loading it
    // again would never end; the inner placeholder stays empty.
    if (busy) return;
    busy = true;
    engine::Widget* root = loadLayout();
    if (!root) {
        busy = false;
        return;
    }
    // We keep a reference of our own: the scene graph may drop the panel without telling us (a scene that
    // never ran, a fragment's placeholder), and a stale pointer here would be used on the next show.
    root->retain();
    _uiWidget = root;
    if (!params.getBoolValue("fragment")) root->setContentSize(engine::Director::getInstance()->getWinSize());
    // The panel can outlive us; the token keeps its listener from reaching a freed controller.
    std::weak_ptr<const void> alive = _alive;
    root->setNodeEventListener([this, alive](engine::Widget* widget, engine::Widget::NodeEvent event) {
        if (event == engine::Widget::NodeEvent::EXIT && !alive.expired() && widget == _uiWidget)
            onWidgetExit();
    });
    // The configured z-order, 0 when the panel is not listed, replaces the one the layout gave its root.
    const WidgetConfig* config = WidgetConfigManager::getInstance()->findById(_name);
    root->setLocalZOrder(config ? config->getZOrder() : 0);
    textureFiles = root->getLayoutTextureFiles();
    onLoad(params);
    busy = false;
}

void WidgetController::show(ExtraParams& params) {
    SceneController* current = SceneManager::getInstance()->getCurrentSceneController();
    if (!current) return;
    show(params, current->getScene());
}

void WidgetController::show(ExtraParams& params, engine::Node* parent) {
    // Scripts called from here may destroy the scene manager, and with it this controller.
    engine::RefPtr<WidgetController> self(this);
    if (!_uiWidget && busy) {
        // Asked from inside our own load: the layout embeds this very panel. Its placeholder stays empty.
        engine::log("widget embeds itself: %s", _layoutFile.c_str());
        return;
    }
    if (!_uiWidget) load(params);
    if (!_uiWidget) {
        engine::log("widget load error %s", _layoutFile.c_str());
        return;
    }
    if (parent && _uiWidget->getParent() != parent) {
        busy = true;
        engine::RefPtr<engine::Widget> keep(_uiWidget);
        if (_uiWidget->getParent()) _uiWidget->removeFromParentAndCleanup(false);
        parent->addChild(_uiWidget, _uiWidget->getLocalZOrder());
        busy = false;
    }
    if (!_uiWidget) return;
    _uiWidget->setVisible(true);
    SceneManager::getInstance()->rememberShownBag(this, params);
    onShow(params);
}

void WidgetController::hide(ExtraParams&) {
    engine::RefPtr<WidgetController> self(this);
    if (_uiWidget) {
        _uiWidget->setVisible(false);
        onHide();
    }
    unload();
}

void WidgetController::unload() {
    // The unload handler may destroy the scene manager, and with it this controller.
    engine::RefPtr<WidgetController> self(this);
    unloadPanel();
}

void WidgetController::unloadPanel() {
    busy = false;
    if (_uiWidget) {
        engine::RefPtr<engine::Widget> keep(_uiWidget);
        // On the running scene this delivers the exit notification, which unloads through onWidgetExit.
        _uiWidget->removeFromParent();
        if (_uiWidget == keep.get()) {
            forgetWidget();
            if (_autoRelease) releaseResources();
        }
    }
    scheduler()->unscheduleAllForTarget(this);
}

void WidgetController::onWidgetExit() {
    if (busy) return;
    // The unload handler may destroy the scene manager, and with it this controller.
    engine::RefPtr<WidgetController> self(this);
    scheduler()->unscheduleAllForTarget(this);
    onUnload();
    // An unloaded panel leaves its parent as well: a scene that was only covered must not bring it back,
    // with live listeners, when it is uncovered.
    if (engine::RefPtr<engine::Widget> root{_uiWidget}; root && root->getParent()) root->removeFromParent();
    forgetWidget();
    if (_autoRelease) releaseResources();
}

// The root's listener stays: it may be running right now, and it ignores a root we no longer hold.
void WidgetController::forgetWidget() {
    engine::Widget* root = _uiWidget;
    _uiWidget = nullptr;
    if (root) root->release();
}

void WidgetController::releaseResources() {
    const auto& preloads = SceneManager::getInstance()->getPreloads();
    for (const std::string& sheet : textureFiles) {
        if (!preloads.count(sheet))
            engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
    }
    engine::TextureCache::getInstance()->removeUnusedTextures();
}

void WidgetController::registerEvent(EventType code, EventHandler handler) {
    SceneManager::getInstance()->registerEvent(code, std::move(handler), lifetime());
}

void WidgetController::dispatchEvent(EventType code) {
    SceneManager::getInstance()->dispatchEvent(code);
}

void WidgetController::dispatchEvent(EventType code, ExtraParams params) {
    SceneManager::getInstance()->dispatchEvent(code, std::move(params));
}

void WidgetController::playSoundEffect(const char* file) {
    if (!file || engine::UserDefault::getInstance()->getBoolForKey("sound_mute", false)) return;
    engine::SimpleAudioEngine::getInstance()->playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

engine::Widget* WidgetController::loadLayout() const {
    return engine::GUIReader::getInstance()->widgetFromJsonFile(_layoutFile);
}

engine::Widget* WidgetController::findWidget(const std::string& name) const {
    return _uiWidget ? engine::Helper::seekWidgetByName(_uiWidget, name) : nullptr;
}

void WidgetController::registerTouchHandler(const std::string& widgetName,
                                            std::function<void(engine::Ref*, int)> handler) {
    engine::Widget* widget = findWidget(widgetName);
    if (!widget) return;
    widget->addTouchEventListener(
        [handler = std::move(handler)](engine::Ref* sender, engine::Widget::TouchEventType type) {
            handler(sender, static_cast<int>(type));
        });
}

void WidgetController::preloadEffect(const char* name) {
    if (name) AnimationHelper::preloadAnimation(name);
}

engine::ActionObject* WidgetController::playUIAnimation(const char* action,
                                                        engine::FiniteTimeAction* callback) {
    if (!action) return nullptr;
    // Layout actions are registered under the layout file's name without its folders.
    const size_t slash = _layoutFile.rfind('/');
    const std::string jsonName = slash == std::string::npos ? _layoutFile : _layoutFile.substr(slash + 1);
    return engine::ActionManagerEx::getInstance()->playActionByName(jsonName, action, callback);
}
