#include "FrameOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "TextNumbers.h"
#include "Window.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/render/software/SoftwareRenderer.h"

namespace {

// Opens the file for writing as the snapshot will, without leaving a new empty file behind.
bool checkWritable(const std::string& path, std::string& error) {
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write the snapshot " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return true;
}

// CITADEL_WINDOW_CAPTURE=FRAME:FILE.png writes what the window shows after that frame.
bool windowCapture(int64_t& frame, std::string& file) {
    const char* value = std::getenv("CITADEL_WINDOW_CAPTURE");
    if (!value) return false;
    const std::string v = value;
    const auto colon = v.find(':');
    if (colon == std::string::npos || !parseInt(v.substr(0, colon), frame)) return false;
    file = v.substr(colon + 1);
    return !file.empty();
}

}  // namespace

FrameOutput::FrameOutput() = default;

FrameOutput::~FrameOutput() {
    engine::Director::getInstance()->setRenderer(nullptr);
    _renderer.reset();
    engine::GLContext::destroy();
    _window.reset();
}

bool FrameOutput::prepare(const std::vector<std::pair<int64_t, std::string>>& snapshots, bool window,
                          const std::string& renderer, int width, int height, std::string& error) {
    _snapshots = snapshots;
    std::stable_sort(_snapshots.begin(), _snapshots.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    _wantWindow = window;
    _glAsked = renderer == "gl";
    // Golden images should not depend on the machine's GPU: snapshots draw in software unless asked.
    _glWanted = _glAsked || (renderer.empty() && window && _snapshots.empty());
    // The window's context is the window's own, made when it opens.
    if (_glAsked && !window) {
        std::string why;
        if (!engine::GLContext::createHeadless(why)) {
            error = "--renderer gl: no OpenGL ES 2 context: " + why;
            return false;
        }
        engine::log("citadel: OpenGL ES 2 on %s", engine::GLContext::get()->rendererName().c_str());
    }
    if (_snapshots.empty() && !window) return true;
    for (const auto& s : _snapshots)
        if (!checkWritable(s.second, error)) return false;
    if (_glAsked && !window)
        _renderer = std::make_unique<engine::GLRenderer>(engine::GLRenderer::Target::Offscreen);
    else
        _renderer = std::make_unique<engine::SoftwareRenderer>();
    if (!_renderer->setFrameSize(width, height, error)) return false;
    engine::Director::getInstance()->setRenderer(_renderer.get());
    _active = true;
    return true;
}

bool FrameOutput::openWindow(engine::Application& app, std::string& error) {
    if (!_wantWindow) return true;
    std::string glError;
    _window = Window::openFromModule(app, _renderer->width(), _renderer->height(), _glWanted, error, glError);
    if (!_window) return false;
    if (_glWanted && _window->hasGL()) {
        Window* window = _window.get();
        auto gl = std::make_unique<engine::GLRenderer>(engine::GLRenderer::Target::Window);
        if (engine::GLContext::adopt([window] { return window->makeGLCurrent(); }, glError) &&
            gl->setFrameSize(_renderer->width(), _renderer->height(), glError)) {
            engine::log("citadel: OpenGL ES 2 on %s", engine::GLContext::get()->rendererName().c_str());
            engine::Director::getInstance()->setRenderer(gl.get());
            _renderer = std::move(gl);
            return true;
        }
        engine::GLContext::destroy();
        _window->dropGL();
    }
    if (!_glWanted) return true;
    if (_glAsked) {
        error = "--renderer gl: the window has no OpenGL ES 2 context: " + glError;
        return false;
    }
    engine::log("citadel: the window draws in software: no OpenGL ES 2 context: %s", glError.c_str());
    return true;
}

bool FrameOutput::beforeFrame(int64_t frame) {
    _lastFrame = frame;
    if (!_active) return true;
    if (_window && !_window->pollInput()) {
        engine::log("citadel: frame %lld: the window was closed", static_cast<long long>(frame));
        return false;
    }
    if (_window || (_next < _snapshots.size() && _snapshots[_next].first == frame))
        engine::Director::getInstance()->requestDraw();
    return true;
}

bool FrameOutput::afterFrame(int64_t frame) {
    if (!_active) return true;
    // A GL window's frame is read before it is shown: after the swap its buffer holds nothing defined.
    const bool readFirst = _window && _window->hasGL();
    if (_window && !readFirst) _window->present(*_renderer);
    if (_window) {
        int64_t captureFrame = 0;
        std::string captureFile, error;
        if (windowCapture(captureFrame, captureFile) && captureFrame == frame &&
            !_window->capture(*_renderer, captureFile, error))
            engine::log("citadel: cannot capture the window to %s: %s", captureFile.c_str(), error.c_str());
    }
    if (!writeSnapshots(frame)) return false;
    if (readFirst) _window->present(*_renderer);
    return true;
}

bool FrameOutput::writeSnapshots(int64_t frame) {
    for (; _next < _snapshots.size() && _snapshots[_next].first <= frame; ++_next) {
        const std::string& file = _snapshots[_next].second;
        std::string error;
        if (!_renderer->writePng(file, error)) {
            engine::log("citadel: cannot write the snapshot %s: %s", file.c_str(), error.c_str());
            _failed = true;
            return false;
        }
        engine::log("citadel: frame %lld: snapshot %s", static_cast<long long>(frame), file.c_str());
    }
    return true;
}

void FrameOutput::finish() {
    for (; _next < _snapshots.size(); ++_next)
        engine::log("citadel: snapshot %s of frame %lld not written: the run ended at frame %lld",
                    _snapshots[_next].second.c_str(), static_cast<long long>(_snapshots[_next].first),
                    static_cast<long long>(_lastFrame));
    // The renderer's GL objects go while their context (the window's, perhaps) is still there.
    engine::Director::getInstance()->setRenderer(nullptr);
    _renderer.reset();
    engine::GLContext::destroy();
    _window.reset();
}
