/*
 * Collects the device facts from the running Linux machine and keeps a random device id on disk.
 * gatherDeviceFacts() combines its parameters, some fixed desktop values and what the helpers read
 * from the processor, the kernel and /proc. A source that cannot be read yields an empty string or
 * 0 and does not stop the rest. The id is read back from its file first and generated only when no
 * valid one is there.
 */
#include "java/desktop/DeviceFacts.h"

#include <sys/random.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/base/Log.h"

namespace java {

namespace {

constexpr size_t kDeviceIdDigits = 32;

std::string trim(std::string text) {
    const char* blanks = " \t\r\n";
    // For a text of blanks only, the search returns npos and this erases everything; in the next
    // line npos + 1 wraps to 0, which is a valid position in the empty string.
    text.erase(0, text.find_first_not_of(blanks));
    text.erase(text.find_last_not_of(blanks) + 1);
    return text;
}

// The value of the first "KEY : value" line of a /proc file whose key is `key`.
std::string procValue(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon != std::string::npos && trim(line.substr(0, colon)) == key)
            return trim(line.substr(colon + 1));
    }
    return "";
}

// The processor's brand string, which the kernel shows as "model name"; asked of the processor itself,
// since reading /proc/cpuinfo has the kernel visit every core first.
std::string cpuBrand() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned regs[12] = {};
    // The brand string is spread over the extended leaves 0x80000002 to 0x80000004, so the highest
    // supported leaf must reach the last of them.
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000, nullptr)) < 0x80000004u) return "";
    // Each leaf fills four registers, 16 bytes, so three give 48 characters. The text buffer has
    // one more zeroed byte that ends the string even when all 48 are used.
    for (unsigned i = 0; i < 3; ++i)
        __get_cpuid(0x80000002 + i, &regs[i * 4], &regs[i * 4 + 1], &regs[i * 4 + 2], &regs[i * 4 + 3]);
    char text[sizeof regs + 1] = {};
    std::memcpy(text, regs, sizeof regs);
    return trim(text);
#else
    return "";
#endif
}

std::string cpuModel() {
    std::string model = cpuBrand();
    if (model.empty()) model = procValue("/proc/cpuinfo", "model name");
    return model.empty() ? procValue("/proc/cpuinfo", "Hardware") : model;
}

// MemTotal of /proc/meminfo, in MB.
int32_t totalMemoryMb() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes. Widening before the multiplication keeps the
    // product from overflowing where unsigned long has 32 bits.
    const unsigned long long bytes = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
    return static_cast<int32_t>(bytes / 1024 / 1024);
}

std::string kernelRelease() {
    utsname name{};
    return uname(&name) == 0 ? name.release : "";
}

bool isDeviceId(const std::string& text) {
    if (text.size() != kDeviceIdDigits) return false;
    // Read as unsigned char because isxdigit is undefined for negative values other than EOF.
    for (unsigned char c : text)
        if (!std::isxdigit(c)) return false;
    return true;
}

std::string randomHex(size_t digits) {
    // Holds 16 bytes, enough for 32 digits: `digits` must be even and no larger than
    // kDeviceIdDigits, or the loop below reads past the end or drops a digit.
    unsigned char bytes[kDeviceIdDigits / 2];
    size_t have = 0;
    while (have < sizeof bytes) {
        // May deliver fewer bytes than asked, hence the loop. On an error the whole buffer is
        // filled from random_device instead.
        ssize_t n = getrandom(bytes + have, sizeof bytes - have, 0);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    if (have < sizeof bytes) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < digits / 2; ++i) {
        // High half first: the byte 0xa7 becomes "a7".
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string loadOrMakeDeviceId(const std::string& folder) {
    std::filesystem::path file = std::filesystem::path(folder) / "device-id";
    {
        // Lives in its own block so that the file is closed before it is opened again for writing.
        // Anything but exactly 32 hexadecimal digits after trimming counts as no id and is
        // replaced.
        std::ifstream in(file);
        std::string kept;
        if (in && std::getline(in, kept) && isDeviceId(trim(kept))) return trim(kept);
    }
    std::string id = randomHex(kDeviceIdDigits);
    std::ofstream out(file, std::ios::trunc);
    out << id << '\n';
    if (!out) engine::log("java: cannot keep the device id in %s", file.c_str());
    return id;
}

DeviceFacts gatherDeviceFacts(const std::string& writablePath, int32_t frameWidth, int32_t frameHeight,
                              const std::string& appVersion) {
    DeviceFacts facts;
    facts.gameVersion = appVersion;
    facts.osVersion = "Linux " + kernelRelease();
    facts.deviceName = "desktop";
    facts.screenWidth = frameWidth;
    facts.screenHeight = frameHeight;
    facts.density = 1.f;
    facts.channel = "desktop";
    facts.cpuInfo = cpuModel();
    facts.memoryInfo = totalMemoryMb();
    facts.deviceId = loadOrMakeDeviceId(writablePath);
    return facts;
}

}  // namespace java
