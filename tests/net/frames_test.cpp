/*
 * Checks the two steps that turn received bytes into message bodies: cutting length-prefixed
 * frames out of a stream, and inflating gzip bodies under a size limit. The feed helper drives a
 * FrameReader by asking how much it wants, appending that much and recording each finished body
 * with its flag. The gzip tests call GZipUtils directly, both on raw bytes and through
 * PacketBuffer, and separate streams that are merely cut short from those that must be refused.
 */
#include <gtest/gtest.h>

#include "../support/Gzip.h"
#include "NetTestSupport.h"
#include "net/FrameReader.h"
#include "net/GZipUtils.h"
#include "net/PacketBuffer.h"

using namespace nettest;
using testsupport::gzip;

namespace {

// Feeds bytes the way the worker does (at most wanted() at a time) and collects the bodies.
struct Fed {
    // Filled in step with flags: entry i of both describes the same frame.
    std::vector<Bytes> bodies;
    std::vector<int> flags;
    bool invalid = false;
};

// Stops at the first invalid header and leaves the rest of the input unread. The reader is passed
// by reference, so a partial frame stays in it for the next call.
Fed feed(FrameReader& reader, const Bytes& in) {
    Fed out;
    size_t pos = 0;
    while (pos < in.size() && !out.invalid) {
        // Never offers more than the reader asked for, so one append cannot run past the end of a
        // header or body into the next frame.
        size_t n = std::min<size_t>(static_cast<size_t>(reader.wanted()), in.size() - pos);
        switch (reader.append(in.data() + pos, n)) {
            case FrameReader::Step::Frame:
                out.bodies.push_back(reader.body());
                out.flags.push_back(reader.frameFlag());
                break;
            case FrameReader::Step::Invalid:
                out.invalid = true;
                break;
            case FrameReader::Step::More:
                break;
        }
        pos += n;
    }
    return out;
}


TEST(FrameReaderTest, CutsFramesOutOfTheStream) {
    FrameReader reader;
    EXPECT_EQ(reader.wanted(), 5);
    // The length 4 counts the flag byte as well, so the body is the remaining three bytes.
    Fed one = feed(reader, bytes({0, 0, 0, 4, 0, 'a', 'b', 'c'}));
    ASSERT_EQ(one.bodies.size(), 1u);
    EXPECT_EQ(one.bodies[0], bytesOf("abc"));
    EXPECT_TRUE(reader.readingHeader());
    EXPECT_EQ(reader.bodyFlag(), -1);

    // Two frames back to back, the second with the gzip flag, and a body spanning several reads.
    Bytes big(3000, 'z');
    Bytes stream = frame(bytesOf("xy"));
    Bytes second = frame(big, 1);
    stream.insert(stream.end(), second.begin(), second.end());
    Fed two = feed(reader, stream);
    ASSERT_EQ(two.bodies.size(), 2u);
    EXPECT_EQ(two.bodies[0], bytesOf("xy"));
    EXPECT_EQ(two.bodies[1], big);
    EXPECT_EQ(two.flags, (std::vector<int>{0, 1}));
}

// The length 0x1001 less the flag byte leaves 0x1000, or 4096, body bytes. After 4000 of them 96
// are missing, and wanted() drops from the 1024 chunk to that remainder.
TEST(FrameReaderTest, ReadsAtMostOneChunkOfTheCurrentPart) {
    FrameReader reader;
    Bytes header = bytes({0, 0, 0x10, 0x01, 2});
    feed(reader, header);
    EXPECT_FALSE(reader.readingHeader());
    EXPECT_EQ(reader.bytesNeeded(), 0x1000);
    EXPECT_EQ(reader.bodyFlag(), 2);
    EXPECT_EQ(reader.wanted(), 1024);
    Bytes part(4000, 1);
    feed(reader, part);
    EXPECT_EQ(reader.wanted(), 96);
    // Resetting in the middle of a body drops the partial frame, and the next byte is taken as the
    // start of a header.
    reader.reset();
    EXPECT_TRUE(reader.readingHeader());
    EXPECT_EQ(reader.wanted(), 5);
}

TEST(FrameReaderTest, RefusesLengthsWithoutBodyOrAboveTheLimit) {
    const uint32_t limit = FrameReader::kMaxFrameLength;
    // Length 0 has no room even for the flag and 1 has a flag but no body. 0xFFFFFFFF would be -1
    // if read as signed, and so slip under an upper limit check.
    for (uint32_t length : {0u, 1u, limit + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        FrameReader reader;
        Fed fed = feed(reader, bytes({int(length >> 24), int((length >> 16) & 255), int((length >> 8) & 255),
                                      int(length & 255), 0}));
        EXPECT_TRUE(fed.invalid) << length;
        EXPECT_TRUE(reader.readingHeader());
    }
    FrameReader reader;
    Fed atLimit = feed(reader, bytes({int(limit >> 24), int((limit >> 16) & 255), 0, 0, 0}));
    EXPECT_FALSE(atLimit.invalid);
    EXPECT_EQ(reader.bytesNeeded(), int32_t(limit - 1));
    // The announced length alone reserves no memory; a peer has to send the bytes before the body
    // takes up space.
    EXPECT_EQ(reader.body().capacity(), 0u);
}

TEST(GZipTest, InflatesGzipBodiesOfAnySize) {
    Bytes text = bytesOf("a small message");
    Bytes out;
    ASSERT_TRUE(GZipUtils::inflateGzip(gzip(text).data(), gzip(text).size(), 1 << 20, out));
    EXPECT_EQ(out, text);

    Bytes large(200000);
    // The pattern repeats every 251 bytes, so it packs well, yet a lost or shifted block would
    // still show in the comparison.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 % 251);
    Bytes packed = gzip(large);
    ASSERT_TRUE(GZipUtils::inflateGzip(packed.data(), packed.size(), FrameReader::kMaxFrameLength, out));
    EXPECT_EQ(out, large);

    PacketBuffer* in = PacketBuffer::create(packed.data(), static_cast<int32_t>(packed.size()));
    PacketBuffer* whole = GZipUtils::decompress(in);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Bytes(whole->getData(), whole->getData() + whole->getLength()), large);
    // The result is a separate buffer owned by the caller, released independently of the input.
    whole->release();
    in->release();

    // A stream cut short yields what inflated so far.
    Bytes cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    ASSERT_TRUE(GZipUtils::inflateGzip(cut.data(), cut.size(), FrameReader::kMaxFrameLength, out));
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), large.begin()));
}

