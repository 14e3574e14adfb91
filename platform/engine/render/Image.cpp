#include "engine/render/Image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace engine {

namespace {

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

struct PngFailure {
    std::string message;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->at) png_error(png, "Not enough image data");
    std::memcpy(out, src->data + src->at, length);
    src->at += length;
}

[[noreturn]] void failPng(png_structp png, png_const_charp message) {
    static_cast<PngFailure*>(png_get_error_ptr(png))->message = message ? message : "corrupt image data";
    png_longjmp(png, 1);
}

void ignorePngWarning(png_structp, png_const_charp) {}

// The rows decoded so far; kept outside the setjmp frame so a failure frees what was read.
struct PngRows {
    std::vector<uint8_t> pixels;
};

bool sizeAllowed(png_uint_32 width, png_uint_32 height, std::string& error) {
    if (width > 0 && height > 0 && width <= png_uint_32(kMaxTextureSize) && height <= png_uint_32(kMaxTextureSize))
        return true;
    error = "image size " + std::to_string(width) + "x" + std::to_string(height) + " above " +
            std::to_string(kMaxTextureSize);
    return false;
}

// Every pass of an interlaced image visits the whole height, so it needs all of it at once (the size
// limit bounds that); libpng's simplified reader does it.
bool decodeInterlaced(const uint8_t* data, size_t size, Image& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        error = image.message[0] ? image.message : "not a PNG image";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels;
    if (sizeAllowed(image.width, image.height, error)) pixels.resize(PNG_IMAGE_SIZE(image));
    if (pixels.empty() || !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        if (!pixels.empty()) error = image.message[0] ? image.message : "corrupt image data";
        png_image_free(&image);
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba = std::move(pixels);
    png_image_free(&image);
    return true;
}

bool readRows(png_structp png, png_infop info, PngRows& rows, png_uint_32& width, png_uint_32& height,
              std::string& error) {
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (!sizeAllowed(width, height, error)) return false;
    // The same conversions as libpng's simplified reader gives for 8-bit sRGB RGBA: 16-bit files
    // without gamma are taken as linear, everything else as sRGB.
    const bool sixteen = png_get_bit_depth(png, info) == 16;
    png_set_alpha_mode(png, PNG_ALPHA_PNG, sixteen ? PNG_GAMMA_LINEAR : PNG_DEFAULT_sRGB);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_expand(png);
    if (sixteen) png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const size_t stride = size_t(width) * 4;
    if (png_get_rowbytes(png, info) != stride) {
        error = "unexpected row layout";
        return false;
    }
    // Memory follows the rows the file really holds: a short file fails before the full size.
    for (png_uint_32 y = 0; y < height; ++y) {
        rows.pixels.resize(stride * (y + 1));
        png_read_row(png, rows.pixels.data() + stride * y, nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool decodePng(const uint8_t* data, size_t size, Image& out, std::string& error) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "not a PNG image";
        return false;
    }
    // The header chunk comes first; its last byte says whether the rows are interlaced.
    if (size > 28 && std::memcmp(data + 12, "IHDR", 4) == 0 && data[28] != 0)
        return decodeInterlaced(data, size, out, error);
    PngFailure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, failPng, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    PngSource source{data, size};
    PngRows rows;
    png_uint_32 width = 0, height = 0;
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, readPngBytes);
        ok = readRows(png, info, rows, width, height, error);
    } else {
        error = failure.message;
        ok = false;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return false;
    out.width = int(width);
    out.height = int(height);
    out.rgba = std::move(rows.pixels);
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
    image.bits = bits;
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

namespace {

struct PngWriteFailure {
    char message[200] = "write failed";
};

[[noreturn]] void pngWriteError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngWriteFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWriteWarning(png_structp, png_const_charp) {}

// Only trivially destructible locals live in this frame: libpng reports errors by longjmp.
bool writePngRows(std::FILE* file, int width, int height, const uint8_t* rgba, size_t stride,
                  PngWriteFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, pngWriteError, pngWriteWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    // Snapshots are written while a run goes on and are compared as pixels: the fastest deflate
    // level with no row filter takes a fifth of the default level's and adaptive filters' time,
    // for files about as large (UI frames are long runs of repeated pixels).
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgba + size_t(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, size_t stride,
              std::string& error) {
    if (width <= 0 || height <= 0 || !rgba || stride < size_t(width) * 4 ||
        stride > size_t(std::numeric_limits<png_int_32>::max())) {
        error = "empty image";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    PngWriteFailure failure;
    const bool ok = writePngRows(file, width, height, rgba, stride, failure);
    if (!ok) error = failure.message;
    if (std::fclose(file) != 0 && ok) {
        error = std::strerror(errno);
        return false;
    }
    return ok;
}

}  // namespace engine
