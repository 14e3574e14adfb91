/*
 * Tracks the live application object through its constructor and destructor, and passes the frame
 * interval on to the Director.
 */
#include "engine/base/Application.h"

#include "engine/base/Director.h"

namespace engine {

namespace {
Application* s_application = nullptr;
}

Application::Application() {
    s_application = this;
}

Application::~Application() {
    // Destroying an older object must not unregister a newer one that has taken its place.
    if (s_application == this) s_application = nullptr;
}

Application* Application::getInstance() {
    return s_application;
}

void Application::setAnimationInterval(double interval) {
    Director::getInstance()->setAnimationInterval(interval);
}

}  // namespace engine
