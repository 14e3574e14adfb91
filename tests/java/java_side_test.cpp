/*
 * Checks the layer through which the game calls Java, from the text form of a call up to a real
 * JVM. The desktop backend is tested by capturing its log, since there a call turns into a line of
 * text, and a crash report also into a file. The JNI backend is tested against a Recorder class in
 * the JVM, which notes what it was called with until take() collects it. The remaining tests cover
 * the device facts and the choice of JDK; they work in temporary folders, and those that change
 * process-wide state such as the writable path or environment variables put it back at the end.
 */
#include "java/JavaSide.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "../support/Files.h"
#include "../support/JvmText.h"
#include "../support/TempDir.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "java/desktop/DesktopJavaSide.h"
#include "java/desktop/DeviceFacts.h"
#include "java/jni/JniJavaSide.h"
#include "java/jni/JniStrings.h"
#include "java/jni/Jvm.h"

namespace fs = std::filesystem;
using java::Args;
using java::StackFrame;
using java::StackFrames;

using testsupport::readFile;
using testsupport::TempDir;

// Class, method and arguments go straight into describeCall, so no backend, log or JVM takes part.
// The same text form turns up in the desktop log lines checked further down.
TEST(JavaCallText, FormatsEveryKindOfArgument) {
    struct Case {
        Args args;
        const char* text;
    };
    // The string with the bell is built with an explicit length of 10 because a plain C string
    // would end before its NUL. In the row of bad bytes, \xc0\xaf is an overlong "/", \xed\xa0\x80
    // encodes a surrogate and \xe5\x9f is a three-byte character cut after two, so each byte is
    // escaped by itself. Stack frames show only their number, here "[2 frames]".
    const Case cases[] = {
        {{}, "C.m()"},
        {{int32_t{-7}, int32_t{2147483647}}, "C.m(-7, 2147483647)"},
        {{1.5f, 1.f}, "C.m(1.5, 1)"},
        {{true, false}, "C.m(true, false)"},
        {{std::string("say \"hi\" \\ bye")}, "C.m(\"say \\\"hi\\\" \\\\ bye\")"},
        {{std::string()}, "C.m(\"\")"},
        // One line a call: controls and bytes that are not UTF-8 are escaped, whole characters kept.
        {{std::string("Line one\nLine two\r\tend")}, "C.m(\"Line one\\nLine two\\r\\tend\")"},
        {{std::string("bell\a nul\0", 10), std::string("del\x7f esc\x1b")},
         "C.m(\"bell\\x07 nul\\x00\", \"del\\x7f esc\\x1b\")"},
        {{std::string("caf\xc3\xa9 \xe5\x9f\x8e \xf0\x9f\x8f\xb0 \xe2\x80\xa8")},
         "C.m(\"caf\xc3\xa9 \xe5\x9f\x8e \xf0\x9f\x8f\xb0 \xe2\x80\xa8\")"},
        {{std::string("bad \xff \xc3 cut \xc0\xaf overlong \xed\xa0\x80 surrogate \xe5\x9f")},
         "C.m(\"bad \\xff \\xc3 cut \\xc0\\xaf overlong \\xed\\xa0\\x80 surrogate \\xe5\\x9f\")"},
        {{nullptr, StackFrames{{{"<JNI>", "f", "a.so", 1}, {"<JNI>", "g", "b.so", 2}}}, int32_t{9}},
         "C.m(null, [2 frames], 9)"},
    };
    // A const char* is enough for the expected text because a NUL in an argument comes out as the
    // four characters \x00, never as a real one.
    for (const auto& c : cases) EXPECT_EQ(java::describeCall("C", "m", c.args), c.text);
}

