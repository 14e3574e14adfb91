#include <gtest/gtest.h>

#include "Hex.h"
#include "amf3/Decoder.h"
#include "amf3/Encoder.h"

using namespace amf3;
using namespace amf3test;

namespace {

struct HostileCase {
    const char* name;
    const char* bytes;
};

class HostileBytes : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBytes, FailsCleanly) {
    DecodeResult r = decode(hex(GetParam().bytes));
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Amf3, HostileBytes,
    ::testing::Values(
        HostileCase{"empty", ""}, HostileCase{"marker_0x12", "12"}, HostileCase{"marker_0xFF", "FF"},
        HostileCase{"bad_marker_inside", "09 03 01 20"}, HostileCase{"huge_string", "06 FF FF FF FF 61"},
        HostileCase{"huge_xml", "0B FF FF FF FF"}, HostileCase{"huge_byte_array", "0C FF FF FF FF 00"},
        HostileCase{"huge_dense_array", "09 FF FF FF FF 01 01"},
        HostileCase{"huge_vector_int", "0D FF FF FF FF 00 00 00 00 01"},
        HostileCase{"huge_vector_double", "0F FF FF FF FF 00"},
        HostileCase{"huge_vector_object", "10 FF FF FF FF 00 01 01"},
        HostileCase{"huge_dictionary", "11 FF FF FF FF 00 01 01"},
        HostileCase{"huge_sealed_count", "0A FF FF FF F3 01"},
        HostileCase{"string_reference_missing", "06 02"}, HostileCase{"traits_reference_missing", "0A 05"},
        HostileCase{"object_reference_missing", "09 05 01 0A 0B 01 01 0A 04"},
        HostileCase{"self_reference_object", "0A 0B 01 03 61 0A 00 01"},
        HostileCase{"self_reference_array", "09 03 01 09 00"},
        HostileCase{"parent_reference", "09 03 01 0A 0B 01 03 61 09 00 01"},
        HostileCase{"externalizable_unknown", "0A 07 0D 66 6C 65 78 2E 58 04 01"},
        HostileCase{"externalizable_traits", "0A 17 03 50 03 78 04 01"},
        HostileCase{"unterminated_dynamic", "0A 0B 01 03 61 04 01"},
        HostileCase{"unterminated_u29", "04 FF FF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A message holding every kind, references among them.
Bytes everyKind() {
    return hex(
        "0A 0B 01 03 61 09 0D 03 6B 06 03 76 01 00 01 02 03 04 CE 13 05 3F F0 00 00 00 00 00 00 "
        "03 62 0A 23 03 50 03 78 03 79 04 01 06 00 03 63 0A 05 04 02 06 02 03 64 07 09 3C 61 2F 3E "
        "03 65 08 01 42 6D 1A 94 A2 00 00 00 03 66 0B 05 3C 62 03 67 0C 05 01 02 03 68 0D 03 00 00 "
        "00 00 01 03 69 0E 03 01 00 00 00 02 03 6A 0F 03 00 3F F0 00 00 00 00 00 00 03 6C 10 03 00 "
        "08 0A 02 03 6D 11 03 00 06 02 0A 02 03 6E 0A 04 01");
}

TEST(Amf3Hostile, EveryKindMessageIsValid) {
    Bytes bytes = everyKind();
    DecodeResult r = decode(bytes);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.consumed, bytes.size());
}

TEST(Amf3Hostile, EveryTruncationFails) {
    Bytes bytes = everyKind();
    for (size_t n = 0; n < bytes.size(); ++n) {
        DecodeResult r = decode(bytes.data(), n);
        EXPECT_FALSE(r) << "prefix of " << n << " bytes decoded";
    }
}

// Every single-byte change of a valid message decodes or fails, never more.
TEST(Amf3Hostile, EveryByteFlipIsHandled) {
    Bytes bytes = everyKind();
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t b : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
            Bytes changed = bytes;
            changed[i] = b;
            DecodeResult r = decode(changed);
            if (r) {
                EXPECT_LE(r.consumed, changed.size());
            }
        }
    }
}

Bytes nestedArrays(size_t levels) {
    Bytes out;
    for (size_t i = 0; i + 1 < levels; ++i) out.insert(out.end(), {0x09, 0x03, 0x01});
    out.insert(out.end(), {0x09, 0x01, 0x01});
    return out;
}

TEST(Amf3Hostile, NestingIsBounded) {
    DecodeLimits limits;
    EXPECT_TRUE(decode(nestedArrays(limits.maxDepth)));
    EXPECT_FALSE(decode(nestedArrays(limits.maxDepth + 1)));
    EXPECT_FALSE(decode(nestedArrays(100000)));  // would overflow the stack without the limit
}

// References cannot splice a deep value under another deep one.
TEST(Amf3Hostile, DepthCountsReferencedValues) {
    const size_t deep = 100;
    Bytes bytes = hex("09 05 01");  // [deep nest, deep nest ending in a reference to the first]
    Bytes first = nestedArrays(deep);
    bytes.insert(bytes.end(), first.begin(), first.end());
    for (size_t i = 0; i + 1 < deep; ++i) bytes.insert(bytes.end(), {0x09, 0x03, 0x01});
    bytes.insert(bytes.end(), {0x09, 0x02});  // object index 1: the first nest
    DecodeResult r = decode(bytes);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("deep"), std::string::npos) << r.error;
}

