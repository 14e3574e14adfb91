#pragma once

// Cold rows: each sample runs its work once in a fresh process (the program starts itself again with
// CITADEL_BENCH_COLD naming the work), so allocator pools, caches and page tables start empty. The
// child times only the work and writes the nanoseconds on its standard output. A program with cold
// rows ends with BENCHCOLD_MAIN() in place of Google Benchmark's main.
//
// Scratch folders made with scratchDir() are shared with the children and removed at exit.

#include <benchmark/benchmark.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace benchcold {

// Returns false when the work failed (the child then exits non-zero and the row fails).
using Work = std::function<bool()>;

struct Entry {
    Work work;
    std::function<void()> prepare;  // untimed, before the work
};

inline std::map<std::string, Entry>& works() {
    static std::map<std::string, Entry> all;
    return all;
}

inline bool isChild() {
    const char* name = std::getenv("CITADEL_BENCH_COLD");
    return name && *name;
}

inline void removeTree(const std::string& dir) {
    nftw(
        dir.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// A scratch folder for the program's files: made once by the parent (removed when it exits) and
// handed to the children through the environment under `variable`.
inline std::string scratchDir(const char* variable, const char* prefix) {
    if (isChild()) {
        const char* dir = std::getenv(variable);
        return dir ? std::string(dir) + "/" : "";
    }
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    static std::vector<std::string> made;
    if (made.empty()) std::atexit([] {
            for (const std::string& d : made) removeTree(d);
        });
    made.push_back(tmpl);
    ::setenv(variable, tmpl.c_str(), 1);
    return tmpl + "/";
}

// One sample: the work in a fresh process; the time it reported, or a negative value on failure.
inline double runChild(const std::string& name) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<std::string> env = {"CITADEL_BENCH_COLD=" + name};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "CITADEL_BENCH_COLD=", 19) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buf[64];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(out[0]);
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    char* end = nullptr;
    const double ns = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? -1 : ns;
}

inline void sample(benchmark::State& state, const std::string& name) {
    // The parent prepares too: it makes the files the children read.
    if (const Entry& entry = works()[name]; entry.prepare) entry.prepare();
    for (auto _ : state) {
        const double ns = runChild(name);
        if (ns < 0) {
            state.SkipWithError(("cold run of " + name + " failed").c_str());
            break;
        }
        state.SetIterationTime(ns * 1e-9);
    }
}

// Registers ROW/ROLE as a cold row: `work` runs once per fresh process (after `prepare`, untimed),
// a fixed number of samples.
inline void add(const std::string& row, const std::string& role, Work work, std::function<void()> prepare = {},
                int samples = 15) {
    const std::string name = row + "/" + role;
    works()[name] = {std::move(work), std::move(prepare)};
    if (isChild()) return;
    benchmark::RegisterBenchmark(name.c_str(), [name](benchmark::State& s) { sample(s, name); })
        ->UseManualTime()
        ->Iterations(samples)
        ->Unit(benchmark::kMicrosecond);
}

// In a child: runs the named work, prints its time and returns the exit status; -1 in the parent.
inline int runIfChild() {
    if (!isChild()) return -1;
    auto it = works().find(std::getenv("CITADEL_BENCH_COLD"));
    if (it == works().end()) return 2;
    if (it->second.prepare) it->second.prepare();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = it->second.work();
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    if (!ok) return 1;
    std::printf("%lld\n", static_cast<long long>(ns));
    return 0;
}

}  // namespace benchcold

#define BENCHCOLD_MAIN()                                                         \
    int main(int argc, char** argv) {                                            \
        if (const int status = benchcold::runIfChild(); status >= 0) return status; \
        benchmark::Initialize(&argc, argv);                                      \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;        \
        benchmark::RunSpecifiedBenchmarks();                                     \
        benchmark::Shutdown();                                                   \
        return 0;                                                                \
    }
