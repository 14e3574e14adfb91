#include "engine/base/StandardOutput.h"

#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace engine {

namespace {

std::atomic<bool> s_closed[2];
std::atomic<bool> s_announced{false};
std::atomic<void (*)()> s_handler{nullptr};

int slot(FILE* stream) {
    if (stream == stdout) return 0;
    if (stream == stderr) return 1;
    return -1;
}

// The kernel sends the SIGPIPE of a failed write to the thread that wrote. Blocked in this thread for
// the write alone, that signal stays pending here and is taken back before the mask is restored, so it
// never reaches the crash handler; every other SIGPIPE (another thread's write, this thread's outside
// the window, one sent with kill) is delivered as before. Ignoring SIGPIPE for the whole process
// instead would hide those as well.
class OwnWrite {
public:
    OwnWrite() {
        sigemptyset(&_pipe);
        sigaddset(&_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &_pipe, &_previous);
    }
    ~OwnWrite() {
        if (_brokenPipe) {
            sigset_t pending;
            const timespec now{0, 0};
            if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE))
                sigtimedwait(&_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &_previous, nullptr);
    }
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;

    // False when the reader has gone away.
    bool succeeded(bool ok) {
        _brokenPipe = !ok && errno == EPIPE;
        return !_brokenPipe;
    }

private:
    sigset_t _pipe;
    sigset_t _previous;
    bool _brokenPipe = false;
};

void giveUp(int index) {
    s_closed[index] = true;
    if (!s_announced.exchange(true)) {
        if (auto handler = s_handler.load()) handler();
    }
}

void guardedWrite(FILE* stream, const char* data, size_t size) {
    const int index = slot(stream);
    if (index < 0 || s_closed[index]) return;
    bool closed;
    {
        OwnWrite write;
        errno = 0;
        bool ok = size == 0 || std::fwrite(data, 1, size, stream) == size;
        if (ok) ok = std::fflush(stream) == 0;
        closed = !write.succeeded(ok);
        // What is still buffered would be written again at exit, outside this window.
        if (closed) __fpurge(stream);
    }
    if (closed) giveUp(index);
}

}  // namespace

void writeStandard(FILE* stream, const char* data, size_t size) {
    guardedWrite(stream, data, size);
}

void flushStandard() {
    for (FILE* stream : {stdout, stderr}) guardedWrite(stream, nullptr, 0);
}

bool standardStreamClosed(FILE* stream) {
    const int index = slot(stream);
    return index >= 0 && s_closed[index];
}

void setStandardClosedHandler(void (*handler)()) {
    s_handler = handler;
}

}  // namespace engine
