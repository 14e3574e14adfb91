// The prompt's mark-up walk on hostile text: no crash, at most one line per byte of input, and every
// line's reference handed over (none leaks, none is dropped twice).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "scene/PromptWidget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogToStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string content(reinterpret_cast<const char*>(data), size);
    PromptHTMLParser parser;
    const auto nodes = parser.parse(content);
    if (nodes.size() > size) std::abort();
    for (PromptHTMLNode* node : nodes) {
        if (node->getReferenceCount() < 2) std::abort();  // ours and the parser's
        node->release();
    }
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
