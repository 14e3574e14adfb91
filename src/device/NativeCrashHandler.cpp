#include "device/NativeCrashHandler.h"

#define UNW_LOCAL_ONLY
#include <cxxabi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <libunwind.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "engine/base/LazyLibrary.h"
#include "engine/base/Log.h"
#include "java/jni/JniJavaSide.h"

namespace {

constexpr int kHandledSignals[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSTKFLT, SIGPIPE};
constexpr size_t kAlternateStackSize = 0x20000;
constexpr size_t kMaxFrames = 255;
// How long a crashing thread waits for its report before it ends the process anyway (the reporter may
// be stuck on a lock the crashed code held).
constexpr int kReportWaitMs = 5000;
constexpr int kMaxSignal = 65;

// The libunwind functions, looked up at load in a library opened on its own: linked, its C++ unwinding
// symbols would take the place of the compiler's for every exception of the process.
struct Unwinder {
    int (*initLocal2)(unw_cursor_t*, unw_context_t*, int) = nullptr;
    int (*step)(unw_cursor_t*) = nullptr;
    int (*getReg)(unw_cursor_t*, unw_regnum_t, unw_word_t*) = nullptr;
    int (*getProcName)(unw_cursor_t*, char*, size_t, unw_word_t*) = nullptr;
    bool available() const { return initLocal2 && step && getReg; }
};

#define CITADEL_STR2(x) #x
#define CITADEL_STR(x) CITADEL_STR2(x)

struct State {
    std::once_flag installed;
    JavaVM* vm = nullptr;
    bool handlerClassFound = false;
    bool reportMethodFound = false;
    std::mutex objectMutex;
    java::ObjectRef handlerObject;
    std::once_flag unwinderLoaded;
    Unwinder unwinder;
    struct sigaction previous[kMaxSignal] = {};
    std::string reasons[kMaxSignal];

