/*
 * Opens an SDL window for the game, shows its frames and turns mouse, keyboard and focus events
 * into engine calls. Opening tries an OpenGL ES window when asked to and otherwise, or if that
 * fails, makes a plain window whose surface takes software frames; whether a GL context exists
 * then decides how frames are shown and captured. Each poll drains SDL's queue, and an event that
 * reaches the game is first written as a line to the trace door, if there is one. During a replay
 * only closing the window gets through. The window object owns the SDL window, the context and the
 * video subsystem, and its destructor releases whichever of them were obtained.
 */
#include "Window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/Director.h"
#include "engine/base/TraceDoor.h"
#include "engine/base/EventDispatcher.h"
#include "engine/base/GLView.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/ui/TextField.h"

// LeakSanitizer's switch, present only in sanitizer builds.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

// SDL's video drivers load libraries that keep what they allocate for the whole process and are
// unloaded again before the leak check, so nothing of theirs could be attributed: the window's calls
// into SDL are left out of it.
struct DriverAllocations {
    // The weak symbols are null in builds without the sanitizer, so each is tested before the
    // call. Disabling and enabling must pair up on the same thread, which a guard object on the
    // stack ensures on every return path.
    DriverAllocations() {
        if (__lsan_disable) __lsan_disable();
    }
    ~DriverAllocations() {
        if (__lsan_enable) __lsan_enable();
    }
};

// The values also index kPhaseNames, so the two must keep the same order.
constexpr int kBegan = 0, kMoved = 1, kEnded = 2, kCancelled = 3;

engine::EventTouch::EventCode touchCode(int phase) {
    switch (phase) {
        case kBegan:
            return engine::EventTouch::EventCode::BEGAN;
        case kMoved:
            return engine::EventTouch::EventCode::MOVED;
        case kEnded:
            return engine::EventTouch::EventCode::ENDED;
        default:
            return engine::EventTouch::EventCode::CANCELLED;
    }
}

// What the window delivered, for a recording: an events-file line without its frame.
void recordInput(const std::string& line) {
    if (engine::TraceDoor* door = engine::traceDoor()) door->input(line);
}

const char* const kPhaseNames[] = {"began", "moved", "ended", "cancelled"};

