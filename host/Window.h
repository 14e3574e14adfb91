#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Application;
class Renderer;
}  // namespace engine

struct SDL_Window;
union SDL_Event;

// A desktop window (SDL2) of the frame size that shows each drawn frame. Mouse presses, moves and
// releases become touches with id 0 in world coordinates, Escape the back key, losing and regaining
// the focus background and foreground; closing it ends the run.
class Window {
public:
    explicit Window(engine::Application& app) : _app(app) {}
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with a one-line reason (no display, no video driver).
    bool open(int width, int height, std::string& error);
    // Delivers the input that arrived since the last call; false once the window was closed.
    bool pollInput();
    // Shows the renderer's frame.
    void present(const engine::Renderer& renderer);
    // Writes what the window shows as a PNG (a test aid: CITADEL_WINDOW_CAPTURE=FRAME:FILE.png).
    bool capture(const std::string& path, std::string& error);

private:
    void handle(const SDL_Event& event);
    void touch(int phase, int x, int y);

    engine::Application& _app;
    SDL_Window* _window = nullptr;
    bool _sdlStarted = false;
    bool _pressed = false;
    bool _background = false;
    bool _closed = false;
};
