#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>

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

// The bytes of an RGBA PNG whose header says width x height but whose data stops after `rows` rows
// (a whole image when rows >= height), as a cut download or a forged header gives.
inline std::vector<unsigned char> pngWithRows(uint32_t width, uint32_t height, uint32_t rows) {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto put32 = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back((unsigned char)(v >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<unsigned char>& body) {
        put32(uint32_t(body.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        put32(uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
    };
    std::vector<unsigned char> header;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back((unsigned char)(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    const bool whole = rows >= height;
    std::vector<unsigned char> row(1 + size_t(width) * 4, 0x40);
    row[0] = 0;  // no filter
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::vector<unsigned char> data;
    unsigned char buf[16384];
    for (uint32_t y = 0; y < (whole ? height : rows); ++y) {
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        const bool last = y + 1 == (whole ? height : rows);
        do {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            deflate(&z, last ? (whole ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
            data.insert(data.end(), buf, buf + (sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    if (!data.empty()) chunk("IDAT", data);
    chunk("IEND", {});
    return out;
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
        const std::string size = std::string("{").append(std::to_string(f.w)).append(",").append(std::to_string(f.h)).append("}");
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