// Nine significant digits are enough to read back exactly the same float: 0.1f is written as
// 0.100000001. Fewer could make a line's touch differ from the one dispatched.
std::string coordinate(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

// A text line's escapes: what would end or change the line as bytes, everything else as typed.
std::string escapedText(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Through a signed char, bytes of 0x80 and above would be negative and count as control
        // characters. Unsigned, UTF-8 text passes unchanged, while a tab becomes the four
        // characters \x09.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\\') {
            // The backslash is doubled so that typed text such as \x09 stays distinct from an
            // escaped tab.
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// _gl is only ever set together with _window, and a null _gl means software frames. Copying is
// deleted because the destructor frees the SDL handles. The Application is held by reference and
// must outlive the window.
class SdlWindow : public Window {
public:
    explicit SdlWindow(engine::Application& app) : _app(app) {}
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool open(int width, int height, bool gl, std::string& error, std::string& glError);
    bool pollInput() override;
    void present(engine::Renderer& renderer) override;
    bool capture(engine::Renderer& renderer, const std::string& path, std::string& error) override;
    bool hasGL() const override { return _gl != nullptr; }
    bool makeGLCurrent() override;
    void dropGL() override;

private:
    void handle(const SDL_Event& event);
    void touch(int phase, int x, int y);
    void followKeyboard();

    engine::Application& _app;
    bool openGL(int width, int height, std::string& glError);
    void closeGL();

    SDL_Window* _window = nullptr;
    SDL_GLContext _gl = nullptr;
    int _width = 0, _height = 0;
    bool _sdlStarted = false;
    // True from a left press until its release or a loss of focus, so each began is followed by
    // just one ended or cancelled.
    bool _pressed = false;
    // Keeps background and foreground calls alternating when SDL repeats a focus event.
    bool _background = false;
    bool _closed = false;
    bool _textInput = false;
};

// The context goes before its window, and both before the video subsystem. After a failed open
// some of these were never obtained, hence the tests.
SdlWindow::~SdlWindow() {
    DriverAllocations untracked;
    if (_gl) SDL_GL_DeleteContext(_gl);
    if (_window) SDL_DestroyWindow(_window);
    if (_sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// False means no usable window, with the reason in error. A failed GL attempt alone is no failure:
// glError gets the reason, a plain window is opened and the result is still true, so callers learn
// which kind they have from hasGL.
bool SdlWindow::open(int width, int height, bool gl, std::string& error, std::string& glError) {
    DriverAllocations untracked;
    // SDL falls back to an invisible offscreen window when there is no display; only a driver asked for
    // by name (SDL_VIDEODRIVER=offscreen, as the tests do) may stand in for one.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not naming a driver.
    const bool named = driver && *driver;
    const char* const withoutDisplay = " (without one, as for tests: SDL_VIDEODRIVER=offscreen)";
    auto set = [](const char* v) { return v && *v; };
    if (!named && !set(std::getenv("DISPLAY")) && !set(std::getenv("WAYLAND_DISPLAY"))) {
        error = std::string("--window needs a display: neither DISPLAY nor WAYLAND_DISPLAY is set") +
                withoutDisplay;
        return false;
    }
    // Software frames are already pixels: the window's own surface shows them, with no GPU renderer behind
    // it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    _width = width;
    _height = height;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("--window needs a display: ") + SDL_GetError() + (named ? "" : withoutDisplay);
        return false;
    }
    _sdlStarted = true;
    const std::string current = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // The display variables may be set while no display answers, and SDL then may have picked a
    // driver that shows nothing. This can only be seen after the subsystem has started.
    if (!named && (current == "offscreen" || current == "dummy")) {
        error = std::string("--window needs a display: no display could be opened") + withoutDisplay;
        return false;
    }
    // A failed openGL leaves _window null, so the plain window created here replaces nothing.
    if (!gl || !openGL(width, height, glError)) {
        _window = SDL_CreateWindow("Citadel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_SHOWN);
        // The surface is requested at once so that a window that cannot show software frames fails
        // here, with a message, and not at the first present.
        if (!_window || !SDL_GetWindowSurface(_window)) {
            error = std::string("--window cannot open a window: ") + SDL_GetError();
            return false;
        }
    }
    // SDL starts with text input on; it is on only while a text field has the keyboard.
    SDL_StopTextInput();
    return true;
}

// Calls SDL only when the state changes. _textInput starts false, which matches the
// SDL_StopTextInput at the end of open.
void SdlWindow::followKeyboard() {
    const bool wanted = engine::TextField::getAttachedWithIME() != nullptr;
    if (wanted == _textInput) return;
    _textInput = wanted;
    if (wanted)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// A window with an OpenGL ES 2.0 context, current; false (and no window) with SDL's reason.
bool SdlWindow::openGL(int width, int height, std::string& glError) {
    // Loaded once more than the window needs, so that it stays for the process: closing the window
    // would unload the GL driver, whose allocations from the frames' drawing would then look leaked.
    static const bool loaded = SDL_GL_LoadLibrary(nullptr) == 0;
    if (!loaded) {
        glError = SDL_GetError();
        return false;
    }
    // Attributes apply to windows and contexts created afterwards, so they are reset and set
    // before SDL_CreateWindow.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // turned clipping panels
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    _window = SDL_CreateWindow("Citadel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    if (_window) _gl = SDL_GL_CreateContext(_window);
    if (_gl && SDL_GL_MakeCurrent(_window, _gl) == 0) {
        SDL_GL_SetSwapInterval(0);  // the host paces the frames
        return true;
    }
    // The reason is read before closeGL, whose SDL calls could replace it.
    glError = SDL_GetError();
    closeGL();
    return false;
}

// Skips the switch when this context is already current on the calling thread. False without a
// context or when SDL refuses.
bool SdlWindow::makeGLCurrent() {
    if (!_gl) return false;
    return SDL_GL_GetCurrentContext() == _gl || SDL_GL_MakeCurrent(_window, _gl) == 0;
}

// Nulling both handles lets open or dropGL create a plain window next and keeps the destructor
// from freeing them twice.
void SdlWindow::closeGL() {
    if (_gl) SDL_GL_DeleteContext(_gl);
    _gl = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
}

// Does nothing for a software window. Afterwards _gl is null, so present and capture use the
// surface of the new window, which has the size given to open.
void SdlWindow::dropGL() {
    DriverAllocations untracked;
    if (!_gl) return;
    // A window made for GL shows no surface: a plain one takes its place.
    closeGL();
    _window = SDL_CreateWindow("Citadel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, _width, _height,
                               SDL_WINDOW_SHOWN);
}

bool SdlWindow::pollInput() {
    DriverAllocations untracked;
    SDL_Event event;
    // Checked before the first event because the game may have attached or detached a field since
    // the last poll, and again after each event because handling it can do the same: Enter
    // detaches the field.
    followKeyboard();
    while (SDL_PollEvent(&event)) {
        handle(event);
        followKeyboard();
    }
    return !_closed;
}

void SdlWindow::touch(int phase, int x, int y) {
    auto* director = engine::Director::getInstance();
    const engine::GLView* view = director->getOpenGLView();
    // Without a view or a positive scale there is nothing to divide by. The touch is dropped
    // before it is recorded, so the trace holds only touches that were dispatched.
    if (!view || view->getScaleX() <= 0 || view->getScaleY() <= 0) return;
    // Window pixels (y down) to world coordinates through the view's viewport.
    const engine::Rect vp = view->getViewPortRect();
    // With a viewport origin of (0, 60), a scale of 0.5 and a frame height of 720, the window
    // pixel (50, 100) gives x = 50 / 0.5 = 100 and y = (720 - 100 - 60) / 0.5 = 1120.
    const float wx = (float(x) - vp.origin.x) / view->getScaleX();
    const float wy = (view->getFrameSize().height - float(y) - vp.origin.y) / view->getScaleY();
    // The mouse is a single finger, so the id is 0 both in the line and in the dispatched touch.
    // phase must be one of the four constants, as it indexes the names unchecked.
    recordInput(std::string("touch ") + kPhaseNames[phase] + " 0:" + coordinate(wx) + "," + coordinate(wy));
    director->getEventDispatcher()->dispatchTouches(touchCode(phase), {{0, wx, wy}});
}

void SdlWindow::handle(const SDL_Event& event) {
    // A replay's input is the recorded one: the window only closes.
    const engine::TraceDoor* door = engine::traceDoor();
    const bool closing = event.type == SDL_QUIT ||
                         (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
    // Focus changes are dropped here too, so during a replay this window does not send the
    // application to the background.
    if (door && door->replaying() && !closing) return;
    switch (event.type) {
        case SDL_QUIT:
            _closed = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && !_pressed) {
                _pressed = true;
                touch(kBegan, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            // Movement without a held button is no touch and is ignored.
            if (_pressed) touch(kMoved, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && _pressed) {
                _pressed = false;
                touch(kEnded, event.button.x, event.button.y);
            }
            break;
        case SDL_KEYDOWN:
            // Tested before the text field, so Escape goes to the dispatcher even while a field
            // has the keyboard. Press and release are dispatched together, since key-up events are
            // not handled; a held key counts once.
            if (event.key.keysym.sym == SDLK_ESCAPE && !event.key.repeat) {
                recordInput("key back");
                auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
                dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACK, true);
                dispatcher->dispatchKey(engine::EventKeyboard::KeyCode::KEY_BACK, false);
            } else if (auto* field = engine::TextField::getAttachedWithIME()) {
                const SDL_Keycode key = event.key.keysym.sym;
                // Repeats are let through here, so holding Backspace goes on deleting, while a
                // held Enter acts once.
                if (key == SDLK_BACKSPACE) {
                    recordInput("key backspace");
                    field->deleteBackward();
                } else if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && !event.key.repeat) {
                    recordInput("key enter");
                    field->detachWithIME();
                }
            }
            break;
        case SDL_TEXTINPUT:
            if (auto* field = engine::TextField::getAttachedWithIME()) {
                if (event.text.text[0]) recordInput("text " + escapedText(event.text.text));
                field->insertText(event.text.text);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !_background) {
                // The release may never reach a window without focus, so the touch is cancelled
                // first, while the game is still in the foreground. With _pressed cleared, a late
                // button-up is ignored.
                if (_pressed) {
                    _pressed = false;
                    int x = 0, y = 0;
                    // A focus event carries no position, so the current one is asked for.
                    SDL_GetMouseState(&x, &y);
                    touch(kCancelled, x, y);
                }
                _background = true;
                recordInput("background");
                _app.onEnterBackground();
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && _background) {
                _background = false;
                recordInput("foreground");
                _app.onEnterForeground();
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                _closed = true;
            }
            break;
        default:
            break;
    }
}

void SdlWindow::present(engine::Renderer& renderer) {
    DriverAllocations untracked;
    if (_gl) {
        SDL_GL_SwapWindow(_window);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(_window);
    const engine::Image* frame = renderer.frameInMemory();
    // The frame is copied without scaling, so its size must equal the surface's; otherwise the
    // window keeps its last picture.
    if (!surface || !frame || frame->width != surface->w || frame->height != surface->h) return;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // Frame rows are packed at four bytes a pixel, while surface rows may be padded, so each side
    // has its own row length.
    SDL_ConvertPixels(frame->width, frame->height, SDL_PIXELFORMAT_RGBA32, frame->rgba.data(),
                      frame->width * 4, surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(_window);
}

// With GL the renderer writes the picture. Otherwise the window's surface is read back, so the
// file holds what present last copied there and not the renderer's current frame.
bool SdlWindow::capture(engine::Renderer& renderer, const std::string& path, std::string& error) {
    if (_gl) return renderer.writePng(path, error);
    SDL_Surface* surface = SDL_GetWindowSurface(_window);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    std::vector<uint8_t> rgba(size_t(surface->w) * size_t(surface->h) * 4);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // The result is kept and tested only after unlocking, so a failure does not leave the surface
    // locked.
    const int rc = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                                     surface->pitch, SDL_PIXELFORMAT_RGBA32, rgba.data(), surface->w * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (rc != 0) {
        error = SDL_GetError();
        return false;
    }
    return engine::writePng(path, surface->w, surface->h, rgba.data(), size_t(surface->w) * 4, error);
}

}  // namespace

// On failure the unique_ptr destroys the half-opened window, which releases what open had
// obtained. glError may be filled although a window is returned.
std::unique_ptr<Window> Window::open(engine::Application& app, int width, int height, bool gl,
                                     std::string& error, std::string& glError) {
    auto window = std::make_unique<SdlWindow>(app);
    if (!window->open(width, height, gl, error, glError)) return nullptr;
    return window;
}

// The same with a plain C symbol name. The caller owns the returned pointer and must delete it;
// null means failure. app, error and glError are dereferenced and must not be null.
extern "C" Window* citadel_open_window(engine::Application* app, int width, int height, bool gl,
                                       std::string* error, std::string* glError) {
    return Window::open(*app, width, height, gl, *error, *glError).release();
}
