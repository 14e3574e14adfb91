// The update server's answers: the version file's text and a package's ".sha256" file. The first byte
// picks which; a digest is 64 lower-case hex digits or none, a version is clean text or refused with a
// reason, and versions order consistently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/AssetsManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::string digest;
        if (!AssetsManager::parseDigest(body, digest)) return 0;
        if (digest.size() != 64) std::abort();
        for (char c : digest)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
        return 0;
    }
    std::string version;
    const std::string why = AssetsManager::readVersion(body, version);
    if (why.empty() == version.empty()) std::abort();  // a version or a reason, never both
    for (char c : version)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) std::abort();
    if (!version.empty() && (version.front() == ' ' || version.back() == ' ')) std::abort();
    for (const char* other : {"1.0.0", "1.0.1", "2.10.3", "", "0.0.0"}) {
        const int ab = AssetsManager::compare(version, other), ba = AssetsManager::compare(other, version);
        if (ab != -ba || ab < -1 || ab > 1) std::abort();
    }
    if (AssetsManager::compare(version, version) != 0) std::abort();
    return 0;
}
