// `citadel --frames 1` on a fixed minimal game (bench/launch_game: one panel on the first scene)
// and on the demo (no server running: its version check is refused), start to exit, against
// starting and ending the bare script runtime, `luajit -e ''`; and a 260-frame scenario (the
// timers-and-actions game of the --fast tests, its touches included) with --fast against the same
// run on wall time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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

}  // namespace
