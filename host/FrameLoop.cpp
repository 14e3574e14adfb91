#include "FrameLoop.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "FrameClock.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Application.h"
#include "engine/base/Director.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/Log.h"
#include "engine/render/gl/GLContext.h"
#include "engine/ui/TextField.h"
#include "publisher/desktop/DesktopPlatform.h"

namespace {

using Kind = HostEvent::Kind;

// Set from a signal handler and from worker threads (a transfer aborted, the output's reader gone): a
// lock-free atomic is safe for both.
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

engine::EventTouch::EventCode touchCode(HostEvent::TouchPhase phase) {
    switch (phase) {
        case HostEvent::TouchPhase::Began:
            return engine::EventTouch::EventCode::BEGAN;
        case HostEvent::TouchPhase::Moved:
            return engine::EventTouch::EventCode::MOVED;
        case HostEvent::TouchPhase::Ended:
            return engine::EventTouch::EventCode::ENDED;
        case HostEvent::TouchPhase::Cancelled:
            return engine::EventTouch::EventCode::CANCELLED;
    }
    // Reached only by a value that is none of the four named phases; it ends the touch as
    // cancelled.
    return engine::EventTouch::EventCode::CANCELLED;
}

// All points of an event go out in one dispatch and share its phase, so lifting one finger while
// another moves takes two events.
void dispatchTouches(const HostEvent& event) {
    std::vector<engine::EventDispatcher::TouchInput> touches;
    for (const auto& t : event.touches) touches.push_back({t.id, t.x, t.y});
    engine::Director::getInstance()->getEventDispatcher()->dispatchTouches(touchCode(event.phase), touches);
}

// A key press reaches the game as the phone sends it: down, then up.
void dispatchBackKey() {
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACK, false);
}

// Typing goes to the field that has the keyboard, under the field's own rules; with none it is dropped.
void deliverTyping(const HostEvent& event) {
    engine::TextField* field = engine::TextField::getAttachedWithIME();
    if (!field) {
        engine::log("citadel: frame %lld: %s dropped: no text field has the keyboard",
                    static_cast<long long>(event.frame), event.name.c_str());
        return;
    }
    if (event.kind == Kind::Text)
        field->insertText(event.text);
    else if (event.kind == Kind::KeyBackspace)
        field->deleteBackward();
    else
        field->detachWithIME();
}

int number(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Fields OPENID TOKEN PAYTOKEN REFRESHTOKEN PF PFKEY from `first` on; the last four may be absent.
publisher::Account account(const std::vector<std::string>& f, size_t first) {
    publisher::Account a;
    // Reading past the end gives an empty string. With `first` 1 and the four fields TYPE OPENID
    // TOKEN PAYTOKEN, at(2) is f[3], while at(3) to at(5) come back empty.
    auto at = [&](size_t i) { return first + i < f.size() ? f[first + i] : std::string(); };
    a.openId = at(0);
    a.token = at(1);
    a.payToken = at(2);
    a.refreshToken = at(3);
    a.pf = at(4);
    a.pfKey = at(5);
    return a;
}

// Apart from wakeup and refresh, the cases index their leading fields unchecked, so the event must
// carry them: one for login-ok and share, two for login-fail.
void deliverPlatform(const HostEvent& event) {
    auto* platform = publisher::DesktopPlatform::getInstance();
    const auto& f = event.fields;
    switch (event.kind) {
        case Kind::PlatformLoginOk: {
            publisher::Account a = account(f, 1);
            a.type = number(f[0]);
            platform->deliverLoginSuccess(a);
            break;
        }
        case Kind::PlatformLoginFail:
            platform->deliverLoginFail(number(f[0]), number(f[1]));
            break;
        case Kind::PlatformRefreshOk:
            // A refresh carries no TYPE, so its account fields start at 0 where those of login-ok
            // start at 1.
            platform->deliverRefreshTokenSuccess(account(f, 0));
            break;
        case Kind::PlatformWakeup:
            platform->deliverWakeup(f.empty() ? std::string() : f[0]);
            break;
        case Kind::PlatformShare:
            platform->deliverShareResult(f[0] == "ok");
            break;
        default:
            break;
    }
}

// As on a phone that lost its GL context: the context is made again (textures and programs go with the
// old one) before the engine's event has the shader cache compile its programs again; the renderer
// uploads its textures again when it next draws.
void recreateRenderer() {
    if (engine::GLContext::get()) {
        std::string error;
        if (engine::GLContext::recreate(error))
            engine::log("citadel: the OpenGL ES context is made again");
        else
            engine::log("citadel: the OpenGL ES context cannot be made again: %s", error.c_str());
    }
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(
        engine::EVENT_RENDERER_RECREATED);
}

}  // namespace

