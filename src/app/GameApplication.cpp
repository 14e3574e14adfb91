/*
 * Brings the game up at launch, then follows the activity as it comes and goes. onLaunch() runs
 * its steps in a fixed order: the search paths and the configuration come before the view and the
 * statistics display, and the first script starts after the shaders are set up. The other handlers
 * work in pairs: background and foreground stop and restart animation and sound, while stop and
 * start deal with the reminders and the login connection.
 */
#include "app/GameApplication.h"

#include <utility>

#include "app/AppInit.h"
#include "core/Constants.h"
#include "data/AlarmManager.h"
#include "data/Player.h"
#include "data/SystemManager.h"
#include "device/CrashReport.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Configuration.h"
#include "engine/base/Director.h"
#include "engine/base/GLView.h"
#include "engine/base/Log.h"
#include "login/LoginManager.h"
#include "login/LoginPlatformObserver.h"
#include "net/BuiltinPacketFactories.h"
#include "publisher/Platform.h"
#include "scene/SceneManager.h"
#include "script/ScriptHelper.h"
#include "ui/ShaderManager.h"

namespace {

constexpr float kDesignWidth = 960.f;
constexpr float kDesignHeight = 640.f;
// Wider than 3:2 the whole design height stays visible; narrower, the whole width.
constexpr float kFixedHeightFromRatio = 1.5f;

void initCrashReport() {
    CrashReport::getInstance()->init();
}

void ensureView() {
    auto* director = engine::Director::getInstance();
    // A view the director already has is kept, so this does nothing on a second call.
    if (director->getOpenGLView() == nullptr) director->setOpenGLView(engine::GLView::create("My Game"));
}

// PNG images become 16-bit textures: half the memory of 32-bit ones.
void setPngPixelFormat() {
    engine::Configuration::getInstance()->setValue("texture.pixel_format_for_png", "rgba4444");
}

// Works on the director's view, so ensureView() has to run first.
void adaptScreen() {
    auto* view = engine::Director::getInstance()->getOpenGLView();
    engine::Size frame = view->getFrameSize();
    float w = frame.width;
    float h = frame.height;
    // The longer side counts as the width, so a frame reported upright gives the same policy. A
    // frame of 1024 x 768 has a ratio of 1.33 and fixes the width; 1920 x 1080 has 1.78 and fixes
    // the height.
    if (w < h) std::swap(w, h);
    auto policy = w / h < kFixedHeightFromRatio ? engine::ResolutionPolicy::FIXED_WIDTH
                                                : engine::ResolutionPolicy::FIXED_HEIGHT;
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, policy);
}

void showStatistics() {
    // Reads a setting, so initSystem() must have loaded the configuration by now.
    engine::Director::getInstance()->setDisplayStats(SystemManager::getInstance()->getShowFps());
}

void setFrameInterval() {
    engine::Director::getInstance()->setAnimationInterval(1.0 / 60);
}

}  // namespace

bool GameApplication::onLaunch() {
    engine::log("GameApplication::onLaunch");
    initCrashReport();
    LoginPlatformObserver::install();
    // The handler looks LoginManager up when it is called, not here.
    setStartOverHandler([] { LoginManager::getInstance()->logoutAndToLoginScene(); });
    initSearchPath();
    initSystem();
    ensureView();
    setPngPixelFormat();
    adaptScreen();
    showStatistics();
    setFrameInterval();
    ShaderManager::getInstance()->init();
    ScriptHelper::startScriptEngine(kFirstScript);
    SceneManager::getInstance()->init();
    // No reminder of an earlier run stays pending while the game is on screen.
    AlarmManager::getInstance()->init();
    AlarmManager::getInstance()->clear();
    return true;
}

void GameApplication::onEnterBackground() {
    engine::log("GameApplication::onEnterBackground");
    engine::Director::getInstance()->stopAnimation();
    engine::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
    engine::SimpleAudioEngine::getInstance()->pauseAllEffects();
}

void GameApplication::onEnterForeground() {
    engine::log("GameApplication::onEnterForeground");
    engine::Director::getInstance()->startAnimation();
    engine::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
    engine::SimpleAudioEngine::getInstance()->resumeAllEffects();
}

void GameApplication::onActivityStop() {
    engine::log("GameApplication::onActivityStop");
    // Reminders run just while the activity is stopped: onActivityStart() clears them again.
    AlarmManager::getInstance()->startAll();
    LoginManager* login = LoginManager::getInstance();
    if (login->getDisconnectWhenEnterBackground()) login->disconnect();
}

void GameApplication::onActivityStart() {
    AlarmManager::getInstance()->clear();
    // This login type reconnects directly; the others go through the platform's login again, and
    // the return keeps both from running.
    if (Player::getInstance()->getLoginType() == LOGIN_TYPE_PIMORA) {
        LoginManager::getInstance()->reconnect(true);
        return;
    }
    engine::log("GameApplication::onActivityStart");
    publisher::Platform::getInstance()->loginAgain();
}
