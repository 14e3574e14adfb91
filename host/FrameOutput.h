#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {
class Application;
}

class Window;
class SnapshotWriter;

// The frames' pixels: the renderer the director draws into when snapshots or the window want them,
// the snapshots to write and the window to show. Without either nothing is drawn.
class FrameOutput {
public:
    FrameOutput();
    ~FrameOutput();

    // Checks every snapshot file can be written and sizes the frame buffer; false with a one-line
    // reason before the engine starts.
    // `renderer` is "gl", "software" or empty (each output's default); asked for by name, gl makes its
    // context here, drawn with or not, and a context that cannot be made refuses the run.
    bool prepare(const std::vector<std::pair<int64_t, std::string>>& snapshots, bool window,
                 const std::string& renderer, int width, int height, std::string& error);
    // Opens the window (after the engine's view exists); false with a one-line reason.
    bool openWindow(engine::Application& app, std::string& error);
    bool active() const { return _active; }

    // The frame loop's hooks; false ends the run (the window closed, a snapshot failed). Snapshots are
    // written as PNG files by a worker thread from a copy of the frame, so writing one never holds up
    // the frames; one that fails ends the run at the next frame's hook.
    bool beforeFrame(int64_t frame);
    bool afterFrame(int64_t frame);
    // Waits for the snapshots being written, reports those left unwritten because the run ended
    // first and closes the window.
    void finish();
    // 2 once a snapshot could not be written, else 0.
    int exitStatus() const { return _failed ? 2 : 0; }

private:
    bool writeSnapshots(int64_t frame);

    std::vector<std::pair<int64_t, std::string>> _snapshots;  // by frame
    size_t _next = 0;
    int64_t _lastFrame = 0;
    bool _active = false;
    bool _wantWindow = false;
    bool _glAsked = false;   // --renderer gl
    bool _glWanted = false;  // asked, or the window's default
    bool _failed = false;
    std::unique_ptr<SnapshotWriter> _writer;
    std::unique_ptr<engine::Renderer> _renderer;  // made only when pixels are wanted
    std::unique_ptr<Window> _window;
};
