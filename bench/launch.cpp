// `citadel --frames 1` on a fixed minimal game (bench/launch_game: one panel on the first scene)
// and on the demo (no server running: its version check is refused), start to exit, against
// starting and ending the bare script runtime, `luajit -e ''`; and a 260-frame scenario (the
// timers-and-actions game of the --fast tests, its touches included) with --fast against the same
// run on wall time. The record rows: a frame of the demo's city (logged in to the dev server, its
// touches played) with --record against the same frame without.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Runs argv to its end with its output discarded; its exit status, or -1.
int runQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void timeRuns(benchmark::State& state, const std::vector<std::string>& argv) {
    if (runQuietly(argv) != 0) {  // also the warm-up: folders made, files in the page cache
        state.SkipWithError(("cannot run " + argv[0]).c_str());
        return;
    }
    for (auto _ : state) {
        if (runQuietly(argv) != 0) {
            state.SkipWithError(("a run of " + argv[0] + " failed").c_str());
            break;
        }
    }
}

// The data and cache folders of the runs, made on first use and removed with everything in them at the end.
class Scratch {
public:
    ~Scratch() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    const std::string& path() {
        if (_path.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "citadel-launch-XXXXXX").string();
            if (::mkdtemp(tmpl.data())) _path = tmpl;
        }
        return _path;
    }

private:
    std::string _path;
};
Scratch s_scratch;

void BM_Citadel(benchmark::State& state) {
    const std::string& scratch = s_scratch.path();
    timeRuns(state, {CITADEL_BIN, "--assets", CITADEL_LAUNCH_GAME, "--data", scratch + "/data", "--cache",
                     scratch + "/cache", "--frames", "1"});
}
BENCHMARK(BM_Citadel)->Name("launch_frames_1/subject")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Demo(benchmark::State& state) {
    const std::string& scratch = s_scratch.path();
    timeRuns(state, {CITADEL_BIN, "--assets", CITADEL_DEMO_GAME, "--data", scratch + "/demo-data", "--cache",
                     scratch + "/demo-cache", "--frames", "1"});
}
BENCHMARK(BM_Demo)->Name("launch_demo_frames_1/subject")->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string> scenario(bool fast) {
    const std::string& scratch = s_scratch.path();
    const std::string game = std::string(CITADEL_SOURCE_DIR) + "/tests/fixtures/fast";
    std::vector<std::string> argv = {CITADEL_BIN,
                                     "--assets",
                                     game,
                                     "--data",
                                     scratch + "/data",
                                     "--cache",
                                     scratch + "/cache",
                                     "--events",
                                     game + "/events.txt",
                                     "--frames",
                                     "260"};
    if (fast) argv.push_back("--fast");
    return argv;
}

void BM_Fast(benchmark::State& state) {
    timeRuns(state, scenario(true));
}
BENCHMARK(BM_Fast)->Name("scenario_260_frames/subject")->Unit(benchmark::kMillisecond)->UseRealTime();