TEST(DesktopJavaSide, LogsStaticAndInstanceCallsAndAnswersOnlyGetInstance) {
    // The capture has to exist before the first call, as the test compares the complete list of
    // lines.
    engine::LogCapture log;
    auto* side = java::DesktopJavaSide::getInstance();
    EXPECT_EQ(java::JavaSide::get(), side);
    side->callStaticVoidMethod("com/a/Alarm", "show", "(ILjava/lang/String;)V",
                               {int32_t{3}, std::string("t")});
    // The answer is null, yet the call is still logged: its line stands second in the expected
    // list.
    java::ObjectRef none = side->callStaticObjectMethod("com/a/Other", "make", "()Ljava/lang/Object;", {});
    EXPECT_EQ(none, nullptr);
    java::ObjectRef activity = side->callStaticObjectMethod("com/a/Act", "getInstance", "()Lcom/a/Act;", {});
    ASSERT_NE(activity, nullptr);
    side->callVoidMethod(activity, "com/a/Act", "showWebView", "(Ljava/lang/String;I)V",
                         {std::string("u"), int32_t{1}});
    // A call on a null object leaves no trace. The expected list ends with showWebView, so a
    // hideWebView line would make the comparison fail.
    side->callVoidMethod(nullptr, "com/a/Act", "hideWebView", "()V", {});
    std::vector<std::string> expected = {
        "java: com/a/Alarm.show(3, \"t\")",
        "java: com/a/Other.make()",
        "java: com/a/Act.getInstance()",
        "java: com/a/Act.showWebView(\"u\", 1)",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST(DesktopJavaSide, ACallWithALineBreakInATextIsStillOneLine) {
    engine::LogCapture log;
    java::DesktopJavaSide::getInstance()->callStaticVoidMethod(
        "com/a/Alarm", "show", "(ILjava/lang/String;Ljava/lang/String;II)V",
        {int32_t{1}, std::string("Harvest"), std::string("Your farms are full.\nCollect them!\xff"),
         int32_t{12}, int32_t{0}});
    // The line break becomes a backslash and an n, and the lone byte 0xff becomes \xff, so the log
    // holds one entry and not two.
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"java: com/a/Alarm.show(1, \"Harvest\", \"Your farms are "
                                        "full.\\nCollect them!\\xff\", 12, 0)"}));
}

