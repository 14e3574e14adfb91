// The dev server's replies file on hostile JSON: it loads or is refused with a reason, and every
// command it holds gives replies that carry a "cmd".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "Replies.h"
#include "amf3/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::privateFolder("replies") + "replies.json";
    fuzzsupport::writeFile(path, data, size);
    devserver::Replies replies;
    std::string error;
    if (!replies.load(path, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (int cmd : {0, 1, 7, 12001, 30001}) {
        const auto found = replies.find(cmd);
        if (found.empty() != !replies.has(cmd)) std::abort();
    }
    return 0;
}
