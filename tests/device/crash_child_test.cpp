#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "../support/Files.h"
#include "../support/JvmTest.h"
#include "../support/TempDir.h"
#include "device/NativeCrashHandler.h"
#include "engine/io/FileUtils.h"
#include "java/desktop/DesktopJavaSide.h"

extern char** environ;

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::TempDir;

namespace {

int* volatile g_nowhere = nullptr;

// A real fault, not the sanitizer's report of one.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void crashWithNullWrite() {
    *g_nowhere = 42;
}

void (*volatile g_noFunction)() = nullptr;
int volatile g_afterCall = 0;

// A call through a null function pointer: the fault is at pc 0, with the caller's return address on
// the stack. The write after the call keeps it from becoming a jump.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void crashWithNullCall() {
    g_noFunction();
    g_afterCall = 1;
}

[[gnu::noinline]] void crashWithAbort() {
    std::abort();
}

void crash(const std::string& how) {
    if (how == "pipe") {
        // A signal the process survives first, then a real fault.
        ::raise(SIGPIPE);
        std::fprintf(stderr, "went on after SIGPIPE\n");
        crashWithNullWrite();
    }
    if (how == "null") crashWithNullWrite();
    if (how == "abort") crashWithAbort();
    if (how == "call") crashWithNullCall();
    if (how == "thread" || how == "threadcall") {
        // A thread of its own, unknown to any JVM, without the alternate stack.
        std::thread([how] {
            std::fprintf(stderr, "crashing thread %d\n", static_cast<int>(gettid()));
            if (how == "thread") crashWithNullWrite();
            crashWithNullCall();
            g_afterCall = 2;  // the thread's own frame stays below the crash
        }).join();
    }
}

struct ChildRun {
    pid_t pid = -1;
    int status = 0;
    std::string out, err;
    fs::path data;
};

// Runs this executable's CrashChild.Run in a child process in `mode` ("jvm-null", "desktop-abort", …).
ChildRun runChild(const std::string& mode, const fs::path& folder) {
    ChildRun run;
    run.data = folder / "data";
    fs::create_directories(run.data);
    const fs::path outFile = folder / "out.txt", errFile = folder / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CrashChild.Run";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<std::string> envText = {"CITADEL_CRASH_MODE=" + mode,
                                        "CITADEL_CRASH_DATA=" + run.data.string() + "/"};
    for (char** e = environ; *e; ++e) envText.push_back(*e);
    std::vector<char*> envp;
    for (auto& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);
    if (posix_spawn(&run.pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) run.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (run.pid > 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(run.pid, &run.status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(run.pid, SIGKILL);
                waitpid(run.pid, &run.status, 0);
                ADD_FAILURE() << mode << ": the child did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    run.out = readFile(outFile);
    run.err = readFile(errFile);
    return run;
}

}  // namespace

// The child's side: does nothing unless a parent test started it with a mode.
TEST(CrashChild, Run) {
    const char* mode = std::getenv("CITADEL_CRASH_MODE");
    if (!mode) GTEST_SKIP() << "runs only as a child of the crash tests";
    std::string m = mode;
    auto dash = m.find('-');
    std::string side = m.substr(0, dash), how = m.substr(dash + 1);
    if (side == "jvm") {
        if (JvmTest::side() == nullptr) FAIL() << "no JVM";
        JNIEnv* env = JvmTest::env();
        jclass c = JvmTest::side()->findClass(env, "citadel/test/Crashes");
        jmethodID reg = env->GetStaticMethodID(c, "register", "()Z");
        ASSERT_TRUE(env->CallStaticBooleanMethod(c, reg));
    } else {
        if (how == "pipe") ::signal(SIGPIPE, SIG_IGN);  // ignored before the handlers come
        engine::FileUtils::getInstance()->setWritablePath(std::getenv("CITADEL_CRASH_DATA"));
        nativeCrashHandler_onLoad(nullptr);
        NativeCrashHandler::registerHandlerObject(
            java::DesktopJavaSide::getInstance()->makeObject(NativeCrashHandler::kHandlerClass));
    }
    crash(how);
    FAIL() << "still running after the crash";
}

struct CrashCase {
    const char* mode;
    const char* reason;
    const char* crashingFunction;
    bool crashSiteFirst;  // the crashing function is frame 0 (a null write) rather than below abort's frames
    int endSignal;
};

class CrashReportTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportTest, TheRegisteredObjectGetsTheReportAndTheProcessEndsByTheSignal) {
    const CrashCase& c = GetParam();
    TempDir folder;
    ChildRun run = runChild(c.mode, folder.path());
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status << "\n" << run.out << run.err;
    EXPECT_EQ(WTERMSIG(run.status), c.endSignal);