TEST(DesktopJavaSide, CrashReportListsFramesAndIsKeptInTheCrashFolder) {
    TempDir folder;
    auto* files = engine::FileUtils::getInstance();
    // The writable path belongs to the FileUtils singleton that the whole executable shares. It is
    // saved here and restored after the call, or later tests would go on writing into this test's
    // folder.
    const std::string before = files->getWritablePath();
    files->setWritablePath(folder.path().string() + "/");
    engine::LogCapture log;
    auto* side = java::DesktopJavaSide::getInstance();
    // makeObject gives a handle without a logged getInstance call, so the captured log starts with
    // makeCrashReport itself.
    java::ObjectRef handler = side->makeObject("com/kestrova/vurn/Vellumir/NativeCrashHandler");
    // The call line gives only the number of frames; the frames follow as lines of their own, in
    // the form class.method(file:line). The frame {"<JNI>", "main", "/bin/app", 17} becomes "at
    // <JNI>.main(/bin/app:17)".
    side->callVoidMethod(
        handler, "com/kestrova/vurn/Vellumir/NativeCrashHandler", "makeCrashReport",
        "(Ljava/lang/String;[Ljava/lang/StackTraceElement;I)V",
        {std::string("Segmentation fault"),
         StackFrames{{{"<JNI>", "crash()", "/bin/app", 4660}, {"<JNI>", "main", "/bin/app", 17}}},
         int32_t{4321}});
    files->setWritablePath(before);
    std::vector<std::string> expected = {
        "java: com/kestrova/vurn/Vellumir/NativeCrashHandler.makeCrashReport(\"Segmentation fault\", [2 "
        "frames], 4321)",
        "java:   at <JNI>.crash()(/bin/app:4660)",
        "java:   at <JNI>.main(/bin/app:17)",
    };
    EXPECT_EQ(log.lines(), expected);
    std::vector<fs::path> reports;
    // This directory_iterator throws if the folder does not exist, so the test also fails when no
    // "crash" folder was made under the writable path.
    for (const auto& entry : fs::directory_iterator(folder.path() / "crash")) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    // The name is a run of digits, a hyphen and the call's last argument, here 4321.
    EXPECT_TRUE(std::regex_match(reports[0].filename().string(), std::regex("[0-9]+-4321\\.txt")));
    // The file repeats the log lines exactly, each ended by a line feed, including the "java: "
    // prefix.
    EXPECT_EQ(readFile(reports[0]), expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\n");
}

TEST(DeviceFacts, DeviceIdIsMadeOnceAndKept) {
    TempDir folder;
    std::string first = java::loadOrMakeDeviceId(folder.path().string());
    // regex_match must cover the whole string, so the id is exactly 32 lowercase hex digits,
    // without the line feed that the file has after it.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}")));
    EXPECT_EQ(java::loadOrMakeDeviceId(folder.path().string()), first);
    EXPECT_EQ(readFile(folder.path() / "device-id"), first + "\n");

    TempDir other;
    // A second folder gives a different id on the same machine, so the id belongs to the folder
    // and is not worked out from the hardware.
    EXPECT_NE(java::loadOrMakeDeviceId(other.path().string()), first);
    // A damaged file is replaced by a new id.
    std::ofstream(other.path() / "device-id") << "not an id\n";
    // The temporary ofstream above is closed at the end of its statement, so the damaged text is
    // on disk before the id is loaded again.
    std::string remade = java::loadOrMakeDeviceId(other.path().string());
    EXPECT_TRUE(std::regex_match(remade, std::regex("[0-9a-f]{32}")));
}

TEST(DeviceFacts, ComeFromThisMachine) {
    TempDir folder;
    java::DeviceFacts facts = java::gatherDeviceFacts(folder.path().string(), 1280, 720, "3.1.4");
    EXPECT_EQ(facts.gameVersion, "3.1.4");
    // rfind with position 0 tests whether the text starts with "Linux ". That prefix is 6
    // characters long, so the size check below asks for something after it.
    EXPECT_EQ(facts.osVersion.rfind("Linux ", 0), 0u);
    EXPECT_GT(facts.osVersion.size(), 6u);
    EXPECT_EQ(facts.deviceName, "desktop");
    EXPECT_EQ(facts.telecomOper, "");
    EXPECT_EQ(facts.networkVersion, "");
    EXPECT_EQ(facts.screenWidth, 1280);
    EXPECT_EQ(facts.screenHeight, 720);
    EXPECT_EQ(facts.density, 1.f);
    EXPECT_EQ(facts.channel, "desktop");
    EXPECT_GT(facts.memoryInfo, 0);
    EXPECT_EQ(facts.openGlVersion, "");
    EXPECT_EQ(facts.openGlRender, "");
    // The file holds the 32 digits and a line feed; substr drops the line feed before the
    // comparison.
    EXPECT_EQ(facts.deviceId, readFile(folder.path() / "device-id").substr(0, 32));
}

// The processor and memory as the kernel reports them in /proc.
TEST(DeviceFacts, CpuAndMemoryAreTheKernelsFigures) {
    TempDir folder;
    java::DeviceFacts facts = java::gatherDeviceFacts(folder.path().string(), 1280, 720, "3.1.4");
    // Returns the text after the first colon of the first line that starts with the key, trimmed
    // of spaces and tabs, or an empty string if there is none. "MemTotal:   16384256 kB" gives
    // "16384256 kB".
    auto procValue = [](const char* file, const std::string& key) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key, 0) == 0 && line.find(':') != std::string::npos) {
                std::string value = line.substr(line.find(':') + 1);
                value.erase(0, value.find_first_not_of(" \t"));
                // For a blank value find_last_not_of returns npos, and npos + 1 wraps to 0, so the
                // erase simply leaves the string empty.
                value.erase(value.find_last_not_of(" \t") + 1);
                return value;
            }
        return std::string();
    };
    const std::string model = procValue("/proc/cpuinfo", "model name");
    // Some processors have no "model name" line in /proc/cpuinfo; there is then nothing to compare
    // with.
    if (!model.empty()) {
        EXPECT_EQ(facts.cpuInfo, model);
    }
    // atoll stops at the space before "kB", and the integer division by 1024 turns kilobytes into
    // whole megabytes: 16384256 becomes 16000.
    EXPECT_EQ(facts.memoryInfo, std::atoll(procValue("/proc/meminfo", "MemTotal").c_str()) / 1024);
}

// The JNI backend over one JVM for the whole executable, with the stand-in classes on its class path.
class JniJavaSideTest : public ::testing::Test {
protected:
    // The initializer of the static runs once, on the first call, because a process cannot simply
    // start a second JVM. The object is never deleted and serves every test of the fixture. If the
    // start fails, the error is reported once and later calls return the same null.
    static java::jni::JniJavaSide* side() {
        static java::jni::JniJavaSide* instance = [] {
            std::string error;
            JavaVM* vm = java::jni::startJvm(CITADEL_TEST_CLASSES, {}, error);
            EXPECT_NE(vm, nullptr) << error;
            return vm ? new java::jni::JniJavaSide(vm) : nullptr;
        }();
        return instance;
    }

    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so take() is never reached with a null side; the test
        // body is not run either.
        if (!side()) GTEST_SKIP() << "no JVM";
        // Drops what an earlier test left in the Recorder, since the tests compare the whole
        // collected text.
        take();
    }

    // What the stand-in Recorder was called with since the last take.
    static std::string take() {
        // A JNIEnv is valid only on its own thread, so it is asked for at each take and not
        // stored.
        JNIEnv* env = side()->env();
        return testsupport::takeCollectedText(env, side()->findClass(env, "citadel/test/Recorder"));
    }

    static constexpr const char* kRecorder = "citadel/test/Recorder";
};