    // Hand-over between a crashing thread and the reporter.
    int requestPipe[2] = {-1, -1};
    int donePipe[2] = {-1, -1};
    std::atomic<bool> reporterReady{false};  // the hand-over pipes exist and the reporter is started
    std::atomic<pid_t> reporterTid{0};
    std::atomic<bool> reportTaken{false};
    std::atomic<bool> reportDone{false};
    // The alternate signal stack, kept for the whole process (only the kernel holds it otherwise).
    void* alternateStack = nullptr;
    int crashSignal = 0;
    pid_t crashTid = 0;
    bool crashHasInfo = false;
    ucontext_t crashContext{};
};

State& state() {
    static State* s = new State();  // never freed: signal handlers may use it until the process ends
    return *s;
}

pid_t currentTid() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Loaded by the reporter thread as it starts (off the launch path), or by the first report made
// before that.
const Unwinder& unwinder() {
    State& s = state();
    std::call_once(s.unwinderLoaded, [&s] {
        Unwinder& u = s.unwinder;
        static engine::LazyLibrary lib("libunwind.so.8");
        lib.bind({{CITADEL_STR(unw_init_local2), &u.initLocal2},
                  {CITADEL_STR(unw_step), &u.step},
                  {CITADEL_STR(unw_get_reg), &u.getReg},
                  {CITADEL_STR(unw_get_proc_name), &u.getProcName}});
    });
    return s.unwinder;
}

std::string demangled(const char* raw) {
    int status = 0;
    char* text = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    if (status != 0 || !text) return raw;
    std::string out = text;
    std::free(text);
    return out;
}

// A call through a null function pointer faults at pc 0 with nothing to unwind there, but the call
// left the return address where the caller's frame goes on: on top of the stack (x86_64) or in the
// link register (aarch64). True for such a fault, with `context` moved to that return address.
bool resumeAfterNullCall(ucontext_t& context) {
#if defined(__x86_64__)
    greg_t* regs = context.uc_mcontext.gregs;
    if (regs[REG_RIP] != 0 || regs[REG_RSP] == 0) return false;
    regs[REG_RIP] = static_cast<greg_t>(*reinterpret_cast<const uintptr_t*>(regs[REG_RSP]));
    regs[REG_RSP] += static_cast<greg_t>(sizeof(uintptr_t));
    return true;
#elif defined(__aarch64__)
    if (context.uc_mcontext.pc != 0) return false;
    context.uc_mcontext.pc = context.uc_mcontext.regs[30];
    return true;
#else
    (void)context;
    return false;
#endif
}

// The frames of `context`, innermost (the crash site) first.
java::StackFrames unwind(const ucontext_t& context) {
    java::StackFrames trace;
    const Unwinder& u = unwinder();
    ucontext_t start = context;
    int flags = UNW_INIT_SIGNAL_FRAME;
    if (resumeAfterNullCall(start)) {
        trace.frames.push_back({"<JNI>", "?", "-", 0});
        flags = 0;  // the pc is a return address now, as in an ordinary frame
    }
    unw_context_t copy;
    static_assert(sizeof(unw_context_t) >= sizeof(ucontext_t));
    std::memcpy(&copy, &start, sizeof(ucontext_t));
    unw_cursor_t cursor;
    if (u.initLocal2(&cursor, &copy, flags) < 0) return trace;
    for (auto i = trace.frames.size(); i < kMaxFrames; ++i) {
        unw_word_t pc = 0;
        if (u.getReg(&cursor, UNW_REG_IP, &pc) < 0 || pc == 0) break;
        java::StackFrame frame{"<JNI>", "?", "-"};
        Dl_info where{};
        uintptr_t base = 0;
        if (::dladdr(reinterpret_cast<void*>(pc), &where)) {
            if (where.dli_fname && *where.dli_fname) frame.file = where.dli_fname;
            base = reinterpret_cast<uintptr_t>(where.dli_fbase);
        }
        char name[512];
        unw_word_t offset = 0;
        if (u.getProcName && u.getProcName(&cursor, name, sizeof name, &offset) == 0 && name[0])
            frame.method = demangled(name);
        else if (where.dli_sname)
            frame.method = demangled(where.dli_sname);
        frame.line = static_cast<int32_t>(pc - base);
        trace.frames.push_back(std::move(frame));
        if (u.step(&cursor) <= 0) break;
    }
    return trace;
}

java::ObjectRef handlerObject() {
    std::lock_guard<std::mutex> lock(state().objectMutex);
    return state().handlerObject;
}

// Delivers one report from the calling thread.
void deliverReport(const char* message, const ucontext_t* context, pid_t tid) {
    State& s = state();
    const char* text = message ? message : "";
    if (s.vm) {
        JNIEnv* env = nullptr;
        if (s.vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_EDETACHED) {
            engine::androidLog("NativeCrashHandler", "Native crash occured in a non jvm-attached thread");
            // Through the backend when it is the VM's, so the thread also leaves the VM when it ends.
            if (auto* side = dynamic_cast<java::jni::JniJavaSide*>(java::JavaSide::get());
                side && side->vm() == s.vm)
                env = side->env();
            else if (s.vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
                env = nullptr;
            if (!env) {
                engine::androidLog("NativeCrashHandler",
                                   "Could not attach thread to Java VM for crash reporting.\nCrash was: %s",
                                   text);
                return;
            }
        }
        if (!env) {
            engine::androidLog(
                "NativeCrashHandler",
                "Could not create native crash report as registerForNativeCrash was not called in "
                "JAVA context.\nCrash was: %s",
                text);
            return;
        }
    }
    java::ObjectRef object = handlerObject();
    if (!object) {
        engine::androidLog(
            "NativeCrashHandler",
            "Could not create native crash report as registerForNativeCrash was not called in JAVA "
            "context.\nCrash was: %s",
            text);
        return;
    }
    java::Arg frames = nullptr;
    if (context && unwinder().available())
        frames = unwind(*context);
    else
        engine::androidLog("gantry", "cannot get detail siginfo");
    java::JavaSide::get()->callVoidMethod(object, NativeCrashHandler::kHandlerClass,
                                          NativeCrashHandler::kReportMethod,
                                          NativeCrashHandler::kReportSignature,
                                          {std::string(text), std::move(frames), static_cast<int32_t>(tid)});
}

void reporterLoop() {
    State& s = state();
    s.reporterTid = currentTid();
    unwinder();
    if (s.vm) {
        JNIEnv* env = nullptr;
        JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("NativeCrashReporter"), nullptr};
        s.vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args);
    }
    for (;;) {
        char byte = 0;
        ssize_t n = ::read(s.requestPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const std::string& reason = s.reasons[s.crashSignal];
        deliverReport(reason.c_str(), s.crashHasInfo ? &s.crashContext : nullptr, s.crashTid);
        s.reportDone = true;
        [[maybe_unused]] ssize_t w = ::write(s.donePipe[1], "x", 1);
    }
}

bool waitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// From a signal handler: the report of this crash through the reporter thread.
void reportFromSignal(int signal, siginfo_t* info, void* context) {
    State& s = state();
    if (!s.reporterReady || s.reporterTid == currentTid()) return;
    if (s.reportTaken.exchange(true)) {
        // Another thread's crash is being reported: give it time before this one ends the process.
        for (int waited = 0; !s.reportDone && waited < kReportWaitMs; waited += 10) ::poll(nullptr, 0, 10);
        return;
    }
    s.crashSignal = signal > 0 && signal < kMaxSignal ? signal : 0;
    s.crashTid = currentTid();
    s.crashHasInfo = info != nullptr && context != nullptr;
    if (s.crashHasInfo) std::memcpy(&s.crashContext, context, sizeof(ucontext_t));
    if (::write(s.requestPipe[1], "x", 1) != 1) return;
    if (waitReadable(s.donePipe[0], kReportWaitMs)) {
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::read(s.donePipe[0], &byte, 1);
    }
}

struct sigaction ourAction() {
    struct sigaction action {};
    action.sa_sigaction = nativeCrashHandler_sigaction;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return action;
}

void installHandlers() {
    State& s = state();
    for (int sig : kHandledSignals) {
        const char* description = ::strsignal(sig);
        s.reasons[sig] = description ? description : ("Signal " + std::to_string(sig));
    }
    // No wait for the reporter to run: a crash before it reads the request pipe is read once it does.
    if (::pipe2(s.requestPipe, O_CLOEXEC) == 0 && ::pipe2(s.donePipe, O_CLOEXEC) == 0) {
        std::thread(reporterLoop).detach();
        s.reporterReady = true;
    }
    stack_t stack{};
    stack.ss_sp = s.alternateStack = std::malloc(kAlternateStackSize);
    stack.ss_size = kAlternateStackSize;
    if (stack.ss_sp) ::sigaltstack(&stack, nullptr);
    for (int sig : kHandledSignals) {
        struct sigaction action = ourAction();
        ::sigaction(sig, &action, &s.previous[sig]);
    }
}

// The default action for `signal` in the kernel itself. Under a JVM with the signal-chaining library,
// sigaction() for a signal the JVM handles only replaces the JVM's record of the chained handler: the
// JVM's handler stays installed, takes the re-raised signal as an unexpected one of its own and ends the
// process through its fatal-error report, which can take a long time (its steps wait up to half a
// minute each on a thread that is stuck, such as the crashed one).
void setDefaultActionInKernel(int signal) {
    struct {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        uint64_t mask;
    } action{SIG_DFL, 0, nullptr, 0};
    ::syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof action.mask);
}

