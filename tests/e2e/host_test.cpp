// Drives the real `citadel` binary: command line, events file, lifecycle delivery and exit paths.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

using namespace e2e;

// Each test gets its own folder tree with separate assets, data and cache folders, and runs the
// real program against it. The only asset written up front is config/System.xml. A test that needs
// a first script writes script/logo/logo_widget.lua itself before the run, and the others run
// without one.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With an empty path, `_assets` would be "/assets" and the write below would go to the
        // root of the file system. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_FALSE(_tmp.path().empty());
        writeFile(_assets + "/config/System.xml", R"(<System><entry name="showFps" value="true"/></System>)");
    }

    // The result is the value to pass after --events.
    std::string events(const std::string& text) { return writeEvents(_root, text); }

    // The folders are read at the time of the call, so a test may reassign `_data` or `_cache`
    // first and the next run uses the new values.
    std::vector<std::string> base() const {
        return {"--assets", _assets, "--data", _data, "--cache", _cache};
    }

    // The extra options go after the folder options. Assertions are left to the caller, which gets
    // the status and both output streams in the result.
    RunResult run(std::vector<std::string> extra) {
        auto args = base();
        args.insert(args.end(), extra.begin(), extra.end());
        return runCitadel(args, _root);
    }

    // Members are initialized in the order they are declared, so `_tmp` has to stay above `_root`,
    // and `_root` above the folders built from it.
    TempDir _tmp{"citadel-e2e"};
    std::string _root = _tmp.path().string();
    std::string _assets = _root + "/assets", _data = _root + "/data", _cache = _root + "/cache";
};

TEST_F(HostTest, FramesEndTheRunAndTheLaunchIsLogged) {
    // The parent folder "nested" does not exist yet, so the host has to create more than one
    // level. The trailing slash matters as well: the log is expected to show
    // ".../nested/data/download", with a single slash before "download".
    _data = _root + "/nested/data/";
    _cache = _root + "/nested/cache";
    RunResult r = run({"--frames", "3", "--frame-size", "1024x768", "--app-version", "9.9.9"});
    EXPECT_EQ(r.status, 0);
    // This one is fatal because `front()` on an empty vector is undefined.
    ASSERT_FALSE(r.errLines.empty());
    EXPECT_EQ(r.errLines.front(), "main: appInit");
    EXPECT_TRUE(r.loggedInOrder(
        {"main: appInit", "GameApplication::onLaunch", "downloadPath path is " + _data + "download"}));
    EXPECT_TRUE(fs::is_directory(_data));
    EXPECT_TRUE(fs::is_directory(_cache));
}

TEST_F(HostTest, LogFileGetsTheLogToo) {
    std::string logFile = _root + "/run.log";
    // The log file already has a line before the run. Finding it still first afterwards shows that
    // --log appends and does not truncate.
    writeFile(logFile, "earlier run\n");
    RunResult r = run({"--frames", "1", "--log", logFile});
    EXPECT_EQ(r.status, 0);
    auto lines = splitLines(readFile(logFile));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier run");
    EXPECT_EQ(lines[1], "main: appInit");
    EXPECT_EQ(lines[2], "GameApplication::onLaunch");
}

