// The rich-text mark-up on hostile text: no crash, no element without a tag in order, nothing left
// behind once the frame's pool drains.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "ui/RichTextHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogToStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto elements = RichTextHelper::parseHtml(text, "", engine::Color3B{1, 2, 3}, 20);
    int last = 0;
    for (engine::RichElement* e : elements) {
        if (e->getTag() <= last || e->getOpacity() != 255) std::abort();
        last = e->getTag();
    }
    if (elements.size() > size) std::abort();
    stringToColor3B(text);
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
