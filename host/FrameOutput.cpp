#include "FrameOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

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
    // Must be asked before the open, which creates a missing file; only a file made by this check
    // is removed again. The open does not truncate, so an existing picture survives the check.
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
    // Splitting at the first colon lets the file name contain others. An unset or malformed value
    // simply means no capture.
    const auto colon = v.find(':');
    if (colon == std::string::npos || !parseInt(v.substr(0, colon), frame)) return false;
    file = v.substr(colon + 1);
    return !file.empty();
}

}  // namespace

// One thread writing frames queued as copies, in order. Buffers come back for the next frame's
// copy; past a bound on the frames waiting, queueing waits for the writer rather than holding an
// unbounded number of frames in memory. A snapshot is logged when its frame is queued, so the log is
// the same however long files take; a failed write is logged by the main thread (log sinks may
// belong to it) at the next hook or at the end.
class SnapshotWriter {
public:
    SnapshotWriter() : _thread([this] { run(); }) {}
    ~SnapshotWriter() { finish(); }

    // Queues the frame for `file`; false (nothing queued) when the frame cannot be read.
    bool queue(engine::Renderer& renderer, int64_t frame, const std::string& file) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _room.wait(lock, [this] { return _jobs.size() < kMaxWaiting; });
            if (!_spare.empty()) {
                job.pixels = std::move(_spare.back());
                _spare.pop_back();
            }
        }
        std::string error;
        const engine::Image* frameImage = renderer.frameInMemory();
        if (frameImage)
            job.pixels = *frameImage;
        else if (!renderer.readPixels(job.pixels, error)) {
            engine::log("citadel: cannot write the snapshot %s: %s", file.c_str(), error.c_str());
            _failed = true;
            return false;
        }
        job.frame = frame;
        job.file = file;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _work.notify_one();
        return true;
    }

    // Logs the snapshots that failed since the last call; true once one has.
    bool report() {
        if (!_failed.load(std::memory_order_relaxed)) return false;
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            lines.swap(_failures);
        }
        for (const std::string& line : lines) engine::log("%s", line.c_str());
        return _failed.load(std::memory_order_relaxed);
    }

    // Writes what is queued and ends the thread.
    void finish() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping) return;
            _stopping = true;
        }
        _work.notify_one();
        _thread.join();
    }

private:
    struct Job {
        int64_t frame = 0;
        std::string file;
        engine::Image pixels;
    };
    static constexpr size_t kMaxWaiting = 16;

    void run() {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _work.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty()) return;
            Job job = std::move(_jobs.front());
            _jobs.pop_front();
            lock.unlock();
            _room.notify_one();
            std::string error;
            const engine::Image& img = job.pixels;
            const bool written =
                engine::writePng(job.file, img.width, img.height, img.rgba.data(), size_t(img.width) * 4, error);
            lock.lock();
            if (!written) {
                _failures.push_back("citadel: cannot write the snapshot " + job.file + ": " + error);
                _failed = true;
            }
            _spare.push_back(std::move(job.pixels));
        }
    }

    std::mutex _mutex;
    std::condition_variable _work, _room;
    std::deque<Job> _jobs;
    std::vector<engine::Image> _spare;
    std::vector<std::string> _failures;  // lines for report()
    bool _stopping = false;
    std::atomic<bool> _failed{false};
    std::thread _thread;  // last: starts once the members it uses exist
};

FrameOutput::FrameOutput() = default;

FrameOutput::~FrameOutput() {
    _writer.reset();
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
    if (!_snapshots.empty()) _writer = std::make_unique<SnapshotWriter>();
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
    if (_writer && _writer->report()) {
        _failed = true;
        return false;
    }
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
        if (!_writer->queue(*_renderer, frame, file)) break;
        engine::log("citadel: frame %lld: snapshot %s", static_cast<long long>(frame), file.c_str());
    }
    if (_writer && _writer->report()) {
        _failed = true;
        return false;
    }
    return true;
}

void FrameOutput::finish() {
    if (_writer) {
        _writer->finish();
        if (_writer->report()) _failed = true;
    }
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
