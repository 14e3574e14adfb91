// Bitmap-font files (the text ".fnt" form) on hostile text: any text parses to a font or to none,
// every page it names lies in the font's folder, and a label lays its text out in whatever loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/ui/TextBMFont.h"

namespace {

std::string setUp() {
    engine::setLogToStderr(false);
    const std::string dir = fuzzsupport::privateFolder("bmfont");
    // The page most seeds name, so glyph rectangles meet a real texture.
    fuzzsupport::writeImage(dir + "font.png");
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(dir);
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = setUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto font = engine::BMFont::parse(text, "fonts/");
    for (const auto& page : font->pages)
        if (!page.empty() && page.compare(0, 6, "fonts/") != 0) std::abort();

    fuzzsupport::writeFile(dir + "f.fnt", data, size);
    engine::FileUtils::getInstance()->purgeCachedEntries();
    engine::BMFont::purgeCache();
    engine::TextBMFont* label = engine::TextBMFont::create("AB\n\xe4\xbd\xa0 A", "f.fnt");
    if (label) label->setString("BA\n\n");
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
