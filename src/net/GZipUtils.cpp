/*
 * Expands gzip data chunk by chunk through a stack buffer into a vector, which the packet version
 * then copies into a new buffer.
 */
#include "net/GZipUtils.h"

#include <zlib.h>

#include <climits>

#include "net/FrameReader.h"
#include "net/PacketBuffer.h"

namespace {

constexpr size_t kChunk = 65535;
// The added 16 makes zlib accept only a gzip wrapper; zlib-wrapped input ends in Z_DATA_ERROR.
constexpr int kGzipOnlyWindowBits = 15 + 16;

}  // namespace

bool GZipUtils::inflateGzip(const uint8_t* data, size_t len, size_t limit, std::vector<uint8_t>& out) {
    out.clear();
    if (len > UINT_MAX) return false;
    z_stream zs{};
    if (inflateInit2(&zs, kGzipOnlyWindowBits) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(len);
    bool ok = true;
    unsigned char chunk[kChunk];
    for (;;) {
        zs.next_out = chunk;
        zs.avail_out = kChunk;
        int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_NEED_DICT || rc == Z_STREAM_ERROR) {
            ok = false;
            break;
        }
        size_t produced = kChunk - zs.avail_out;
        // With a limit of 4194304, 64 full chunks give 4194240 bytes, so 64 more pass and 65 fail.
        if (out.size() + produced > limit) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + produced);
        // Room left over means the input or stream is used up; a full chunk needs another round,
        // which may add nothing.
        if (zs.avail_out != 0) break;
    }
    inflateEnd(&zs);
    if (!ok) out.clear();
    return ok;
}

PacketBuffer* GZipUtils::decompress(const PacketBuffer* body) {
    if (!body || body->getLength() < 0) return nullptr;
    std::vector<uint8_t> out;
    const auto* data = reinterpret_cast<const uint8_t*>(body->getData());
    if (!inflateGzip(data, static_cast<size_t>(body->getLength()), FrameReader::kMaxFrameLength, out))
        return nullptr;
    return PacketBuffer::create(out.data(), static_cast<int32_t>(out.size()));
}
