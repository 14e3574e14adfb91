/*
 * Turns PNG bytes into a texture in two stages. Initialising reads just the header through libpng
 * and fixes size, alpha and pixel format; getImage later decodes the pixels, quantises them to
 * that format and keeps the result. A texture made from a file remembers its path and reads the
 * file again for the decode, while one made from memory keeps a copy of its bytes. The default
 * alpha format is shared by all textures and is consulted during initialisation, so a change
 * leaves finished ones alone.
 */
#include "engine/assets/Texture2D.h"

#include <png.h>

#include <cstring>
#include <set>
#include <utility>

#include "engine/base/Configuration.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Image.h"

namespace engine {

namespace {

Texture2D::PixelFormat s_defaultAlphaFormat = Texture2D::PixelFormat::AUTO;

struct FormatName {
    const char* name;
    Texture2D::PixelFormat format;
    unsigned bits;
};

// One table serves both lookups, name to format and format to bits. AUTO has no row, so its size
// is 0 bits.
constexpr FormatName kFormats[] = {
    {"rgba8888", Texture2D::PixelFormat::RGBA8888, 32},
    {"rgb888", Texture2D::PixelFormat::RGB888, 24},
    {"rgba4444", Texture2D::PixelFormat::RGBA4444, 16},
    {"rgb5a1", Texture2D::PixelFormat::RGB5A1, 16},
    {"rgb565", Texture2D::PixelFormat::RGB565, 16},
    {"ai88", Texture2D::PixelFormat::AI88, 16},
    {"a8", Texture2D::PixelFormat::A8, 8},
    {"i8", Texture2D::PixelFormat::I8, 8},
};

bool isSixteenBit(Texture2D::PixelFormat f) {
    return Texture2D::bitsPerPixel(f) == 16;
}

}  // namespace

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    s_defaultAlphaFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return s_defaultAlphaFormat;
}

// Names match exactly, case included: "RGBA8888" is unknown and gives AUTO, which sends
// resolvePixelFormat on to its fallback.
Texture2D::PixelFormat Texture2D::pixelFormatFromName(const std::string& name) {
    for (const auto& f : kFormats)
        if (name == f.name) return f.format;
    return PixelFormat::AUTO;
}

unsigned Texture2D::bitsPerPixel(PixelFormat format) {
    for (const auto& f : kFormats)
        if (f.format == format) return f.bits;
    return 0;
}

// The default set in code wins, then the configured name, then RGBA8888. With rgba4444 configured,
// a PNG with alpha gets RGBA4444 and an opaque one RGB565; with a8 (8 bits) the opaque one gets
// RGB888.
Texture2D::PixelFormat Texture2D::resolvePixelFormat(bool hasAlpha) {
    PixelFormat chosen = s_defaultAlphaFormat;
    if (chosen == PixelFormat::AUTO)
        chosen = pixelFormatFromName(Configuration::getInstance()->getValue("texture.pixel_format_for_png"));
    if (chosen == PixelFormat::AUTO) chosen = PixelFormat::RGBA8888;
    if (hasAlpha) return chosen;
    // An opaque image keeps no alpha channel; in a 16-bit setting it is stored as 16-bit too.
    return isSixteenBit(chosen) ? PixelFormat::RGB565 : PixelFormat::RGB888;
}

Texture2D* Texture2D::create() {
    return autoreleased(new Texture2D);
}

// Defined here, where Image is complete, because the header only forward-declares the type that
// the unique_ptr deletes.
Texture2D::~Texture2D() = default;

bool Texture2D::initWithImageFile(const std::string& fullPath) {
    const auto data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.empty()) {
        log("Texture2D: cannot read image %s", fullPath.c_str());
        return false;
    }
    // Set before initWithData, which would otherwise copy the whole file into _bytes.
    _fromFile = true;
    const bool ok = initWithData(data.data(), data.size(), fullPath);
    _bytes.clear();
    return ok;
}

bool Texture2D::initWithData(const unsigned char* data, size_t length, const std::string& name) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!data || length == 0 || !png_image_begin_read_from_memory(&image, data, length)) {
        log("Texture2D: %s is not a readable PNG image%s%s", name.c_str(), image.message[0] ? ": " : "",
            image.message);
        png_image_free(&image);
        return false;
    }
    // Compared as unsigned values, before the casts to int below. Size and format are written
    // after this last test, so a refused image leaves the earlier ones standing.
    if (image.width > png_uint_32(kMaxTextureSize) || image.height > png_uint_32(kMaxTextureSize)) {
        log("Texture2D: %s is %ux%u, above the largest texture the engine draws (%d)", name.c_str(),
            unsigned(image.width), unsigned(image.height), kMaxTextureSize);
        png_image_free(&image);
        return false;
    }
    _pixelsWide = int(image.width);
    _pixelsHigh = int(image.height);
    _hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png_image_free(&image);
    _pixelFormat = resolvePixelFormat(_hasAlpha);
    _path = name;
    if (!_fromFile) _bytes.assign(data, data + length);
    // A reload drops the old pixels and lets getImage decode again; a pointer it returned earlier
    // must not be used after this.
    _image.reset();
    _decodeTried = false;
    return true;
}

namespace {

ChannelBits channelBits(Texture2D::PixelFormat format) {
    using F = Texture2D::PixelFormat;
    switch (format) {
        case F::RGBA4444:
            return {4, 4, 4, 4, false};
        case F::RGB5A1:
            return {5, 5, 5, 1, false};
        case F::RGB565:
            return {5, 6, 5, 0, false};
        case F::RGB888:
            return {8, 8, 8, 0, false};
        case F::AI88:
            return {8, 8, 8, 8, true};
        case F::A8:
            return {0, 0, 0, 8, true};
        case F::I8:
            return {8, 8, 8, 0, true};
        default:
            return {};
    }
}

}  // namespace

const Image* Texture2D::getImage() {
    if (_decodeTried) return _image.get();
    // Marked before the attempt, so a failed decode is remembered and later calls return null
    // without reading the file again, until the texture is initialised anew.
    _decodeTried = true;
    std::vector<unsigned char> fileBytes;
    const std::vector<unsigned char>* bytes = &_bytes;
    if (_fromFile) {
        fileBytes = FileUtils::getInstance()->getDataFromFile(_path);
        bytes = &fileBytes;
    }
    auto image = std::make_unique<Image>();
    std::string error;
    if (!decodePng(bytes->data(), bytes->size(), *image, error)) {
        // Said once per file, however many textures or frames show it.
        static std::set<std::string> reported;
        if (reported.insert(_path).second) log("render: cannot decode %s: %s", _path.c_str(), error.c_str());
        return nullptr;
    }
    quantise(*image, channelBits(_pixelFormat));
    _image = std::move(image);
    return _image.get();
}

}  // namespace engine
