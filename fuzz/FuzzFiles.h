#pragma once

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzsupport {

// A folder of this process's own for targets that must hand their input over as a file: on tmpfs
// (/dev/shm) when there is one, so a run costs no disk; removed when the process ends.
inline std::string privateFolder(const std::string& name) {
    struct Folders {
        std::vector<std::string> made;
        ~Folders() {
            std::error_code ec;
            for (const auto& dir : made) std::filesystem::remove_all(dir, ec);
        }
    };
    static Folders folders;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/citadel-fuzz-" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    folders.made.push_back(pattern);
    return pattern + "/";
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// A real 64x64 RGBA image for frames and glyphs to lie in.
inline void writeImage(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 64;
    image.height = 64;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x7f);
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) std::abort();
}

}  // namespace fuzzsupport
