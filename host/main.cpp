#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "EventScript.h"
#include "FrameClock.h"
#include "FrameLoop.h"
#include "FrameOutput.h"
#include "JavaStart.h"
#include "LiveReload.h"
#include "Options.h"
#include "StrictRun.h"
#include "TextNumbers.h"
#include "TraceRun.h"
#include "app/GameApplication.h"
#include "data/Calendar.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/mix/MixAudio.h"
#include "engine/base/Director.h"
#include "engine/base/GLView.h"
#include "engine/base/Log.h"
#include "engine/base/ProcessExit.h"
#include "engine/base/StandardOutput.h"
#include "engine/base/TraceDoor.h"
#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "java/JavaSide.h"
#include "net/TcpClientManager.h"
#include "net/TcpHelper.h"
#include "publisher/desktop/DesktopPlatform.h"
#include "update/UpdateWorkers.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitBadUsage = 2;

int fail(const std::string& reason) {
    const std::string line = "citadel: " + java::printableLine(reason) + "\n";
    engine::writeStandard(stderr, line.data(), line.size());
    return kExitBadUsage;
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The engine reads a relative search path as lying below the package root, so every folder is
// handed over absolute.
std::string absoluteFolder(const std::string& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    return withSlash((ec ? fs::path(path) : full).lexically_normal().string());
}

// $XDG_<KIND>_HOME/citadel/, else ~/<fallback>/citadel/.
std::string defaultFolder(const char* xdgVariable, const char* homeFallback) {
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg == '/') return withSlash(xdg) + "citadel/";
    const char* home = std::getenv("HOME");
    return withSlash(home && *home ? home : ".") + homeFallback + "/citadel/";
}

// Creates `path` with its parents when missing and checks that files can be made in it.
bool prepareWritableFolder(const std::string& path, const char* what, std::string& error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!fs::is_directory(path)) {
        // The system's own reason: a file in the way, no permission, a read-only file system.
        std::string reason = ec ? ec.message() : std::string(std::strerror(ENOTDIR));
        error = std::string("cannot create the ") + what + " folder " + path + ": " + reason;
        return false;
    }
    // As this process may write there: its own rights, and not on a read-only file system.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = std::string("the ") + what + " folder " + path + " is not writable: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool checkLogFile(const std::string& path, std::string& error) {
    std::ofstream out(path, std::ios::app);
    if (out) return true;
    error = "cannot append to the log file " + path;
    return false;
}

// A transfer in progress (the version check blocks the launch) ends too, so the run ends at once.
void onStopSignal(int) {
    FrameLoop::requestStop();
    UpdateWorkers::abortTransfers();
}

// Whoever reads the output has gone: the run ends as after a stop signal, with nobody left to crash for.
void onStandardStreamClosed() {
    FrameLoop::requestStop();
}

void logClosedStreams() {
    if (engine::standardStreamClosed(stdout))
        engine::log("citadel: standard output has no reader any more: the run ends");
    if (engine::standardStreamClosed(stderr))
        engine::log("citadel: standard error has no reader any more: the run ends");
}

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// What the engine has set up before it calls the application: file locations and the view.
void setUpEngine(const HostOptions& options) {
    auto* fileUtils = engine::FileUtils::getInstance();
    fileUtils->setDefaultResourceRootPath(options.assets);
    fileUtils->setWritablePath(options.data);
    fileUtils->setCachePath(options.cache);
    engine::GLView* view = engine::GLView::create("Citadel");
    view->setFrameSize(options.frameWidth, options.frameHeight);
    engine::Director::getInstance()->setOpenGLView(view);
    publisher::DesktopPlatform::getInstance()->setMode(options.publisher == "manual"
                                                           ? publisher::DesktopPlatform::Mode::Manual
                                                           : publisher::DesktopPlatform::Mode::Auto);
}

// The game runs on without its first script, as it would on the phone; the host says so plainly.
// Returns false when the script is missing or cannot be read.
bool checkFirstScript() {
    auto* fileUtils = engine::FileUtils::getInstance();
    const std::string name = GameApplication::kFirstScript;
    const std::string full = fileUtils->fullPathForFilename(name);
    if (!full.empty() && ::access(full.c_str(), R_OK) == 0) return true;
    if (!full.empty()) {
        engine::log("citadel: no first script: script/%s cannot be read (%s: %s)", name.c_str(), full.c_str(),
                    std::strerror(errno));
        return false;
    }
    std::string paths;
    for (const auto& path : fileUtils->getSearchPaths()) paths += (paths.empty() ? "" : ", ") + path;
    engine::log("citadel: no first script: script/%s is not in the search paths (%s)", name.c_str(),
                paths.c_str());
    return false;
}

