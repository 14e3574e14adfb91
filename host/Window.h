#pragma once

#include <memory>
#include <string>

namespace engine {
class Application;
class Renderer;
}  // namespace engine

// A desktop window (SDL2) of the frame size that shows each drawn frame. Mouse presses, moves and
// releases become touches with id 0 in world coordinates, Escape the back key, losing and regaining
// the focus background and foreground; closing it ends the run. While a text field has the keyboard,
// typed text goes into it (SDL's text input), Backspace deletes and Enter detaches it.
//
// The SDL2 side lives in a module of its own, libcitadel_window.so beside the executable, which the
// host loads only for --window: a run without a window never loads SDL2 and its libraries.
class Window {
public:
    virtual ~Window() = default;

    // Delivers the input that arrived since the last call; false once the window was closed.
    virtual bool pollInput() = 0;
    // Shows the renderer's frame.
    virtual void present(const engine::Renderer& renderer) = 0;
    // Writes what the window shows as a PNG (a test aid: CITADEL_WINDOW_CAPTURE=FRAME:FILE.png).
    virtual bool capture(const std::string& path, std::string& error) = 0;

    // Opens the SDL2 window; null with a one-line reason (no display, no video driver).
    static std::unique_ptr<Window> open(engine::Application& app, int width, int height, std::string& error);
    // The same through the window module, loaded on first use.
    static std::unique_ptr<Window> openFromModule(engine::Application& app, int width, int height,
                                                  std::string& error);
};

// The module's entry point (the same as Window::open).
extern "C" Window* citadel_open_window(engine::Application* app, int width, int height, std::string* error);
