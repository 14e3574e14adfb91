#pragma once

#include <string>

namespace engine {

// The application object the host creates once; the host calls onLaunch and the lifecycle handlers.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The live application object, or null.
    static Application* getInstance();

    virtual bool onLaunch() = 0;
    virtual void onEnterBackground() {}
    virtual void onEnterForeground() {}
    virtual void onActivityStop() {}
    virtual void onActivityStart() {}

    const std::string& getVersionName() const { return _versionName; }
    void setVersionName(std::string name) { _versionName = std::move(name); }
    void setAnimationInterval(double interval);

private:
    std::string _versionName;
};

}  // namespace engine
