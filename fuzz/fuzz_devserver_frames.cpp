// The dev server's frame reader over a real connection: any bytes (an optional gateway header, then
// length-prefixed frames, plain or gzip) are answered or end their connection, and the server keeps
// serving the next one. The first byte picks the world or the game listener.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "DevServer.h"
#include "DevServerClient.h"

namespace {

devserver::Server* start() {
    devserver::Options options;
    options.worldPort = 0;
    options.gamePort = 0;
    options.heartbeatSeconds = 0;
    options.idleSeconds = 0;
    auto* server = new devserver::Server(options, devserver::Replies());  // lives as long as the process
    std::string error;
    if (!server->listen(error)) std::abort();
    int stop[2];
    if (::pipe(stop) != 0) std::abort();
    std::thread([server, fd = stop[0]] { server->run(fd); }).detach();
    return server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static devserver::Server* server = start();
    if (size < 1) return 0;
    const int port = data[0] & 1 ? server->gamePort() : server->worldPort();
    fuzzsupport::exchange(port, data + 1, size - 1);
    return 0;
}
