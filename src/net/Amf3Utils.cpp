/*
 * Converts messages to AMF3 byte buffers and back, reporting failure as null so that callers have
 * one pointer to test. Buffers and files are decoded by the same helper. Results are autoreleased,
 * so a caller that keeps one must retain it.
 */
#include "net/Amf3Utils.h"

#include <limits>

#include "amf3/Decoder.h"
#include "amf3/Encoder.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "net/Amf3Object.h"
#include "net/PacketBuffer.h"

namespace {

Amf3Object* decodeBytes(const unsigned char* data, size_t len) {
    amf3::DecodeResult result = amf3::decode(data, len);
    return result ? Amf3Object::createWithRoot(std::move(result.value)) : nullptr;
}

}  // namespace

PacketBuffer* Amf3Utils::encodeObject(Amf3Object* message) {
    if (!message) return nullptr;
    amf3::Bytes bytes;
    // The buffer's length is an int32_t, so a larger encoding is refused before the cast below
    // could change its size.
    if (!amf3::encode(message->getRoot(), bytes) ||
        bytes.size() > size_t{std::numeric_limits<int32_t>::max()}) {
        engine::log("%s : %s", "encodeObject", "message cannot be encoded as amf3");
        return nullptr;
    }
    return engine::autoreleased(PacketBuffer::create(bytes.data(), static_cast<int32_t>(bytes.size())));
}

Amf3Object* Amf3Utils::decodeObject(const PacketBuffer* buffer) {
    if (!buffer || !buffer->getData() || buffer->getLength() <= 0) return nullptr;
    return decodeBytes(reinterpret_cast<const unsigned char*>(buffer->getData()),
                       static_cast<size_t>(buffer->getLength()));
}

Amf3Object* Amf3Utils::decodeFromFile(const std::string& path) {
    auto* files = engine::FileUtils::getInstance();
    std::string full = files->fullPathForFilename(path);
    if (full.empty()) return nullptr;
    std::vector<unsigned char> data = files->getDataFromFile(full);
    // A file that yields no bytes ends as null here, without a decode.
    return data.empty() ? nullptr : decodeBytes(data.data(), data.size());
}
