/*
 * Converts between PNG data and RGBA pixels through libpng's simplified API, and imitates textures
 * of lower colour depth. Decoding builds the pixels in a local buffer and hands them over at the
 * end, while writing streams caller-owned rows straight to a file. Reducing the depth works in
 * place through one 256-entry table per channel.
 */
#include "engine/render/Image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace engine {

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!data || size == 0 || !png_image_begin_read_from_memory(&image, data, size)) {
        error = image.message[0] ? image.message : "not a PNG image";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // A forged header may claim more pixels than memory (or size_t) holds.
    const uint64_t bytes = uint64_t(image.width) * uint64_t(image.height) * 4;
    // This test must stay ahead of the allocation: at the limit of 16384 by 16384 the buffer
    // already takes 1 GiB.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        error = "image size out of range";
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = image.message[0] ? image.message : "corrupt image data";
        png_image_free(&image);
        return false;
    }
    // The output is touched only after a complete decode, so on failure the caller's image keeps
    // its former contents.
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba = std::move(pixels);
    png_image_free(&image);
    return true;
}

namespace {

// A channel cut to `bits` and widened back to 8 by repeating its high bits.
void buildTable(uint8_t (&table)[256], int bits) {
    for (int v = 0; v < 256; ++v) {
        if (bits >= 8) {
            table[v] = uint8_t(v);
            continue;
        }
        if (bits <= 0) {
            table[v] = 255;
            continue;
        }
        const int q = v >> (8 - bits);
        int wide = 0;
        // With 5 bits, v = 200 gives q = 25. Shift 3 yields 200 and shift -2 yields 6, together
        // 206. The largest q, 31, yields 248 | 7 = 255, so full intensity survives.
        for (int shift = 8 - bits; shift > -bits; shift -= bits)
            wide |= shift >= 0 ? q << shift : q >> -shift;
        table[v] = uint8_t(wide);
    }
}

}  // namespace

void quantise(Image& image, const ChannelBits& bits) {
    // At full depth without grey the tables would map each value to itself, so the pixel walk is
    // skipped.
    if (!bits.grey && bits.r >= 8 && bits.g >= 8 && bits.b >= 8 && bits.a >= 8) return;
    uint8_t r[256], g[256], b[256], a[256];
    buildTable(r, bits.r);
    buildTable(g, bits.g);
    buildTable(b, bits.b);
    buildTable(a, bits.a);
    uint8_t* p = image.rgba.data();
    const size_t n = image.rgba.size() / 4;
    for (size_t i = 0; i < n; ++i, p += 4) {
        if (bits.grey) {
            // The weights add up to 256, so white stays 255 after the shift and no sum overflows a
            // byte.
            const uint8_t lum = uint8_t((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8);
            p[0] = p[1] = p[2] = bits.r > 0 ? lum : 255;
        } else {
            p[0] = r[p[0]];
            p[1] = g[p[1]];
            p[2] = b[p[2]];
        }
        p[3] = a[p[3]];
    }
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, size_t stride,
              std::string& error) {
    if (width <= 0 || height <= 0 || !rgba || stride > size_t(std::numeric_limits<png_int_32>::max())) {
        error = "empty image";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_stdio(&image, file, 0, rgba, png_int_32(stride), nullptr) != 0;
    if (!ok) error = image.message[0] ? image.message : "write failed";
    png_image_free(&image);
    // Buffered bytes may reach the disk only in fclose, so a write that seemed to succeed can
    // still fail here. If the write had already failed, its own reason is kept.
    if (std::fclose(file) != 0 && ok) {
        error = std::strerror(errno);
        return false;
    }
    return ok;
}

}  // namespace engine
