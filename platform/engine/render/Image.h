#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Bits kept per channel when a texture is stored in a smaller pixel format (0 for alpha: opaque;
// 0 for every colour channel with grey: luminance only).
struct ChannelBits {
    int r = 8, g = 8, b = 8, a = 8;
    bool grey = false;
};

// The widest and tallest texture the engine draws; larger images are refused before their pixels are read.
constexpr int kMaxTextureSize = 4096;

// What a GPU backend made of an image (its texture), given back with the image. A copy of an image starts
// without one, as its pixels may then change.
class GpuCopy {
public:
    struct Handle {
        virtual ~Handle() = default;
    };
    GpuCopy() = default;
    GpuCopy(const GpuCopy&) {}
    GpuCopy& operator=(const GpuCopy&) {
        _handle.reset();
        return *this;
    }
    GpuCopy(GpuCopy&&) noexcept = default;
    GpuCopy& operator=(GpuCopy&&) noexcept = default;

    Handle* get() const { return _handle.get(); }
    void set(std::unique_ptr<Handle> handle) const { _handle = std::move(handle); }

private:
    mutable std::unique_ptr<Handle> _handle;
};

// Pixels in memory order R, G, B, A (straight alpha), rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    ChannelBits bits;  // the depth it is stored at (quantise sets it), which a GPU texture keeps
    GpuCopy gpu;

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* row(int y) const { return rgba.data() + size_t(y) * size_t(width) * 4; }
};

// Decodes PNG bytes into `out`; false with libpng's reason in `error`.
bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error);
// Reduces every channel to `bits` and widens it back, as a GPU shows a 16-bit texture.
void quantise(Image& image, const ChannelBits& bits);
// Writes RGBA rows (`stride` bytes apart) as a PNG file; false with a reason in `error`.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, size_t stride,
              std::string& error);

}  // namespace engine