// Over 4 s a run: one a repetition.
void BM_WallTime(benchmark::State& state) {
    timeRuns(state, scenario(false));
}
BENCHMARK(BM_WallTime)
    ->Name("scenario_260_frames/reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A 5 s run of the minimal game on wall time with a snapshot every third frame from frame 10 (100 of
// them), against the same run drawing nothing: the snapshots must not stretch it.
std::vector<std::string> fiveSeconds(int snapshots) {
    const std::string& scratch = s_scratch.path();
    std::vector<std::string> argv = {CITADEL_BIN, "--assets", CITADEL_LAUNCH_GAME, "--data", scratch + "/data",
                                     "--cache", scratch + "/cache", "--seconds", "5"};
    for (int i = 0; i < snapshots; ++i) {
        argv.push_back("--snapshot");
        argv.push_back(std::to_string(10 + 3 * i) + ":" + scratch + "/snap" + std::to_string(i) + ".png");
    }
    return argv;
}

void BM_FiveSecondsSnapshots(benchmark::State& state) {
    timeRuns(state, fiveSeconds(100));
}
BENCHMARK(BM_FiveSecondsSnapshots)
    ->Name("run_5s_100_snapshots/subject")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_FiveSeconds(benchmark::State& state) {
    timeRuns(state, fiveSeconds(0));
}
BENCHMARK(BM_FiveSeconds)
    ->Name("run_5s_100_snapshots/reference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_LuaJit(benchmark::State& state) {
    timeRuns(state, {"luajit", "-e", ""});
}
BENCHMARK(BM_LuaJit)->Name("launch_frames_1/reference")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaJit)->Name("launch_demo_frames_1/reference")->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef CITADEL_DEVSERVER_BIN
// The dev server on free ports for the city rows, and a copy of the demo pointed at it (its version
// check refused at once).
class CityServer {
public:
    ~CityServer() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    // The demo copy's folder, or empty when the server did not start.
    const std::string& game() {
        if (!_game.empty() || _tried) return _game;
        _tried = true;
        const std::string dir = s_scratch.path();
        const std::string log = dir + "/devserver.log";
        std::vector<std::string> argv = {CITADEL_DEVSERVER_BIN, "--world-port", "0", "--game-port", "0"};
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return _game;
        std::smatch m;
        std::string text;
        const std::regex line(R"(world server on 127\.0\.0\.1:(\d+))");
        for (int i = 0; i < 200 && !std::regex_search(text, m, line); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(log);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        if (m.empty()) return _game;
        const std::string game = dir + "/city-game";
        std::filesystem::copy(CITADEL_DEMO_GAME, game, std::filesystem::copy_options::recursive);
        const std::string config = game + "/config/System.xml";
        std::ifstream in(config);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        xml = std::regex_replace(xml, std::regex(R"(name="world_server_port" value="\d*")"),
                                 "name=\"world_server_port\" value=\"" + m[1].str() + "\"");
        xml = std::regex_replace(xml, std::regex("127\\.0\\.0\\.1:18080"), "127.0.0.1:1");
        std::ofstream(config, std::ios::trunc) << xml;
        _game = game;
        return _game;
    }

private:
    pid_t _pid = -1;
    bool _tried = false;
    std::string _game;
};
CityServer s_city;

// The city from frame 600 on: a run of 600 frames and one of 600 + kCityFrames, the launch and the
// login the same in both, so their difference is kCityFrames of the city.
constexpr int kCityFrames = 36000;

std::vector<std::string> cityRun(int frames, bool record) {
    const std::string& scratch = s_scratch.path();
    std::vector<std::string> argv = {CITADEL_BIN, "--assets", s_city.game(), "--data", scratch + "/city-data",
                                     "--cache", scratch + "/city-cache", "--fast", "--frames",
                                     std::to_string(frames), "--events",
                                     std::string(CITADEL_SOURCE_DIR) + "/examples/demo/events/city.txt"};
    if (record) {
        argv.push_back("--record");
        argv.push_back(scratch + "/city.trace");
    }
    return argv;
}

void cityFrame(benchmark::State& state, bool record) {
    if (s_city.game().empty()) {
        state.SkipWithError("the dev server did not start");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto timed = [&](int frames) {
        const auto start = Clock::now();
        const int status = runQuietly(cityRun(frames, record));
        return status == 0 ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    };
    if (timed(600) < 0) {
        state.SkipWithError("a city run failed");
        return;
    }
    for (auto _ : state) {
        const double shorter = timed(600), longer = timed(600 + kCityFrames);
        if (shorter < 0 || longer < 0) {
            state.SkipWithError("a city run failed");
            break;
        }
        state.SetIterationTime(std::max(0.0, longer - shorter) / kCityFrames);
    }
    if (record) {
        // A minute of play is 3,600 frames at 1/60 s.
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(s_scratch.path() + "/city.trace", ec);
        state.counters["trace_bytes_per_minute"] = static_cast<double>(bytes) * 3600 / (600 + kCityFrames);
    }
}

void BM_CityRecorded(benchmark::State& state) {
    cityFrame(state, true);
}
BENCHMARK(BM_CityRecorded)->Name("record_city_frame/subject")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2);

void BM_CityPlain(benchmark::State& state) {
    cityFrame(state, false);
}
BENCHMARK(BM_CityPlain)->Name("record_city_frame/reference")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2);
#endif

}  // namespace