TEST_F(HostTest, HelpListsEveryOption) {
    // No folders are passed here, so --help has to work by itself. The names are searched in
    // standard output, and each missing one is reported separately.
    RunResult r = runCitadel({"--help"}, _root);
    EXPECT_EQ(r.status, 0);
    for (const char* option :
         {"--assets", "--data", "--cache", "--frame-size", "--app-version", "--frames", "--seconds",
          "--events", "--publisher", "--log", "--strict", "--snapshot", "--window", "--fast", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// Every refusal is status 2 with one line on stderr that says what is wrong, before anything runs.
TEST_F(HostTest, BadCommandLinesAndEventsFilesExitTwoWithOneLine) {
    // An empty regular file stands where a folder is expected. The cases use it both as the assets
    // folder itself and as the parent of a data folder.
    writeFile(_root + "/plain-file", "");
    // A row sets extra arguments, an events file or both. Line numbers in the reasons count
    // comments and blank lines: the row that opens with "# comment" and an empty line fails on its
    // fourth line. Byte positions start at 1, so in "ab\xC3" the bad byte is byte 3. A frame
    // number lower than the one before is refused, as with 4 after 5. The literal with "st\x01"
    // and "art" is split because a hex escape takes in every hex digit that follows, and the "a"
    // would become part of it.
    const struct {
        std::vector<std::string> args;
        const char* events;  // written to a file passed with --events when set
        const char* reason;  // a part of the one line
    } cases[] = {
        {{"--assets", _root + "/none"}, nullptr, "assets"},
        {{"--data", _root + "/plain-file/data"}, nullptr, "data"},
        {{"--bogus"}, nullptr, "--bogus"},
        {{"stray"}, nullptr, "stray"},
        {{"--frames"}, nullptr, "--frames"},
        {{"--frames", "0"}, nullptr, "--frames"},
        {{"--seconds", "soon"}, nullptr, "--seconds"},
        {{"--frame-size", "1280"}, nullptr, "--frame-size"},
        {{"--publisher", "sometimes"}, nullptr, "--publisher"},
        {{"--help=yes"}, nullptr, "--help"},
        {{"--events", _root + "/no-such-events"}, nullptr, "no-such-events"},
        {{}, "5 start\n0 background\n", "line 2"},
        {{}, "5 start\n3 jump\n", "line 2"},
        {{}, "5 start\n5 touch began 0:1\n", "line 2"},
        {{}, "5 start\n5 touch began\n", "line 2"},
        {{}, "5 start\n5 touch began 0:1,2 0:3,4\n", "line 2"},
        {{}, "5 start\n9 platform login-ok 1\n", "line 2"},
        {{}, "# comment\n\n5 start\n9 platform login-ok 1 open tok pay\n", "line 4"},
        {{}, "5 start\n9 platform login-ok one open tok\n", "line 2"},
        {{}, "5 start\n9 platform login-fail 1\n", "line 2"},
        {{}, "5 start\n9 platform refresh-ok open tok pay refresh pf\n", "line 2"},
        {{}, "5 start\n9 platform wakeup push extra\n", "line 2"},
        {{}, "5 start\n9 platform share maybe\n", "line 2"},
        {{}, "5 start\n9 platform dance\n", "line 2"},
        {{}, "5 start\n9 key home\n", "line 2"},
        {{}, "5 start\n9 quit now\n", "line 2"},
        {{}, "5 start\n9 key tab\n", "line 2"},
        {{}, "5 start\n9 key enter now\n", "line 2"},
        // A text line's text: present, its escapes known and whole, valid UTF-8 once they are read.
        {{}, "5 start\n9 text\n", "line 2: 'text' needs the text"},
        {{}, "5 start\n9 text \n", "line 2: 'text' needs the text"},
        {{}, "5 start\n9 text a\\qb\n", "line 2: 'text' has an unknown escape '\\q'"},
        {{}, "5 start\n9 text ab\\\n", "line 2: 'text' ends in a lone backslash"},
        {{}, "5 start\n9 text \\x4\n", "line 2: 'text' has \\x without two hex digits"},
        {{}, "5 start\n9 text \\x4g\n", "line 2: 'text' has \\x without two hex digits"},
        {{}, "5 start\n9 text ok\n9 text \\xff\n", "line 3: 'text' is not valid UTF-8 (at byte 1"},
        {{}, "5 start\n9 text ab\xC3\n", "line 2: 'text' is not valid UTF-8 (at byte 3"},
        {{}, "5 start\n9 text \xED\xA0\x80\n", "line 2: 'text' is not valid UTF-8"},
        {{}, "5 start\n9 text \\xc0\\xaf\n", "line 2: 'text' is not valid UTF-8"},
        {{}, "5 start\n9 text \x01\\\x01\n", "line 2: 'text' has an unknown escape '\\\\x01'"},
        {{}, "5 start\n4 stop\n", "line 2"},
        {{}, "x start\n", "line 1"},
        {{}, "7\n", "line 1"},
        // Say what is really wrong.
        {{"--assets", _root + "/plain-file"}, nullptr, "is a file, not a folder"},
        {{"--data", _root + "/plain-file/data"}, nullptr, "Not a directory"},
        {{"--events", _root}, nullptr, "is a folder"},
        {{"--events", _root + "/no-such-events"}, nullptr, "No such file or directory"},
        {{"--frames", "99999999999999999999"}, nullptr, "too large"},
        {{}, "99999999999999999999 quit\n", "frame 99999999999999999999 is too large"},
        {{},
         "5 st\x01"
         "art\n",
         "st\\x01art"},
        // What the argument held is echoed on the one line, its controls escaped as the java: lines do.
        {{"--frames", "1\n2"}, nullptr, "wants a whole number of frames, 1 or more (got '1\\n2')"},
        {{"--bo\tgus"}, nullptr, "unknown option '--bo\\tgus'"},
        {{"st\nray\x1b"}, nullptr, "unexpected argument 'st\\nray\\x1b'"},
        {{"--assets", _root + "/no\nne"}, nullptr, "/no\\nne"},
    };
    for (const auto& c : cases) {
        // The good folders come first and the row's own arguments follow. Rows that pass --assets
        // or --data again therefore rely on the later value being the one that counts.
        auto args = base();
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string trace;
        for (const auto& a : c.args) trace += a + " ";
        // A null pointer means no events file, which is different from a file with nothing in it.
        if (c.events) {
            args.push_back("--events");
            args.push_back(events(c.events));
            trace += std::string("events: ") + c.events;
        }
        // Names the failing row, as all rows share the same assertions.
        SCOPED_TRACE(trace);
        RunResult r = runCitadel(args, _root);
        EXPECT_EQ(r.status, 2);
        // Exactly one line is required, and `errLines[0]` is read below. A failure here leaves the
        // whole test, so the rows after it are not tried.
        ASSERT_EQ(r.errLines.size(), 1u);
        EXPECT_NE(r.errLines[0].find(c.reason), std::string::npos) << r.errLines[0];
        // The cast is needed where plain char is signed: bytes of 0x80 and above, as in UTF-8
        // text, would be negative and count as control bytes.
        for (char ch : r.errLines[0])
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20) << "control bytes are shown, not written";
    }
}

TEST_F(HostTest, ReadOnlyDataFolderExitsTwo) {
    // Permission bits do not stop root from writing, so the refusal could not be provoked.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    // The folder has to exist before its mode can change. Mode 0500 lets the owner list and enter
    // it but not create anything inside.
    fs::create_directories(_data);
    ::chmod(_data.c_str(), 0500);
    RunResult r = run({"--frames", "1"});
    ::chmod(_data.c_str(), 0700);
    // The results are checked after the write permission is back, so no outcome of the run leaves
    // the folder read-only.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.errLines.size(), 1u);
}

// Lifecycle lines reach the application's handlers in order, also while the engine's loop is
// stopped; a re-created renderer has the shader cache read its programs again.
TEST_F(HostTest, LifecycleEventsRunTheirHandlers) {
    // Stop and start share frame 5, so both must be delivered within one frame and in file order.
    // The last line is set for frame 9 of an 8-frame run and must not be delivered.
    RunResult r = run({"--frames", "8", "--events",
                       events("2 background\n"
                              "4 foreground\n"
                              "5 stop\n"
                              "5 start\n"
                              "6 renderer-recreated\n"
                              "6 platform wakeup push\n"
                              "9 background\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.loggedInOrder({"GameApplication::onEnterBackground", "GameApplication::onEnterForeground",
                                 "GameApplication::onActivityStop", "GameApplication::onActivityStart"}));
    EXPECT_EQ(r.countContaining("GameApplication::onEnterBackground"), 1u) << "frame 9 is past --frames";
    // One renderer-recreated line gives exactly one reload, so the ordinary start must not log
    // any.
    EXPECT_EQ(r.countContaining("ShaderManager::reloadPrograms"), 1u);
    EXPECT_EQ(r.countContaining("skipped"), 0u);
}

// Every kind of line is accepted; touches and keys go to the dispatcher even with no listener.
TEST_F(HostTest, QuitEndsTheRunWithZero) {
    // The quit line is meant to end this run, with --seconds as an upper limit. Several lines
    // share a frame to show that a frame can take more than one event.
    RunResult r = run({"--seconds", "30", "--publisher", "manual", "--events",
                       events("1 key back\n"
                              "2 touch began 0:10,10 1:20,20\n"
                              "3 touch moved 0:12,12 1:22,22\n"
                              "4 touch ended 0:12,12 1:22,22\n"
                              "5 touch cancelled 3:1.5,2.5\n"
                              "5 text -\n"
                              "5 key backspace\n"
                              "5 key enter\n"
                              "6 platform login-ok 1 open -\n"
                              "7 platform login-ok 2 open tok pay refresh pf pfkey\n"
                              "8 platform login-fail 1 1002\n"
                              "9 platform refresh-ok open tok pay refresh pf pfkey\n"
                              "10 platform wakeup\n"
                              "10 platform wakeup push\n"
                              "11 platform share ok\n"
                              "11 renderer-recreated\n"
                              "12 quit\n"
                              "12 stop\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.countContaining("skipped"), 0u);
    // The three are the text line and the backspace and enter keys of frame 5. The back key of
    // frame 1 is not among them.
    EXPECT_EQ(r.countContaining("dropped: no text field has the keyboard"), 3u);
    EXPECT_EQ(r.countContaining("ShaderManager::reloadPrograms"), 1u);
    // The number is the last field of the login-fail line, passed through unchanged.
    EXPECT_TRUE(r.logged("LoginManager::onLoginPlatformFail=====================1002"));
    // Frames 6 and 7 each have a login-ok line. The refresh-ok line of frame 9 must not add a
    // third reconnect.
    EXPECT_EQ(r.countContaining("reconnect 1 with status 1"), 2u) << "each platform login-ok";
    // The stop line is in the same frame as quit but after it, so quit also drops what is left of
    // its own frame.
    EXPECT_FALSE(r.logged("GameApplication::onActivityStop"));
}

TEST_F(HostTest, StopSignalsEndTheRunCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        auto args = base();
        args.insert(args.end(), {"--seconds", "30"});
        // ChildProcess takes the full argument vector, so the program goes in front here.
        // `runCitadel` is given the options alone.
        args.insert(args.begin(), CITADEL_BIN);
        ChildProcess citadel(args, _root + "/stdout", _root + "/stderr");
        // The signal is sent once the launch is logged, so it reaches a running game and not a
        // process that is still starting.
        ASSERT_TRUE(citadel.waitForLog("GameApplication::onLaunch"));
        citadel.signal(sig);
        RunResult r = citadel.wait();
        EXPECT_EQ(r.status, 0);
    }
}

// `citadel | head -1`: the reader of the output goes away early (of standard output, or of standard
// error, the log). The run ends at once, cleanly: status 0 and no crash report. A SIGPIPE from
// elsewhere (here sent from outside) is still a crash, reported, that ends the run by the signal.
TEST_F(HostTest, AReaderOfTheOutputThatGoesAwayEndsTheRunCleanly) {
    // The callback runs again every frame, so output is still being produced after the pipe is
    // closed. A pipe without a reader makes itself felt on a later write.
    writeFile(_assets + "/script/logo/logo_widget.lua", R"(
engine.Scheduler:getInstance():scheduleScriptFunc(function()
    print("tick")
    SceneManager:getInstance():dispatchEvent(31999)
end, 0, false)
)");
    // `firstLine` and `logged` are both set or both null. Null marks the row where nothing is
    // piped and SIGPIPE comes from the test itself.
    const struct {
        Piped piped;
        const char* firstLine;
        const char* logged;  // in the log file
    } cases[] = {
        {Piped::Stdout, "tick", "citadel: standard output has no reader any more: the run ends"},
        {Piped::Stderr, "main: appInit", "citadel: standard error has no reader any more: the run ends"},
        {Piped::None, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged ? c.logged : "SIGPIPE from outside");
        // Crash reports and the log outlive a run, and --log appends. Without this cleanup a row
        // could pass or fail on what the row before it left behind.
        fs::remove_all(_data);
        const std::string logFile = _root + "/run.log";
        fs::remove(logFile);
        auto args = base();
        // The log file is a second copy of the log, still readable when standard error is the
        // stream that loses its reader.
        args.insert(args.end(), {"--seconds", "30", "--log", logFile});
        args.insert(args.begin(), CITADEL_BIN);
        ChildProcess citadel(args, _root + "/stdout", _root + "/stderr", c.piped);
        if (c.firstLine) {
            // Reading one line first proves that the program had started writing before its reader
            // went away.
            EXPECT_EQ(citadel.readPipedLine(), c.firstLine);
            citadel.closePipe();
        } else {
            // Waiting for a tick makes sure the game loop is running when the signal arrives.
            ASSERT_TRUE(citadel.waitForOutput("tick"));
            citadel.signal(SIGPIPE);
        }
        // The wait is shorter than the 30 seconds of the run, so a game that simply carried on
        // would not have ended by itself in time.
        const RunResult r = citadel.wait(20s);
        const std::string log = readFile(logFile);
        // The existence check has to come first, because `is_empty` throws for a path that does
        // not exist.
        const bool reported = fs::exists(_data + "/crash") && !fs::is_empty(_data + "/crash");
        if (c.logged) {
            EXPECT_EQ(r.status, 0) << log;
            EXPECT_EQ(r.signal, 0) << log;
            EXPECT_FALSE(reported) << log;
            // The added line break requires the message to end its line, with nothing after it.
            EXPECT_NE(log.find(std::string(c.logged) + "\n"), std::string::npos) << log;
        } else {
            EXPECT_EQ(r.signal, SIGPIPE) << log;
            EXPECT_TRUE(reported) << log;
        }
    }
}

// Popping the last scene ends the game, and the log says so.
TEST_F(HostTest, PoppingTheLastSceneEndsTheRunWithALogLine) {
    // The script pops its only scene in the third frame, far below the limit of 100, so reaching
    // the limit cannot be mistaken for the pop.
    writeFile(_assets + "/script/logo/logo_widget.lua", R"(
local scenes = SceneManager:getInstance()
scenes:setFirstScene("login")
local frames = 0
engine.Scheduler:getInstance():scheduleScriptFunc(function()
    frames = frames + 1
    print("frame " .. frames)
    if frames == 3 then scenes:popScene() end
end, 0, false)
)");
    const RunResult r = run({"--frames", "100"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.logged("Director: popScene of the last scene ends the run")) << r.err;
    EXPECT_TRUE(r.printed("frame 3")) << r.out;
    // Checking frame 10 and not frame 4 leaves open how many frames may still finish after the
    // pop.
    EXPECT_FALSE(r.printed("frame 10")) << r.out;
}

// The game runs on without its first script; the host says so in one plain line.
TEST_F(HostTest, AMissingFirstScriptIsNamedWithTheSearchPaths) {
    RunResult r = run({"--frames", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.countContaining(
                  "citadel: no first script: script/logo/logo_widget.lua is not in the search paths ("),
              1u);
    EXPECT_EQ(r.countContaining(_assets + "/script/"), 1u) << "the package's script folder is listed";

    // The second run uses the same folders and adds just the script, so the script alone accounts
    // for the message going away.
    writeFile(_assets + "/script/logo/logo_widget.lua", "print('first')");
    r = run({"--frames", "2"});
    EXPECT_TRUE(r.printed("first"));
    EXPECT_EQ(r.countContaining("no first script"), 0u);
}

// --strict turns script errors, failed panel loads and a missing first script into status 1.
TEST_F(HostTest, StrictCountsScriptErrorsAndFailedPanelLoads) {
    // The scheduled callback fails once per frame, and with --frames 3 that makes 3 script errors.
    // The same 'boom' script gives status 1 with --strict and 0 without it.
    const struct {
        const char* script;  // nullptr: no first script
        bool strict;
        int status;
        const char* summary;
    } cases[] = {
        {"print('fine')", true, 0, "citadel: strict: 0 script errors, 0 failed panel loads, 0 silent failures"},
        {"error('boom')", true, 1, "citadel: strict: 1 script errors, 0 failed panel loads, 0 silent failures"},
        {"error('boom')", false, 0, nullptr},
        {"engine.Scheduler:getInstance():scheduleScriptFunc(function() error('tick') end, 0, false)", true, 1,
         "citadel: strict: 3 script errors, 0 failed panel loads, 0 silent failures"},
        // The script engine's own "can not find script file" error counts as well.
        {nullptr, true, 1, "citadel: strict: 1 script errors, 0 failed panel loads, 0 silent failures"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "(none)");
        // Removes the script of the previous row. Otherwise the row with a null script would still
        // find one.
        fs::remove_all(_assets + "/script");
        if (c.script) writeFile(_assets + "/script/logo/logo_widget.lua", c.script);
        std::vector<std::string> args = {"--frames", "3"};
        if (c.strict) args.push_back("--strict");
        RunResult r = run(args);
        EXPECT_EQ(r.status, c.status);
        // Without --strict there must be no summary line at all, not even one with zero counts.
        if (c.summary)
            EXPECT_TRUE(r.logged(c.summary)) << r.err;
        else
            EXPECT_EQ(r.countContaining("citadel: strict:"), 0u);
    }
}

// The back key's answer OK leaves the game: the key-value store and the output are written, the status
// is 0, and nothing of the game runs afterwards: not the handler registered after the login scene's,
// not the rest of the script that answered, not the next event line of that frame, not the frames after.
TEST_F(HostTest, LeavingTheGameEndsTheProcessAtOnce) {
    // The script answers the prompt from inside the prompt's own handler, so the exit event is
    // dispatched while that handler is still on the stack. Each piece of code that must not run
    // again prints its own "exit:" line. The late handler is registered in frame 1, well before
    // the back key of frame 5.
    const std::string script = R"(
local function say(...) print("exit: " .. table.concat({...}, " ")) end
local m = SceneManager:getInstance()
m:setFirstScene("login")
local asked = 0
m:registerEvent(EVENT_SHOW_PRIORITY_MESSAGEBOX_WIDGET, function(bag)
    asked = asked + 1
    say("asked", asked)
    engine.UserDefault:getInstance():setStringForKey("left", "at the prompt")
    local ok = ExtraParams:create()
    ok:setIntValue("button", MESSAGE_BOX_BUTTON_OK)
    m:dispatchEvent(EVENT_EXIT_GAME, ok)
    say("the answering script went on")
end)
local frames = 0
engine.Scheduler:getInstance():scheduleScriptFunc(function()
    frames = frames + 1
    if frames == 1 then
        m:registerEvent(EVENT_EXIT_GAME, function(bag)
            say("late handler")
            m:showScene("city")
        end)
    end
    if frames == 20 then say("still running") end
end, 0, false)
)";
    writeFile(_assets + "/script/logo/logo_widget.lua", script);
    // The background line shares frame 5 with the first back key and comes after it. The second
    // back key, in frame 6, would raise `asked` to 2 if the game were still running.
    const std::string keys = events("5 key back\n5 background\n6 key back\n");
    RunResult r = run({"--frames", "40", "--events", keys});
    EXPECT_EQ(r.status, 0) << r.err;
    // Comparing the whole output catches every leftover at once: the late handler, the rest of the
    // answering script, a second prompt or frame 20 would each add a line.
    EXPECT_EQ(r.outLines, std::vector<std::string>{"exit: asked 1"}) << r.err;
    // The late handler would call showScene, so this looks for its effect in the log as well as in
    // the output.
    EXPECT_FALSE(r.loggedStartingWith("showScene")) << r.err;
    EXPECT_FALSE(r.logged("GameApplication::onEnterBackground")) << r.err;
    // The script sets this value just before it leaves and never asks for a save, so finding it in
    // the file shows that the exit path wrote the store.
    EXPECT_NE(readFile(_data + "/keyvalue.xml").find(R"(key="left" value="at the prompt")"),
              std::string::npos);

    // Under --strict the game's own exit still gives the verdict (the prompt's text is the game's).
    writeFile(_assets + "/data/String.xml", R"(<strings><string key="exit_game_message" value="Leave?"/></strings>)");
    // The error is added at the very end, after the handlers and the callback are registered, so
    // the prompt and the exit still work and exactly one error is counted.
    writeFile(_assets + "/script/logo/logo_widget.lua",
              script + "error('the first script fails at its end')\n");
    r = run({"--frames", "40", "--strict", "--events", keys});
    // The game's own exit gave status 0 above. Here the counted error has to turn it into 1
    // although the process ends in the middle of a frame.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.logged("citadel: strict: 1 script errors, 0 failed panel loads, 0 silent failures")) << r.err;
    EXPECT_EQ(r.outLines, std::vector<std::string>{"exit: asked 1"}) << r.err;
}

}  // namespace
