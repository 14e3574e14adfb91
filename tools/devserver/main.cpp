// citadel-devserver: a local world server and game server for play and tests.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DevServer.h"
#include "Replies.h"
#include "StaticHttpServer.h"

namespace {

const char kUsage[] =
    "usage: citadel-devserver --world-port N --game-port N [--heartbeat SECONDS] [--idle-timeout SECONDS]\n"
    "                         [--replies FILE] [--http-port N --http-root DIR [--http-rate BYTES]]\n"
    "  --world-port, --game-port  ports on 127.0.0.1 (0 takes a free one; the log names it); up to 10000\n"
    "                             connections at once, fewer under a lower open-file limit (the soft limit\n"
    "                             is raised to the hard one; the log says how many); others are refused\n"
    "  --heartbeat SECONDS        period of the heartbeat (cmd 100000) to every connection; 0: none (default "
    "30)\n"
    "  --idle-timeout SECONDS     close a connection that sent no byte for so long (default 120; 0: never);\n"
    "                             longer than the heartbeat, which a client answers\n"
    "  --replies FILE             JSON object mapping command numbers to reply objects (or lists of them)\n"
    "  --http-port N              a static HTTP server on 127.0.0.1 (0 takes a free one; the log names it)\n"
    "  --http-root DIR            the folder it serves: version files, update packages, digests, pictures\n"
    "  --http-rate BYTES          send each response body at BYTES bytes per second (default: no limit)\n";

static_assert(devserver::Server::kMaxConnections == 10000, "the usage text names the connection limit");

// Carries a signal into the server's loop: onSignal writes to the second end, and run is given the
// first.
int g_stopPipe[2] = {-1, -1};

// Does nothing but write, one of the few calls allowed in a signal handler. The pipe does not
// block, so a full one cannot hang the handler, and a byte lost that way does not matter because
// others are already waiting.
void onSignal(int) {
    char c = 1;
    ssize_t ignored = write(g_stopPipe[1], &c, 1);
    (void)ignored;
}

// Exit status 2 marks a bad command line or replies file; failures to set up the pipe or the
// servers give 1.
int usageError(const std::string& reason) {
    std::fprintf(stderr, "citadel-devserver: %s\n%s", reason.c_str(), kUsage);
    return 2;
}

// Takes the whole text or nothing: "8080" and "0" pass, while "", "80x", "-1" and "65536" fail and
// leave port as it was. errno is cleared first because strtol sets it on overflow but does not
// reset it.
bool parsePort(const char* text, int& port) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < 0 || v > 65535) return false;
    port = static_cast<int>(v);
    return true;
}

// 0 is accepted and means no limit.
bool parseRate(const char* text, long& rate) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < 0) return false;
    rate = v;
    return true;
}

// Written as !(v >= 0) so that NaN, which strtod reads from "nan", is refused as well. The cap of
// one day also stops "inf".
bool parseSeconds(const char* text, double& seconds) {
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (errno || end == text || *end || !(v >= 0) || v > 86400) return false;
    seconds = v;
    return true;
}

// %g gives "30" and "1.5", where std::to_string would give "30.000000".
std::string formatSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    devserver::Options options;
    // -1 stands for an option not given, since 0 is a valid port.
    int httpPort = -1;
    long httpRate = 0;
    std::string httpRoot;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg.rfind("--", 0) != 0) return usageError("unexpected argument " + arg);
        if (i + 1 >= argc) return usageError("missing value for " + arg);
        // The next argument is taken as the value whatever it looks like, even one starting with
        // "--". An option given twice keeps its last value.
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--world-port")
            ok = parsePort(value, options.worldPort);
        else if (arg == "--game-port")
            ok = parsePort(value, options.gamePort);
        else if (arg == "--heartbeat")
            ok = parseSeconds(value, options.heartbeatSeconds);
        else if (arg == "--idle-timeout")
            ok = parseSeconds(value, options.idleSeconds);
        else if (arg == "--replies")
            options.repliesPath = value;
        else if (arg == "--http-port")
            ok = parsePort(value, httpPort);
        else if (arg == "--http-root")
            httpRoot = value;
        else if (arg == "--http-rate")
            ok = parseRate(value, httpRate);
        else
            return usageError("unknown option " + arg);
        if (!ok) return usageError("bad value for " + arg + ": " + value);
    }
    if (options.worldPort < 0 && options.gamePort < 0)
        return usageError("--world-port and --game-port are required");
    if (options.worldPort < 0) return usageError("--world-port is missing (the game port is given)");
    if (options.gamePort < 0) return usageError("--game-port is missing (the world port is given)");
    // Two zeros are fine, as each port then gets a free number of its own.
    if (options.worldPort != 0 && options.worldPort == options.gamePort)
        return usageError("the world port and the game port are both " + std::to_string(options.worldPort) +
                          ": give them different ports");

    // A quiet client sends nothing but its heartbeat answers.
    if (options.heartbeatSeconds > 0 && options.idleSeconds > 0 &&
        options.idleSeconds <= options.heartbeatSeconds)
        return usageError("--idle-timeout " + formatSeconds(options.idleSeconds) +
                          " is not longer than --heartbeat " + formatSeconds(options.heartbeatSeconds) +
                          ": a client that only answers heartbeats would be dropped");

    if (httpPort >= 0 && httpRoot.empty()) return usageError("--http-port needs --http-root");
    if (httpPort < 0 && !httpRoot.empty()) return usageError("--http-root needs --http-port");
    if (httpRate > 0 && httpPort < 0) return usageError("--http-rate needs --http-port");

    // Loaded before a socket is opened, so a bad file is reported with nothing bound yet.
    devserver::Replies replies;
    std::string error;
    if (!options.repliesPath.empty() && !replies.load(options.repliesPath, error))
        return usageError("--replies: " + error);

    // Must come before the handlers are installed, which would otherwise write to descriptor -1.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "citadel-devserver: pipe: %s\n", std::strerror(errno));
        return 1;
    }
    // Zeroed flags leave out SA_RESTART, so a blocking wait such as poll returns with EINTR when a
    // signal comes.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Without this, writing to a connection the client has closed could end the whole process.
    signal(SIGPIPE, SIG_IGN);

    devserver::Server server(options, std::move(replies));
    // The handlers are already in place, so a signal during startup leaves its byte in the pipe
    // until run is given the read end.
    if (!server.listen(error)) {
        std::fprintf(stderr, "citadel-devserver: %s\n", error.c_str());
        return 1;
    }
    // Made even without --http-port, with an empty root. It then has no thread and no listener,
    // and stopping it does nothing. The cast is sound because parseRate refuses negative numbers.
    devserver::StaticHttpServer http(httpRoot, static_cast<size_t>(httpRate));
    if (httpPort >= 0 && !http.start(httpPort, error)) {
        std::fprintf(stderr, "citadel-devserver: %s\n", error.c_str());
        return 1;
    }
    // Holds the main thread; files are served beside it until it returns and http.stop ends the
    // downloads still running.
    server.run(g_stopPipe[0]);
    http.stop();
    std::fprintf(stderr, "devserver: stopped\n");
    return 0;
}