bool isHandlerFunction(const struct sigaction& action) {
    if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

}  // namespace

extern "C" void nativeCrashHandler_onLoad(JavaVM* vm) {
    State& s = state();
    std::call_once(s.installed, [&] {
        s.vm = vm;
        if (vm) {
            JNIEnv* env = nullptr;
            vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
            if (env) {
                auto* side = dynamic_cast<java::jni::JniJavaSide*>(java::JavaSide::get());
                jclass cls = side ? side->findClass(env, NativeCrashHandler::kHandlerClass)
                                  : env->FindClass(NativeCrashHandler::kHandlerClass);
                s.handlerClassFound = cls != nullptr;
                s.reportMethodFound = cls && env->GetMethodID(cls, NativeCrashHandler::kReportMethod,
                                                              NativeCrashHandler::kReportSignature);
                if (env->ExceptionCheck()) env->ExceptionClear();
                if (side)
                    side->findClass(env, "java/lang/StackTraceElement");
                else if (cls)
                    env->DeleteLocalRef(cls);
            }
        } else {
            s.handlerClassFound = s.reportMethodFound = true;  // the desktop Java side has every class
        }
        installHandlers();
    });
}

extern "C" void makeNativeCrashReport(const char* message) {
    _makeNativeCrashReport(message, nullptr, nullptr);
}

