#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Pixels in memory order R, G, B, A (straight alpha), rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* row(int y) const { return rgba.data() + size_t(y) * size_t(width) * 4; }
};

// Bits kept per channel when a texture is stored in a smaller pixel format (0 for alpha: opaque;
// 0 for every colour channel with grey: luminance only).
struct ChannelBits {
    int r = 8, g = 8, b = 8, a = 8;
    bool grey = false;
};

// The widest and tallest texture the engine draws; larger images are refused before their pixels are read.
constexpr int kMaxTextureSize = 4096;

// Decodes PNG bytes into `out`; false with libpng's reason in `error`.
bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error);
// Reduces every channel to `bits` and widens it back, as a GPU shows a 16-bit texture.
void quantise(Image& image, const ChannelBits& bits);
// Writes RGBA rows (`stride` bytes apart) as a PNG file; false with a reason in `error`.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, size_t stride,
              std::string& error);

}  // namespace engine
