// The dev server's HTTP side on hostile requests: every request line and head is answered or dropped,
// and no answer carries a file from outside the served folder (a ".." name, an encoded one, a link).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DevServerClient.h"
#include "FuzzFiles.h"
#include "StaticHttpServer.h"

namespace {

constexpr const char* kSecret = "outside-the-served-folder";

int start() {
    const std::string dir = fuzzsupport::privateFolder("http");
    const std::string root = dir + "root/";
    std::filesystem::create_directories(root + "pkg");
    auto write = [](const std::string& path, const std::string& text) {
        fuzzsupport::writeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    write(dir + "secret.txt", kSecret);
    write(root + "version.txt", "1.0.1\r\n");
    write(root + "pkg/1.0.1.zip", "PK\x05\x06" + std::string(18, '\0'));
    write(root + "pkg/1.0.1.zip.sha256", std::string(64, 'a'));
    std::filesystem::create_directory_symlink(dir, root + "outside");
    auto* server = new devserver::StaticHttpServer(root);  // lives as long as the process
    std::string error;
    if (!server->start(0, error)) std::abort();
    return server->port();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int port = start();
    const std::string reply = fuzzsupport::exchange(port, data, size);
    if (reply.find(kSecret) != std::string::npos) std::abort();
    return 0;
}