extern "C" void _makeNativeCrashReport(const char* message, siginfo_t* info, void* context) {
    deliverReport(message, info ? static_cast<const ucontext_t*>(context) : nullptr, currentTid());
}

extern "C" void nativeCrashHandler_sigaction(int signal, siginfo_t* info, void* context) {
    int savedErrno = errno;
    State& s = state();
    const struct sigaction previous =
        signal > 0 && signal < kMaxSignal ? s.previous[signal] : (struct sigaction){};
    const bool callPrevious = isHandlerFunction(previous);
    if (callPrevious) {
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(signal, info, context);
        else
            previous.sa_handler(signal);
    }
    // Under a JVM a SIGPIPE reaches this handler only through the JVM, which takes it as its own
    // ordinary business (and ignores it): not a crash.
    if (signal == SIGPIPE && s.vm) {
        errno = savedErrno;
        return;
    }
    reportFromSignal(signal, info, context);
    // End by the signal: returning into the crashed code would fault again (or carry on after a fatal
    // signal). A previous handler that returned has had its turn, so the default action takes over.
    struct sigaction restore = previous;
    if (callPrevious) {
        restore = {};
        restore.sa_handler = SIG_DFL;
        sigemptyset(&restore.sa_mask);
    }
    if (restore.sa_handler == SIG_DFL && !(restore.sa_flags & SA_SIGINFO))
        setDefaultActionInKernel(signal);
    else
        ::sigaction(signal, &restore, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Still here: the signal was ignored before (or a JVM decided it was harmless). The handler goes
    // back in place and a later crash is reported again.
    struct sigaction again = ourAction();
    ::sigaction(signal, &again, nullptr);
    s.reportDone = false;
    s.reportTaken = false;
    errno = savedErrno;
}

namespace NativeCrashHandler {

bool registerHandlerObject(java::ObjectRef object) {
    State& s = state();
    if (!s.handlerClassFound || !object) return false;
    // Registered, a handler without the report method would lose every report without a word.
    if (!s.reportMethodFound) {
        engine::androidLog("NativeCrashHandler", "%s has no method %s%s: not registered", kHandlerClass,
                           kReportMethod, kReportSignature);
        return false;
    }
    std::lock_guard<std::mutex> lock(s.objectMutex);
    s.handlerObject = std::move(object);
    return true;
}

void unregisterHandlerObject() {
    State& s = state();
    java::ObjectRef old;
    {
        std::lock_guard<std::mutex> lock(s.objectMutex);
        old = std::move(s.handlerObject);
    }
}

}  // namespace NativeCrashHandler

extern "C" JNIEXPORT jboolean JNICALL
Java_com_kestrova_vurn_Vellumir_NativeCrashHandler_nRegisterForNativeCrash(JNIEnv* env, jobject self) {
    return NativeCrashHandler::registerHandlerObject(java::jni::JniJavaSide::wrap(env, self)) ? JNI_TRUE
                                                                                              : JNI_FALSE;
}

extern "C" JNIEXPORT void JNICALL
Java_com_kestrova_vurn_Vellumir_NativeCrashHandler_nUnregisterForNativeCrash(JNIEnv*, jobject) {
    NativeCrashHandler::unregisterHandlerObject();
}
