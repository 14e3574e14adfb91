// Frame assembly of the connection worker on hostile byte streams: the reader must never crash, read
// past what it was given, accept a length outside its limits, or inflate a body past the frame limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/FrameReader.h"
#include "net/GZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks how the stream is cut into reads (the network's choice, not the reader's).
    const size_t cut = data[0] % 16 + 1;
    data += 1;
    size -= 1;

    FrameReader reader;
    size_t pos = 0;
    while (pos < size) {
        const auto wanted = static_cast<size_t>(reader.wanted());
        if (wanted == 0 || wanted > static_cast<size_t>(FrameReader::kReadChunk)) std::abort();
        const size_t n = std::min({wanted, cut * 37 % wanted + 1, size - pos});
        const int32_t announced = reader.readingHeader() ? -1 : reader.bytesNeeded();
        switch (reader.append(data + pos, n)) {
            case FrameReader::Step::Frame: {
                const std::vector<uint8_t>& body = reader.body();
                if (announced < 1 || body.size() != static_cast<size_t>(announced)) std::abort();
                if (reader.frameFlag() == 1) {
                    std::vector<uint8_t> out;
                    if (GZipUtils::inflateGzip(body.data(), body.size(), FrameReader::kMaxFrameLength, out) &&
                        out.size() > FrameReader::kMaxFrameLength) {
                        std::abort();
                    }
                }
                break;
            }
            case FrameReader::Step::Invalid:
                // The connection closes here; a fresh one starts over.
                reader.reset();
                break;
            case FrameReader::Step::More:
                if (!reader.readingHeader() &&
                    (reader.bytesNeeded() < 1 ||
                     uint32_t(reader.bytesNeeded()) >= FrameReader::kMaxFrameLength)) {
                    std::abort();
                }
                break;
        }
        pos += n;
    }
    return 0;
}