TEST_F(JniJavaSideTest, StaticCallsPassEveryArgumentKind) {
    // The signature has to agree with the argument list, since JNI finds a method by its name and
    // signature together.
    side()->callStaticVoidMethod(kRecorder, "ints", "(II)V", {int32_t{-3}, int32_t{2147483647}});
    side()->callStaticVoidMethod(kRecorder, "mixed", "(IFZLjava/lang/String;)V",
                                 {int32_t{7}, 2.5f, true, std::string("seven")});
    // A null argument reaches Java as a null reference, which the Recorder writes as "null", not
    // as an empty string.
    side()->callStaticVoidMethod(kRecorder, "text", "(Ljava/lang/String;)V", {nullptr});
    EXPECT_EQ(take(), "ints(-3, 2147483647)\nmixed(7, 2.5, true, seven)\ntext(null)");
}

TEST_F(JniJavaSideTest, StringsAreMadeFromUtf8) {
    // "é" is one UTF-16 unit, the emoji two; an invalid byte becomes one replacement character.
    side()->callStaticVoidMethod(kRecorder, "text", "(Ljava/lang/String;)V",
                                 {std::string("\xc3\xa9\xf0\x9f\x98\x80")});
    // The literal is split because a hex escape takes in every hex digit that follows: "\xffb"
    // would be one escape instead of a byte and the letter b. The number in the expected text
    // counts UTF-16 units: a, the replacement character and b make 3.
    side()->callStaticVoidMethod(kRecorder, "text", "(Ljava/lang/String;)V",
                                 {std::string("a\xff"
                                              "b")});
    EXPECT_EQ(take(),
              "text(\xc3\xa9\xf0\x9f\x98\x80 3)\ntext(a\xef\xbf\xbd"
              "b 3)");
}

TEST_F(JniJavaSideTest, StackFramesBecomeStackTraceElements) {
    side()->callStaticVoidMethod(
        kRecorder, "frames", "([Ljava/lang/StackTraceElement;)V",
        {StackFrames{{{"<JNI>", "crash()", "/bin/app", 4660}, {"<JNI>", "?", "-", 0}}}});
    // A null in place of the frames arrives as a null array, not as an empty one.
    side()->callStaticVoidMethod(kRecorder, "frames", "([Ljava/lang/StackTraceElement;)V", {nullptr});
    EXPECT_EQ(take(), "frames([<JNI> crash() /bin/app 4660][<JNI> ? - 0])\nframes(null)");
}

TEST_F(JniJavaSideTest, InstanceCallsGoToTheObjectOfGetInstance) {
    java::ObjectRef recorder =
        side()->callStaticObjectMethod(kRecorder, "getInstance", "()Lcitadel/test/Recorder;", {});
    ASSERT_NE(recorder, nullptr);
    side()->callVoidMethod(recorder, kRecorder, "member", "(Ljava/lang/String;I)V",
                           {std::string("m"), int32_t{5}});
    // An object is only called as its own class.
    side()->callVoidMethod(recorder, "java/lang/String", "notify", "()V", {});
    EXPECT_EQ(take(), "member(m, 5)");
}

TEST_F(JniJavaSideTest, MissingClassesMethodsAndThrowsDoNothing) {
    side()->callStaticVoidMethod("citadel/test/NoSuchClass", "ints", "(II)V", {int32_t{1}, int32_t{2}});
    side()->callStaticVoidMethod(kRecorder, "noSuchMethod", "()V", {});
    side()->callStaticVoidMethod(kRecorder, "ints", "(I)V", {int32_t{1}});  // wrong signature
    EXPECT_EQ(
        side()->callStaticObjectMethod("citadel/test/NoSuchClass", "getInstance", "()Ljava/lang/Object;", {}),
        nullptr);
    // While a Java exception is pending, most JNI functions must not be called. The ints call that
    // follows therefore shows that the backend is usable again after fails(), and ExceptionCheck
    // at the end that nothing is left pending.
    side()->callStaticVoidMethod(kRecorder, "fails", "()V", {});
    side()->callStaticVoidMethod(kRecorder, "ints", "(II)V", {int32_t{1}, int32_t{2}});
    EXPECT_EQ(take(), "fails()\nints(1, 2)");
    EXPECT_FALSE(side()->env()->ExceptionCheck());
}