    const bool jvm = std::string(c.mode).rfind("jvm", 0) == 0;
    const std::string prefix = jvm ? "java> " : "java: ";
    const std::string text = jvm ? run.out : run.err;
    // One report, from the crashing thread (the child's main thread: its id is the pid).
    std::regex head(prefix + "(com/kestrova/vurn/Vellumir/)?NativeCrashHandler\\.makeCrashReport\\(\"" +
                    c.reason + "\", \\[([0-9]+) frames\\], " + std::to_string(run.pid) + "\\)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, head)) << text;
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), head), std::sregex_iterator()), 1);
    int frames = std::stoi(m[2]);
    EXPECT_GT(frames, 2);

    std::regex frame(prefix + "  at <JNI>\\.([^\n]*)\\(([^\n:]*):([0-9]+)\\)");
    std::vector<std::string> methods;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), frame); it != std::sregex_iterator();
         ++it) {
        methods.push_back((*it)[1]);
        EXPECT_NE((*it)[2], "") << (*it)[0];
    }
    ASSERT_EQ(static_cast<int>(methods.size()), frames);
    if (c.crashSiteFirst) {
        EXPECT_NE(methods[0].find(c.crashingFunction), std::string::npos) << methods[0];
    } else {
        bool found = false;
        for (const auto& name : methods) found = found || name.find(c.crashingFunction) != std::string::npos;
        EXPECT_TRUE(found) << text;
    }
    // The frames below the crash site lead back to the test.
    bool reachesTest = false;
    for (const auto& name : methods)
        reachesTest = reachesTest || name.find("CrashChild_Run") != std::string::npos;
    EXPECT_TRUE(reachesTest) << text;

    if (!jvm) {
        std::vector<fs::path> reports;
        for (const auto& entry : fs::directory_iterator(run.data / "crash")) reports.push_back(entry.path());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(std::regex_match(reports[0].filename().string(),
                                     std::regex("[0-9]+-" + std::to_string(run.pid) + "\\.txt")));
        std::string kept = readFile(reports[0]);
        EXPECT_TRUE(std::regex_search(kept, head)) << kept;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportTest,
    ::testing::Values(CrashCase{"desktop-null", "Segmentation fault", "crashWithNullWrite", true, SIGSEGV},
                      CrashCase{"desktop-abort", "Aborted", "crashWithAbort", false, SIGABRT},
                      CrashCase{"jvm-null", "Segmentation fault", "crashWithNullWrite", true, SIGSEGV},
                      CrashCase{"jvm-abort", "Aborted", "crashWithAbort", false, SIGABRT}),
    [](const auto& info) {
        std::string name = info.param.mode;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A SIGPIPE that was ignored before is reported and the process goes on, still reporting; under a JVM
// the JVM's own SIGPIPE is no crash at all. Either way the later fault is reported and ends the process.
TEST(CrashReportAfterASurvivedSignal, TheLaterFaultIsStillReported) {
    for (const char* mode : {"desktop-pipe", "jvm-pipe"}) {
        SCOPED_TRACE(mode);
        TempDir folder;
        ChildRun run = runChild(mode, folder.path());
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.out << run.err;
        const bool jvm = std::string(mode) == "jvm-pipe";
        const std::string& text = jvm ? run.out : run.err;
        EXPECT_NE(run.err.find("went on after SIGPIPE"), std::string::npos) << run.err;
        EXPECT_EQ(text.find("Broken pipe") != std::string::npos, !jvm) << text;
        EXPECT_NE(text.find("makeCrashReport(\"Segmentation fault\""), std::string::npos) << text;
        EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    }
}

// A crash on another thread than the one that installed the handlers (and, under a JVM, one the VM
// does not know) is reported with that thread's id.
TEST(CrashReportOnAnotherThread, NamesTheCrashingThread) {
    for (const char* mode : {"desktop-thread", "jvm-thread"}) {
        SCOPED_TRACE(mode);
        TempDir folder;
        ChildRun run = runChild(mode, folder.path());
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.out << run.err;
        std::smatch tid;
        ASSERT_TRUE(std::regex_search(run.err, tid, std::regex("crashing thread ([0-9]+)"))) << run.err;
        EXPECT_NE(std::stoi(tid[1]), run.pid);
        EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
        const bool jvm = std::string(mode) == "jvm-thread";
        const std::string& text = jvm ? run.out : run.err;
        std::regex head("makeCrashReport\\(\"Segmentation fault\", \\[[0-9]+ frames\\], " +
                        std::string(tid[1]) + "\\)\n[^\n]*  at <JNI>\\.[^\n]*crashWithNullWrite");
        EXPECT_TRUE(std::regex_search(text, head)) << text;
    }
}

// A call through a null function pointer faults at pc 0, where nothing can be unwound: that frame is
// reported as unknown, and the frames of its callers follow, on the main thread and on others.
TEST(CrashReportOfANullCall, NamesTheCallersBelowAnUnknownFrame) {
    struct Case {
        const char* mode;
        const char* caller;  // a frame below the crashing function's
    };
    for (const Case& c : {Case{"desktop-call", "CrashChild_Run"}, Case{"jvm-call", "CrashChild_Run"},
                          Case{"desktop-threadcall", "crash(std::"}, Case{"jvm-threadcall", "crash(std::"}}) {
        SCOPED_TRACE(c.mode);
        TempDir folder;
        ChildRun run = runChild(c.mode, folder.path());
        ASSERT_TRUE(WIFSIGNALED(run.status)) << run.out << run.err;
        EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
        const bool jvm = std::string(c.mode).rfind("jvm", 0) == 0;
        const std::string& text = jvm ? run.out : run.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            text, m, std::regex("makeCrashReport\\(\"Segmentation fault\", \\[([0-9]+) frames\\]")))
            << text;
        std::vector<std::string> frames;
        std::regex frame(std::string(jvm ? "java> " : "java: ") + "  at <JNI>\\.([^\n]*)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), frame); it != std::sregex_iterator();
             ++it)
            frames.push_back((*it)[1]);
        ASSERT_EQ(frames.size(), static_cast<size_t>(std::stoi(m[1]))) << text;
        ASSERT_GT(frames.size(), 2u) << text;
        EXPECT_EQ(frames[0], "?(-:0)");
        EXPECT_NE(frames[1].find("crashWithNullCall"), std::string::npos) << text;
        bool reachesCaller = false;
        for (size_t i = 2; i < frames.size(); ++i)
            reachesCaller = reachesCaller || frames[i].find(c.caller) != std::string::npos;
        EXPECT_TRUE(reachesCaller) << text;
    }
}
