#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

struct Image;

// An image's GPU-side stand-in: nothing is uploaded, but size, format and memory cost are real, read
// from the PNG header through libpng.
class Texture2D : public Ref {
public:
    enum class PixelFormat { AUTO, RGBA8888, RGB888, RGBA4444, RGB5A1, RGB565, AI88, A8, I8 };

    // Format for images with alpha. AUTO (the default) follows the configuration key
    // "texture.pixel_format_for_png" ("rgba8888", "rgba4444", "rgb5a1", "rgb565"), else RGBA8888.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    // The format a PNG with (or without) alpha gets under the current settings.
    static PixelFormat resolvePixelFormat(bool hasAlpha);
    static PixelFormat pixelFormatFromName(const std::string& name);  // AUTO when unknown
    static unsigned bitsPerPixel(PixelFormat format);

    static Texture2D* create();
    ~Texture2D() override;

    // PNG bytes (file or memory); false and a log line when they are not a readable PNG.
    bool initWithImageFile(const std::string& fullPath);
    bool initWithData(const unsigned char* data, size_t length, const std::string& name);

    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    Size getContentSize() const { return Size(float(_pixelsWide), float(_pixelsHigh)); }
    Size getContentSizeInPixels() const { return getContentSize(); }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    unsigned getBitsPerPixel() const { return bitsPerPixel(_pixelFormat); }
    bool hasAlpha() const { return _hasAlpha; }
    size_t getMemoryBytes() const {
        return size_t(_pixelsWide) * size_t(_pixelsHigh) * getBitsPerPixel() / 8;
    }
    // The full path it was loaded from (the cache's key).
    const std::string& getPath() const { return _path; }

    // The pixels as the device would show them, quantised to the pixel format; decoded on first use
    // (only drawing asks). Null when the image does not decode ("render: cannot decode FILE", logged
    // once per file).
    const Image* getImage();

protected:
    Texture2D() = default;

private:
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    bool _hasAlpha = false;
    PixelFormat _pixelFormat = PixelFormat::AUTO;
    std::string _path;
    std::vector<unsigned char> _bytes;  // kept only for an image made from memory
    std::unique_ptr<Image> _image;
    bool _decodeTried = false;
    bool _fromFile = false;
};

}  // namespace engine
