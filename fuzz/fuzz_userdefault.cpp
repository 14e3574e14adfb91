// The key-value store's file: any bytes read as a store or as no store, never a crash; and whatever a
// script stores reads back the same after a write and a read (keys XML cannot carry are not written).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/UserDefault.h"

namespace {

using engine::UserDefault;

// The values a script stored, taken from the input: [key length][key][value length][value]...
UserDefault::Values valuesFrom(const uint8_t* data, size_t size) {
    UserDefault::Values values;
    size_t i = 0;
    while (i < size) {
        const size_t keyLength = std::min<size_t>(data[i], size - i - 1);
        ++i;
        std::string key(reinterpret_cast<const char*>(data + i), keyLength);
        i += keyLength;
        size_t valueLength = 0;
        if (i < size) {
            valueLength = std::min<size_t>(data[i], size - i - 1);
            ++i;
        }
        values[key] = std::string(reinterpret_cast<const char*>(data + i), valueLength);
        i += valueLength;
    }
    return values;
}

bool writable(const std::string& key) {
    UserDefault::Values one{{key, ""}}, back;
    return UserDefault::decodeStore(UserDefault::encodeStore(one), back) && back.size() == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::setLogToStderr(false), true);
    (void)quiet;
    if (size < 1) return 0;
    const bool asFile = data[0] & 1;
    ++data;
    --size;

    UserDefault::Values stored;
    if (asFile) {
        // A file from disk: what it reads as must survive the next flush unchanged.
        if (!UserDefault::decodeStore(std::string(reinterpret_cast<const char*>(data), size), stored))
            return 0;
    } else {
        stored = valuesFrom(data, size);
    }
    UserDefault::Values back;
    if (!UserDefault::decodeStore(UserDefault::encodeStore(stored), back)) std::abort();
    for (auto it = stored.begin(); it != stored.end();)
        it = writable(it->first) ? std::next(it) : stored.erase(it);
    if (back != stored) std::abort();
    return 0;
}