FrameLoop::FrameLoop(engine::Application& app, FrameClock& clock, std::vector<HostEvent> events,
                     Limits limits, Hooks hooks)
    : _app(app), _clock(clock), _events(std::move(events)), _limits(limits), _hooks(std::move(hooks)) {}

void FrameLoop::requestStop() {
    g_stopRequested.store(true);
}

void FrameLoop::deliver(const HostEvent& event) {
    switch (event.kind) {
        case Kind::Background:
            _app.onEnterBackground();
            break;
        case Kind::Foreground:
            _app.onEnterForeground();
            break;
        case Kind::Stop:
            _app.onActivityStop();
            break;
        case Kind::Start:
            _app.onActivityStart();
            break;
        case Kind::KeyBack:
            dispatchBackKey();
            break;
        case Kind::Touch:
            dispatchTouches(event);
            break;
        case Kind::Text:
        case Kind::KeyBackspace:
        case Kind::KeyEnter:
            deliverTyping(event);
            break;
        case Kind::Quit:
            break;
        case Kind::PlatformLoginOk:
        case Kind::PlatformLoginFail:
        case Kind::PlatformRefreshOk:
        case Kind::PlatformWakeup:
        case Kind::PlatformShare:
            deliverPlatform(event);
            break;
        case Kind::RendererRecreated:
            recreateRenderer();
            break;
    }
}

bool FrameLoop::deliverEvents(int64_t frame) {
    for (; _next < _events.size() && _events[_next].frame == frame; ++_next) {
        if (_hooks.delivered) _hooks.delivered(_events[_next]);
        if (_events[_next].kind == Kind::Quit) {
            engine::log("citadel: frame %lld: quit", static_cast<long long>(frame));
            return false;
        }
        deliver(_events[_next]);
    }
    // The platform's own answers to requests made earlier come after the frame's event lines.
    publisher::DesktopPlatform::getInstance()->deliverPending();
    return true;
}

int64_t FrameLoop::run() {
    auto* director = engine::Director::getInstance();
    auto* audio = engine::SimpleAudioEngine::getInstance();
    int64_t frame = 0;
    while (!g_stopRequested.load() && !director->isEnded()) {
        const float dt = _clock.nextFrame();
        if (g_stopRequested.load()) break;

        ++frame;
        // The sound of the interval that just passed, before this frame starts new sounds: a sound
        // started in frame N begins at frame N's time. In the background too, where it is silence.
        audio->advance(dt);
        if (_hooks.start) _hooks.start(frame);
        if (!deliverEvents(frame)) break;
        if (_hooks.before && !_hooks.before(frame)) break;
        if (director->isAnimating() && !director->isEnded()) director->mainLoop(dt);
        if (_hooks.after && !_hooks.after(frame)) break;

        const bool framesDone = _limits.frames && frame >= *_limits.frames;
        const bool timeDone = _limits.seconds && _clock.elapsed() >= *_limits.seconds;
        if (framesDone || timeDone) break;
    }
    if (!director->isEnded()) director->end();
    return frame;
}
