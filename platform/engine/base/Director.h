#pragma once

#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;

// Owns the scene stack and the frame. One frame, mainLoop(dt): the scheduler (callbacks and actions,
// then the main-thread queue), the scene switch asked for during the frame (the old scene exits here),
// the scene's visit and, when pixels were asked for, its drawing into the renderer, then the
// autorelease pool. The host delivers the frame's events before mainLoop.
class Director {
public:
    static Director* getInstance();

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();  // popping the last scene ends the director
    void popToRootScene();
    Scene* getRunningScene() const { return _runningScene; }
    // The scene that becomes running at the end of this frame's scheduler step, or null.
    Scene* getNextScene() const { return _nextScene; }
    size_t getSceneCount() const { return _sceneStack.size(); }

    void mainLoop(float dt);
    // A stopped director's mainLoop does nothing (no scheduler, no pool): the app is in the background.
    void stopAnimation() { _animating = false; }
    void startAnimation() { _animating = true; }
    bool isAnimating() const { return _animating; }
    void setAnimationInterval(double interval) { _animationInterval = interval; }
    double getAnimationInterval() const { return _animationInterval; }
    void setDisplayStats(bool on) { _displayStats = on; }
    bool isDisplayStats() const { return _displayStats; }
    float getDeltaTime() const { return _deltaTime; }
    unsigned getTotalFrames() const { return _totalFrames; }
    // Seconds the frames have run: the sum of their dt (game time under a fixed clock; still while
    // the director is stopped). Shaders see it as u_time.
    double getTotalTime() const { return _totalTime; }

    // Where frames are drawn (not owned; null: nowhere). Drawing costs nothing until it is asked for:
    // requestDraw() makes the next mainLoop rasterise the running scene into the renderer, sized to the
    // view's frame and mapped from design units by the view's policy.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const { return _renderer; }
    void requestDraw() { _drawRequested = true; }
    bool isDrawRequested() const { return _drawRequested; }
    // Rasterises the running scene now (a black frame without one).
    void drawScene();
    unsigned getDrawnFrames() const { return _drawnFrames; }

    void setOpenGLView(GLView* view);  // retained
    GLView* getOpenGLView() const { return _view; }
    Size getWinSize() const;  // the design resolution (zero without a view)
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // Ends the engine: the scenes exit and are cleaned up at the end of the current (or next) mainLoop;
    // the host exits once isEnded() is true.
    void end();
    bool isEnded() const { return _ended; }

    // Back to a fresh director (tests): scenes exit and are released, every callback, action, listener
    // and queued function is dropped, the pool is drained, counters and flags are reset.
    void reset();

private:
    Director();
    void setNextScene();
    void purgeScenes();

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    GLView* _view = nullptr;
    Renderer* _renderer = nullptr;
    bool _drawRequested = false;
    unsigned _drawnFrames = 0;
    std::vector<Scene*> _sceneStack;  // retained
    Scene* _runningScene = nullptr;   // retained
    Scene* _nextScene = nullptr;      // weak; always on the stack
    bool _animating = true;
    bool _displayStats = false;
    bool _ended = false;
    bool _purged = false;
    double _animationInterval = 1.0 / 60;
    float _deltaTime = 0.f;
    unsigned _totalFrames = 0;
    double _totalTime = 0;
};

}  // namespace engine
