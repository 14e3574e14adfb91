/*
 * Keeps the stack of scenes and runs the frame. Scene calls only change the stack and note
 * `_nextScene`; mainLoop makes the switch after the scheduler step, so a running scene that
 * replaces itself stays alive until its callback has returned. The stack and `_runningScene` each
 * hold a reference of their own, while `_nextScene` borrows the stack's. end() leaves the scenes
 * alone too, and purgeScenes() takes them down at the end of the frame.
 */
#include "engine/base/Director.h"

#include <algorithm>

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/GLView.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/nodes/Scene.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
const char* const kActionManagerKey = "__actionManager";
}

Director* Director::getInstance() {
    static Director* director = new Director;  // lives for the whole process
    return director;
}

Director::Director()
    : _scheduler(new Scheduler), _actionManager(new ActionManager), _eventDispatcher(new EventDispatcher) {
    ActionManager* am = _actionManager;
    _scheduler->scheduleSystem([am](float dt) { am->update(dt); }, am, kActionManagerKey);
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (_runningScene || !_sceneStack.empty()) {
        replaceScene(scene);
        return;
    }
    pushScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (_sceneStack.empty()) {
        pushScene(scene);
        return;
    }
    // Retained before the release, as `scene` may already be the one on top, held by that
    // reference alone.
    scene->retain();
    _sceneStack.back()->release();
    _sceneStack.back() = scene;
    _nextScene = scene;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    scene->retain();
    _sceneStack.push_back(scene);
    _nextScene = scene;
}

void Director::popScene() {
    if (_sceneStack.empty()) return;
    _sceneStack.back()->release();
    _sceneStack.pop_back();
    if (_sceneStack.empty()) {
        log("Director: popScene of the last scene ends the run");
        _nextScene = nullptr;
        end();
    } else {
        _nextScene = _sceneStack.back();
    }
}

// When the root is already running, a pending switch is cancelled: with A running and B pushed in
// the same frame, B's stack reference is released here and `_nextScene` must not go on pointing to
// it.
void Director::popToRootScene() {
    while (_sceneStack.size() > 1) {
        _sceneStack.back()->release();
        _sceneStack.pop_back();
    }
    if (!_sceneStack.empty() && _sceneStack.back() != _runningScene)
        _nextScene = _sceneStack.back();
    else if (!_sceneStack.empty())
        _nextScene = nullptr;
}

void Director::setNextScene() {
    Scene* next = _nextScene;
    // Cleared before the handlers run, so a switch they ask for is kept and made in the next
    // frame.
    _nextScene = nullptr;
    if (next == _runningScene) return;
    if (Scene* old = _runningScene) {
        // A scene still on the stack was only covered by a push: it exits but keeps its state.
        const bool covered = std::find(_sceneStack.begin(), _sceneStack.end(), old) != _sceneStack.end();
        _runningScene = nullptr;
        old->onExitTransitionDidStart();
        old->onExit();
        // With A running, pushScene(B) leaves A and B on the stack, so A is covered;
        // replaceScene(B) leaves only B, and A is cleaned up.
        if (!covered) old->cleanup();
        old->release();
    }
    _runningScene = next;
    EventDispatcher::sceneGraphChanged();
    if (next) {
        next->retain();
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

// The switch comes before the visit and the drawing, so a new scene can show in the very frame
// whose scheduler step asked for it. A frame in which end() was called is still drawn before the
// purge. The pool goes last, to release what the scheduler, the handlers and the purge left in it.
void Director::mainLoop(float dt) {
    if (_purged || !_animating) return;
    _deltaTime = dt;
    _totalTime += dt;
    _scheduler->update(dt);
    if (_nextScene) setNextScene();
    if (_runningScene) _runningScene->visit();
    if (_drawRequested && _renderer) drawScene();
    _drawRequested = false;
    ++_totalFrames;
    if (_ended) purgeScenes();
    AutoreleasePool::getInstance()->clear();
}

void Director::setRenderer(Renderer* renderer) {
    Renderer::setWarningSink([](const std::string& line) { log("%s", line.c_str()); });
    _renderer = renderer;
}

void Director::drawScene() {
    if (!_renderer) return;
    _renderer->clear(Color4B{0, 0, 0, 255});
    ++_drawnFrames;
    if (!_runningScene) {
        _renderer->finishFrame();
        return;
    }
    // Design units to frame pixels: the view's scale and viewport, with the frame's rows running down.
    DrawState root;
    if (_view) {
        const Rect vp = _view->getViewPortRect();
        const float frameHeight = float(_renderer->height());
        // Design y runs up and rows run down: with a height of 720, a scale of 2 and the origin at
        // 0, y = 100 lands on row 720 - 200 = 520.
        root.transform = AffineTransform{_view->getScaleX(),  0.f,         0.f,
                                         -_view->getScaleY(), vp.origin.x, frameHeight - vp.origin.y};
    } else {
        root.transform = AffineTransform{1.f, 0.f, 0.f, -1.f, 0.f, float(_renderer->height())};
    }
    _runningScene->visitDraw(*_renderer, root);
    _renderer->finishFrame();
}

void Director::purgeScenes() {
    _nextScene = nullptr;
    Scene* old = _runningScene;
    if (old) {
        _runningScene = nullptr;
        EventDispatcher::sceneGraphChanged();
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
        old->release();
    }
    // Covered scenes exited when they were covered; they are cleaned up now, the top first.
    std::vector<Scene*> stack;
    // Taken out of the member first, so a cleanup() that pops a scene finds the stack empty
    // instead of changing it under the loop.
    stack.swap(_sceneStack);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (*it != old) (*it)->cleanup();
        (*it)->release();
    }
    _purged = true;
}

void Director::end() {
    _ended = true;
    if (_view) _view->end();
}

void Director::setOpenGLView(GLView* view) {
    if (view == _view) return;
    if (view) view->retain();
    if (_view) _view->release();
    _view = view;
}

Size Director::getWinSize() const {
    return _view ? _view->getDesignResolutionSize() : Size::ZERO;
}

Size Director::getVisibleSize() const {
    return _view ? _view->getVisibleSize() : getWinSize();
}

Vec2 Director::getVisibleOrigin() const {
    return _view ? _view->getVisibleOrigin() : Vec2::ZERO;
}

void Director::reset() {
    // Scenes go first, while the scheduler, the actions and the dispatcher still hold what the
    // exit handlers may touch. This call sets `_purged`, so the flag is cleared after it.
    purgeScenes();
    _purged = false;
    _ended = false;
    _animating = true;
    _displayStats = false;
    _animationInterval = 1.0 / 60;
    _deltaTime = 0;
    _totalFrames = 0;
    _totalTime = 0;
    _drawnFrames = 0;
    _drawRequested = false;
    _renderer = nullptr;
    _actionManager->removeAllActions();
    _eventDispatcher->removeAllEventListeners();
    _eventDispatcher->resetTouches();
    _eventDispatcher->setEnabled(true);
    _scheduler->removeAllFunctionsAndCallbacks();
    _scheduler->setTimeScale(1.f);
    ActionManager* am = _actionManager;
    // The clearing above dropped the constructor's callback with the others; without this line no
    // action would advance after a reset.
    _scheduler->scheduleSystem([am](float d) { am->update(d); }, am, kActionManagerKey);
    setOpenGLView(nullptr);
    AutoreleasePool::getInstance()->clear();
}

}  // namespace engine