// What every clean end of the process does, in this order: the host's own end (limits, quit, signals)
// and the game leaving itself (engine::exitProcess) alike. Output is flushed after the last step.
void addExitSteps(std::optional<StrictRun>& strict) {
    engine::addExitStep("stop the connections", [] { TcpHelper::disconnectFromAllServer(); });
    engine::addExitStep("stop downloads and updates", [] { stopUpdatesForExit(); });
    engine::addExitStep("flush the key-value store",
                        [] { engine::UserDefault::getInstance()->flushChanges(); });
    if (strict) engine::addExitStep("strict summary", [&strict] { engine::setExitStatus(strict->finish()); });
}

// Under --fast, frames keep real time while the outside is waited on, so logins and updates see the
// cadence they would on the phone.
bool waitsOnOutside() {
    using namespace std::chrono_literals;
    return TcpClientManager::anyConnecting() || TcpClientManager::anyPendingYoungerThan(2s) ||
           UpdateWorkers::anyTransferRunning();
}

Calendar::TimeValue gameTimeValue(double seconds) {
    const auto micros = static_cast<int64_t>(seconds * 1e6);
    return {micros / 1000000, micros % 1000000};
}

// Everything that can refuse the run happens here, before the engine starts.
bool prepareRun(HostOptions& options, std::vector<HostEvent>& events, std::string& error) {
    if (options.data.empty()) options.data = defaultFolder("XDG_DATA_HOME", ".local/share");
    if (options.cache.empty()) options.cache = defaultFolder("XDG_CACHE_HOME", ".cache");
    for (std::string* folder : {&options.assets, &options.data, &options.cache})
        *folder = absoluteFolder(*folder);

    std::error_code ec;
    if (!fs::is_directory(options.assets, ec)) {
        const std::string given = options.assets.substr(0, options.assets.size() - 1);
        error = fs::exists(given, ec) ? "the assets folder " + given + " is a file, not a folder"
                                      : "the assets folder " + options.assets + " does not exist";
        return false;
    }
    if (!prepareWritableFolder(options.data, "data", error) ||
        !prepareWritableFolder(options.cache, "cache", error))
        return false;
    if (!options.replay.empty() && !options.events.empty()) {
        error = "--events cannot be used with --replay: a replay's events are the recorded ones";
        return false;
    }
    if (!options.replay.empty() && !options.record.empty()) {
        error = "--record cannot be used with --replay";
        return false;
    }
    if (!options.events.empty() && !loadEventScript(options.events, events, error)) return false;
    if (!options.logFile.empty() && !checkLogFile(options.logFile, error)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    engine::setStandardClosedHandler(onStandardStreamClosed);
    HostOptions options;
    options.assets = CITADEL_DEMO_ASSETS;
    options.appVersion = CITADEL_VERSION;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) return fail(error);
    if (options.help) {
        const std::string usage = usageText();
        engine::writeStandard(stdout, usage.data(), usage.size());
        return 0;
    }
    std::vector<HostEvent> events;
    if (!prepareRun(options, events, error)) return fail(error);
    // A replay runs with the recording's screen, platform and version, its frames and its events.
    std::optional<TraceReplayer> replayer;
    if (!options.replay.empty()) {
        replayer.emplace(!options.fast);
        if (!replayer->load(options.replay, error)) return fail(error);
        const TraceFacts& facts = replayer->facts();
        if (!facts.publisher.empty()) options.publisher = facts.publisher;
        if (!facts.appVersion.empty()) options.appVersion = facts.appVersion;
        if (facts.frameWidth > 0 && facts.frameHeight > 0) {
            options.frameWidth = facts.frameWidth;
            options.frameHeight = facts.frameHeight;
        }
        options.frames = std::min(options.frames.value_or(replayer->lastFrame()), replayer->lastFrame());
        events = replayer->events();
    }
    if (!options.logFile.empty()) engine::setLogFile(options.logFile);

    // Pixels only when something wants them; a frame too large for memory is refused here.
    FrameOutput output;
    if (!output.prepare(options.snapshots, options.window, options.renderer, int(options.frameWidth),
                        int(options.frameHeight), error))
        return fail(error);

    // Sound only when it is wanted: the device for the window, the WAV for --audio-out.
    if (options.window || !options.audioOut.empty()) {
        auto audio = engine::MixAudio::create({options.window, options.audioOut}, error);
        if (!audio) return fail("--audio-out " + error);
        engine::SimpleAudioEngine::getInstance()->setBackend(std::move(audio));
    }

    std::optional<StrictRun> strict;
    if (options.strict) strict.emplace();
    installStopSignals();
    std::optional<TraceRecorder> recorder;
    // Before the strict summary, which counts a replay's difference.
    engine::addExitStep("end the trace", [&recorder, &replayer] {
        if (recorder) recorder->close();
        if (replayer) replayer->finish();
    });
    addExitSteps(strict);
    // Before the window's step: the sound device goes before SDL does.
    engine::addExitStep("write the sound", [] {
        if (!engine::SimpleAudioEngine::getInstance()->finish()) engine::setExitStatus(2);
    });
    engine::addExitStep("frame output", [&output] {
        output.finish();
        engine::setExitStatus(output.exitStatus());
    });
    // Last: the recorder or replayer is main's and goes with it; nothing after main may reach it.
    engine::addExitStep("forget the trace door", [] { engine::setTraceDoor(nullptr); });
    setUpEngine(options);
    if (!startJavaSide(options, error)) return fail(error);
    RealClock realClock([] { return engine::Director::getInstance()->getAnimationInterval(); });
    FixedClock fastClock(waitsOnOutside);
    FrameClock* clockChoice = options.fast ? static_cast<FrameClock*>(&fastClock) : &realClock;
    if (!options.record.empty()) {
        recorder.emplace(*clockChoice);
        const TraceFacts facts{options.publisher, options.frameWidth, options.frameHeight, options.appVersion};
        if (!recorder->open(options.record, facts, error)) return fail(error);
        engine::setTraceDoor(&*recorder);
        clockChoice = &*recorder;
    }
    if (replayer) {
        engine::setTraceDoor(&*replayer);
        clockChoice = &*replayer;
    }
    if (recorder || replayer) traceJavaSide();
    FrameClock& clock = *clockChoice;
    // The time since start-up is game timing too (a carousel's swipe, a script's countdown). A recorded
    // run reads it from its frames' dts, so that its replay reads the same.
    if (recorder)
        Calendar::setClock([&recorder] { return gameTimeValue(recorder->gameTime()); });
    else if (replayer)
        Calendar::setClock([&replayer] { return gameTimeValue(replayer->gameTime()); });
    else if (options.fast)
        Calendar::setClock([&clock] { return gameTimeValue(clock.elapsed()); });
    // Watched from before launch: a file saved while the game starts is taken in at frame 1.
    std::optional<LiveReload> watch;
    if (options.watch) {
        watch.emplace(options.assets, [&strict] {
            if (strict) strict->reloadFailed();
        });
        if (!watch->start(error)) return fail(error);
    }
    GameApplication app;
    if (!output.openWindow(app, error)) return fail(error);
    engine::androidLog("main", "appInit");
    app.setVersionName(options.appVersion);
    app.onLaunch();
    if (recorder) recorder->recordDeviceFacts();
    if (replayer) replayer->applyDeviceFacts();
    if (!checkFirstScript() && strict) strict->firstScriptMissing();
    FrameLoop::Hooks hooks;
    if (watch) hooks.start = [&watch](int64_t) { watch->atFrameStart(); };
    if (output.active()) {
        hooks.before = [&](int64_t frame) { return output.beforeFrame(frame); };
        hooks.after = [&](int64_t frame) { return output.afterFrame(frame); };
    }
    if (recorder) {
        hooks.delivered = [&recorder](const HostEvent& event) { recorder->delivered(event); };
        hooks.after = [&recorder, drawn = std::move(hooks.after)](int64_t frame) {
            const bool more = !drawn || drawn(frame);
            recorder->endFrame();
            return more;
        };
    }
    FrameLoop(app, clock, std::move(events), {options.frames, options.seconds}, hooks).run();
    logClosedStreams();
    return engine::runExitSteps();
}