// Each array holds two references to the previous one: a few hundred bytes that would expand to
// 2^levels values.
TEST(Amf3Hostile, ReferenceExpansionIsBounded) {
    const uint32_t levels = 60;
    Bytes bytes = {0x09, static_cast<uint8_t>(levels << 1 | 1), 0x01, 0x09, 0x01, 0x01};
    for (uint32_t k = 1; k < levels; ++k) {
        uint8_t ref = static_cast<uint8_t>(k << 1);  // index k is the previous element
        bytes.insert(bytes.end(), {0x09, 0x05, 0x01, 0x09, ref, 0x09, ref});
    }
    DecodeResult r = decode(bytes);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("size limit"), std::string::npos) << r.error;

    DecodeLimits small;
    small.expansionFloor = 10;
    small.expansionFactor = 1;
    const char* text = "06 11 61 62 63 64 65 66 67 68 ";
    EXPECT_TRUE(decode(hex("09 05 01" + std::string(text) + text), small));
    // A string reference shares the text read before: one unit, not its length.
    EXPECT_TRUE(decode(hex("09 05 01" + std::string(text) + "06 00"), small));
    // An array reference is a copy and costs what it copies.
    EXPECT_FALSE(decode(hex("09 05 01 09 03 01" + std::string(text) + "09 02"), small));
}

// The same bomb built from objects: each holds two references to the previous one.
TEST(Amf3Hostile, ObjectReferenceExpansionIsBounded) {
    const uint32_t levels = 60;
    Bytes bytes = {0x09, static_cast<uint8_t>(levels << 1 | 1), 0x01, 0x0A, 0x0B, 0x01, 0x01};
    for (uint32_t k = 1; k < levels; ++k) {
        uint8_t ref = static_cast<uint8_t>(k << 1);
        // {a: previous, b: previous}, the traits and the names by reference after the first
        if (k == 1)
            bytes.insert(bytes.end(), {0x0A, 0x01, 0x03, 0x61, 0x0A, ref, 0x03, 0x62, 0x0A, ref, 0x01});
        else
            bytes.insert(bytes.end(), {0x0A, 0x01, 0x00, 0x0A, ref, 0x02, 0x0A, ref, 0x01});
    }
    DecodeResult r = decode(bytes);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("size limit"), std::string::npos) << r.error;
}

// A list of records that all point to the same two 100-byte strings, as AMF 3 writers send
// repeated strings: several megabytes, far more than the limit were each reference a copy.
TEST(Amf3Hostile, RepeatedStringReferencesDecode) {
    const size_t records = 300000;
    std::string first(100, 'n'), second(100, 't');
    Bytes bytes = {0x09, static_cast<uint8_t>(0x80 | (records << 1 | 1) >> 14),
                   static_cast<uint8_t>(0x80 | ((records << 1 | 1) >> 7 & 0x7F)),
                   static_cast<uint8_t>((records << 1 | 1) & 0x7F), 0x01};
    // {a: first, b: second}; the strings enter the table as entries 1 and 3
    bytes.insert(bytes.end(), {0x0A, 0x0B, 0x01, 0x03, 0x61, 0x06, 0x81, 0x49});
    bytes.insert(bytes.end(), first.begin(), first.end());
    bytes.insert(bytes.end(), {0x03, 0x62, 0x06, 0x81, 0x49});
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.push_back(0x01);
    for (size_t i = 1; i < records; ++i)
        bytes.insert(bytes.end(), {0x0A, 0x01, 0x00, 0x06, 0x02, 0x04, 0x06, 0x06, 0x01});
    ASSERT_GT(bytes.size(), size_t{2} << 20);

    DecodeResult r = decode(bytes);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.consumed, bytes.size());
    const auto& list = r.value.asArray()->dense;
    ASSERT_EQ(list.size(), records);
    const Value& last = list.back();
    EXPECT_EQ(*last.asObject()->dynamicMembers.find("a")->asString(), first);
    EXPECT_EQ(*last.asObject()->dynamicMembers.find("b")->asString(), second);
    EXPECT_TRUE(
        last.asObject()->dynamicMembers.find("a")->sameAs(*list[0].asObject()->dynamicMembers.find("a")));
}

// What legitimate writers send stays well inside the bound: a large value without references, and
// one text referenced a hundred times.
TEST(Amf3Hostile, ExpansionBoundLeavesRealMessagesAlone) {
    Bytes big = {0x0C, 0x80, 0xC0, 0x80, 0x01};  // byte array of 2^20 bytes: over the floor alone
    big.resize(big.size() + (1u << 20), 0x5A);
    EXPECT_TRUE(decode(big)) << decode(big).error;

    Bytes refs = {0x09, 0x81, 0x49, 0x01, 0x06, 0x8F, 0x51};  // 100 elements, then a 1000-byte text
    refs.resize(refs.size() + 1000, 'a');
    for (int i = 0; i < 99; ++i) refs.insert(refs.end(), {0x06, 0x00});
    DecodeResult r = decode(refs);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.value.asArray()->dense.size(), 100u);
    EXPECT_EQ(r.value.asArray()->dense[99].asString()->size(), 1000u);
}

}  // namespace