TEST(GZipTest, RefusesBrokenStreamsAndBombs) {
    Bytes out;
    Bytes garbage = bytesOf("not gzip at all");
    EXPECT_FALSE(GZipUtils::inflateGzip(garbage.data(), garbage.size(), 1 << 20, out));

    // zlib's own format is not accepted: the body flag means gzip.
    Bytes text = bytesOf("zlib wrapped");
    uLongf zlen = compressBound(text.size());
    Bytes zlib(zlen);
    // compress() replaces zlen, at first the worst-case bound, with the real size, so zlen and not
    // zlib.size() is the length to pass on.
    compress(zlib.data(), &zlen, text.data(), text.size());
    EXPECT_FALSE(GZipUtils::inflateGzip(zlib.data(), zlen, 1 << 20, out));

    Bytes corrupt = gzip(bytesOf("some text to corrupt in the middle"));
    // The middle lies past the gzip header, so the damage hits the packed data. Damaged data is
    // refused, whereas a stream that just ends early is accepted.
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt[corrupt.size() / 2 + 1] ^= 0xFF;
    EXPECT_FALSE(GZipUtils::inflateGzip(corrupt.data(), corrupt.size(), 1 << 20, out));

    // 16 MiB of zeros packs into a few kilobytes; inflating it must stop at the limit.
    Bytes bomb = gzip(Bytes(16u << 20, 0));
    ASSERT_LT(bomb.size(), 64u * 1024);
    EXPECT_FALSE(GZipUtils::inflateGzip(bomb.data(), bomb.size(), FrameReader::kMaxFrameLength, out));
    // Going over the limit discards what was already inflated, so a caller never sees a truncated
    // body as if it were complete.
    EXPECT_TRUE(out.empty());
    PacketBuffer* in = PacketBuffer::create(bomb.data(), static_cast<int32_t>(bomb.size()));
    // decompress() takes no limit argument but applies one of its own, and reports the refusal as
    // null.
    EXPECT_EQ(GZipUtils::decompress(in), nullptr);
    in->release();
}

}  // namespace
