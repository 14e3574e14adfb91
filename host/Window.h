#pragma once

#include <memory>
#include <string>

namespace engine {
class Application;
class Renderer;
}  // namespace engine

// A desktop window (SDL2) of the frame size that shows each drawn frame, drawn with OpenGL ES 2 in the
// window's own context or shown from the software renderer's pixels. Mouse presses, moves and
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
    // Shows the renderer's frame: swaps a GL window's buffers, copies software pixels to the window.
    virtual void present(engine::Renderer& renderer) = 0;
    // Writes what the window shows as a PNG (a test aid: CITADEL_WINDOW_CAPTURE=FRAME:FILE.png); a GL
    // window's frame is read before present().
    virtual bool capture(engine::Renderer& renderer, const std::string& path, std::string& error) = 0;

    // Whether the window has its OpenGL ES 2 context, and making it current (false when it cannot be).
    virtual bool hasGL() const = 0;
    virtual bool makeGLCurrent() = 0;
    // Gives the context up: the window shows software frames from now on.
    virtual void dropGL() = 0;

    // Opens the SDL2 window, with an OpenGL ES 2 context when `gl` (a context that cannot be made leaves a
    // plain window, the reason in `glError`); null with a one-line reason (no display, no video driver).
    static std::unique_ptr<Window> open(engine::Application& app, int width, int height, bool gl,
                                        std::string& error, std::string& glError);
    // The same through the window module, loaded on first use.
    static std::unique_ptr<Window> openFromModule(engine::Application& app, int width, int height, bool gl,
                                                  std::string& error, std::string& glError);
};

// The module's entry point (the same as Window::open).
extern "C" Window* citadel_open_window(engine::Application* app, int width, int height, bool gl,
                                       std::string* error, std::string* glError);
