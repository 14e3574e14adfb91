/*
 * Checks the logger from the calls that format text to the places it ends up: captures, which hold
 * each text as it was logged, and the log file, which holds lines ended by a newline. The log file
 * and the stderr switch are global state, so tests that change them set them back before they end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "BaseFixture.h"
#include "engine/base/Log.h"

using namespace engine;

TEST(Log, SinksGetTheFormattedTextAndTheFileGetsWholeLines) {
    testsupport::TempDir dir;
    const std::string file = dir.folder() + "log.txt";
    ASSERT_TRUE(setLogFile(file));
    {
        LogCapture cap;
        log("downloadPath path is %s", "/tmp/x/download");
        log("two\nlines\n");
        androidLog("main", "hook %d", 3);
        EXPECT_EQ(cap.lines(), (std::vector<std::string>{"downloadPath path is /tmp/x/download", "two\nlines",
                                                         "main: hook 3"}));
        EXPECT_TRUE(cap.contains("hook 3"));
        // Counts captured texts that contain the word; only "two\nlines\n" does.
        EXPECT_EQ(cap.count("line"), 1u);
    }
    // An empty name closes the file, so the next log call must not show up in what is read below.
    setLogFile("");
    log("after the file was closed");
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    // The second text brought its own final newline, so none is added to it, while the other two
    // gain one.
    EXPECT_EQ(ss.str(), "downloadPath path is /tmp/x/download\ntwo\nlines\nmain: hook 3\n");
}

TEST(Log, UnopenableLogFileIsReported) {
    testsupport::TempDir dir;
    EXPECT_FALSE(setLogFile(dir.folder() + "no/such/dir/log.txt"));
    EXPECT_TRUE(setLogFile(""));
}

TEST(Log, LongLinesAreNotCut) {
    LogCapture cap;
    const std::string big(5000, 'x');
    log("[%s]", big.c_str());
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0], "[" + big + "]");
}

TEST(Log, CapturesStopWhenTheyEnd) {
    LogCapture outer;
    {
        LogCapture inner;
        log("both");
        EXPECT_EQ(inner.lines().size(), 1u);
    }
    log("outer only");
    EXPECT_EQ(outer.lines().size(), 2u);
}

TEST(Log, ManyThreadsLogWholeLines) {
    setLogToStderr(false);
    LogCapture cap;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) log("thread %d line %d", t, i);
        });
    }
    for (auto& th : threads) th.join();
    setLogToStderr(true);
    const auto lines = cap.lines();
    // Four threads with 200 texts each; the joins above make the number final.
    EXPECT_EQ(lines.size(), 800u);
    EXPECT_EQ(cap.count("thread 3 line 199"), 1u);
}