TEST_F(JniJavaSideTest, OtherThreadsAreAttachedOnTheirFirstCall) {
    // A JNIEnv cannot be shared between threads, so the new thread needs one of its own. The join
    // makes sure the call is over before the main thread takes the text.
    std::thread([] {
        side()->callStaticVoidMethod(kRecorder, "ints", "(II)V", {int32_t{4}, int32_t{5}});
    }).join();
    EXPECT_EQ(take(), "ints(4, 5)");
}

// The JDK is the one JAVA_HOME names, else the one the javac on the PATH belongs to (through its
// links); never one found by looking around.
TEST(FindJdk, FollowsJavaHomeThenTheJavacOnThePath) {
    TempDir folder;
    const fs::path jdk = folder.path() / "some-jdk";
    fs::create_directories(jdk / "bin");
    std::ofstream(jdk / "bin/javac") << "#!/bin/sh\n";
    // A newly written file has no execute bit, which a program found through the PATH needs. The
    // script itself can stay empty, as only its place matters here.
    fs::permissions(jdk / "bin/javac", fs::perms::owner_all);
    fs::create_directories(folder.path() / "tools");
    // The folder of the link is not the bin folder of a JDK, so the right answer comes only from
    // following the link to some-jdk/bin/javac and going up from there.
    fs::create_symlink(jdk / "bin/javac", folder.path() / "tools/javac");

    const char* home = std::getenv("JAVA_HOME");
    // The value is copied because setenv may invalidate the pointer that getenv gave. Afterwards
    // home serves only to tell whether the variable was set.
    const std::string savedHome = home ? home : "";
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string error;

    ::setenv("JAVA_HOME", jdk.c_str(), 1);
    EXPECT_EQ(java::jni::findJdk(error), jdk.string());
    ::setenv("JAVA_HOME", (folder.path() / "missing").c_str(), 1);
    // A JAVA_HOME that leads nowhere is an error of its own; the search does not fall back to the
    // PATH.
    EXPECT_EQ(java::jni::findJdk(error), "");
    EXPECT_NE(error.find("JAVA_HOME"), std::string::npos);

    ::unsetenv("JAVA_HOME");
    ::setenv("PATH", (folder.path().string() + "/nothing-here:" + (folder.path() / "tools").string()).c_str(), 1);
    // The first PATH entry does not exist and is passed over. The expected path is made canonical
    // because the temporary folder may itself lie behind a link.
    EXPECT_EQ(java::jni::findJdk(error), fs::canonical(jdk).string());
    ::setenv("PATH", (folder.path() / "nothing-here").c_str(), 1);
    // Emptied so that a message from an earlier step cannot satisfy the search for "javac" below.
    error.clear();
    EXPECT_EQ(java::jni::findJdk(error), "");
    EXPECT_NE(error.find("javac"), std::string::npos);

    ::setenv("PATH", savedPath.c_str(), 1);
    // An unset variable and an empty one are not the same, so a JAVA_HOME that was not there is
    // removed again.
    if (home)
        ::setenv("JAVA_HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("JAVA_HOME");
}

// The JVM must be of the JDK whose signal-chaining library the program was linked with: another one,
// even with a copy of that library, is refused before anything of it is loaded.
TEST(StartJvm, RefusesAJdkOtherThanTheOneOfTheLinkedSignalChaining) {
    std::string error;
    const std::string jdk = java::jni::findJdk(error);
    // This assertion leaves the test at once, which is harmless here because JAVA_HOME has not
    // been changed yet.
    ASSERT_FALSE(jdk.empty()) << error;
    TempDir folder;
    const fs::path other = folder.path() / "other-jdk";
    fs::create_directories(other / "lib");
    // With its own copy of the library the folder differs from the linked JDK by its place, not by
    // a lacking file.
    fs::copy_file(jdk + "/lib/libjsig.so", other / "lib/libjsig.so");

    const char* home = std::getenv("JAVA_HOME");
    const std::string savedHome = home ? home : "";
    ::setenv("JAVA_HOME", other.c_str(), 1);
    error.clear();
    EXPECT_EQ(java::jni::startJvm(CITADEL_TEST_CLASSES, {}, error), nullptr);
    EXPECT_NE(error.find(other.string() + " is not the JDK this program was built with"), std::string::npos)
        << error;
    // The slash after "library" shows that the message gives the library's absolute path.
    EXPECT_NE(error.find("signal-chaining library /"), std::string::npos) << error;
    if (home)
        ::setenv("JAVA_HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("JAVA_HOME");
}
