#pragma once

#include <png.h>

#include <string>
#include <vector>

namespace testsupport {

// Writes a real PNG (through libpng) of the given size, every byte set to fill; with alpha it is
// RGBA, else RGB. False when libpng could not write it.
inline bool writePng(const std::string& path, int width, int height, bool alpha = true,
                     png_byte fill = 0x80) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), fill);
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

struct AtlasFrame {
    std::string name;
    int x, y, w, h;
    bool rotated;
};

// The text of a format-2 atlas whose frames lie untrimmed in the named texture file.
inline std::string atlasPlist(const std::string& textureFileName, const std::vector<AtlasFrame>& frames) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
        "version=\"1.0\"><dict><key>frames</key><dict>";
    for (const auto& f : frames) {
        const std::string size = "{" + std::to_string(f.w) + "," + std::to_string(f.h) + "}";
        xml += "<key>" + f.name + "</key><dict><key>frame</key><string>{{" + std::to_string(f.x) + "," +
               std::to_string(f.y) + "}," + size + "}</string><key>offset</key><string>{0,0}</string>" +
               "<key>rotated</key><" + (f.rotated ? "true" : "false") + "/><key>sourceSize</key><string>" +
               size + "</string></dict>";
    }
    xml +=
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
        "<string>" +
        textureFileName + "</string></dict></dict></plist>";
    return xml;
}

}  // namespace testsupport
