/*
 * Checks how script-style messages turn into AMF3 bytes and back, with the expected bytes spelled
 * out in hex. Two helpers turn hex text into bytes and a buffer into hex text; the fixture wraps
 * them around Amf3Utils, so a test either builds a message with setters and compares its encoding,
 * or decodes literal bytes and queries the result. The readers are checked for conversion,
 * defaults and null names, and the containers for copying versus sharing. Messages belong to the
 * autorelease pool, so the tests never release them, while buffers they create themselves need an
 * explicit release.
 */
#include "net/Amf3Object.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "../support/ProcessState.h"
#include "../support/TempDir.h"
#include "amf3/Decoder.h"
#include "amf3/Encoder.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/io/FileUtils.h"
#include "net/Amf3Utils.h"
#include "net/PacketBuffer.h"

namespace {

// Spaces are dropped first and the rest is cut into pairs, so grouping does not matter. An odd
// last digit is ignored, and a pair that does not start with a hex digit makes std::stoul throw.
std::vector<unsigned char> hex(const std::string& text) {
    std::vector<unsigned char> out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// A null buffer gives an empty string, so a failed encoding shows up as a mismatch instead of a
// crash.
std::string toHex(const PacketBuffer* b) {
    std::string out;
    // Room for the longest piece: a space, two digits and the terminator.
    char buf[4];
    for (int32_t i = 0; b && i < b->getLength(); ++i) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X",
                      static_cast<unsigned char>(b->getData()[i]));
        out += buf;
    }
    return out;
}

// Messages are autoreleased: drain the pool after every test, as the frame loop would.
class Amf3ObjectTest : public ::testing::Test {
protected:
    void TearDown() override { testsupport::freshProcessState(); }

    static std::string encoded(Amf3Object* m) { return toHex(Amf3Utils::encodeObject(m)); }

    // The buffer is released before the message is returned, so a decoded message must not depend
    // on the buffer it came from.
    static Amf3Object* decoded(const std::string& bytes) {
        auto data = hex(bytes);
        PacketBuffer* b = PacketBuffer::create(data.data(), static_cast<int32_t>(data.size()));
        Amf3Object* m = Amf3Utils::decodeObject(b);
        b->release();
        return m;
    }
};

// The type is an ordinary member named "cmd". 10003 is 78 * 128 + 19, which as a variable-length
// integer is CE (78 with the continuation bit) and 13. Inline string lengths are shifted left with
// the low bit set, so "cmd" starts with 07 and "ab" with 05.
TEST_F(Amf3ObjectTest, WorkedExamples) {
    Amf3Object* m = Amf3Object::create();
    EXPECT_EQ(encoded(m), "0A 0B 01 01");
    m->setType(10003);
    m->setValue("sid", "ab");
    EXPECT_EQ(encoded(m), "0A 0B 01 07 63 6D 64 04 CE 13 07 73 69 64 06 05 61 62 01");
    EXPECT_EQ(m->getType(), 10003);
}

// Each member alone in a message: the bytes between 0A 0B 01 <name "v"> and the final 01.
TEST_F(Amf3ObjectTest, MemberForms) {
    struct Case {
        void (*set)(Amf3Object*);
        const char* bytes;
    };
    // AMF3 integers have 29 bits, signed: 268435455 is the largest, and one step beyond either end
    // switches to the double marker 05. -1 sets all 29 bits, hence FF FF FF FF. The saturated long
    // holds 2147483647 as a double, so a long loses anything outside the int range when it is set.
    const Case cases[] = {
        {[](Amf3Object* m) { m->setValue("v", 268435455); }, "04 BF FF FF FF"},
        {[](Amf3Object* m) { m->setValue("v", 268435456); }, "05 41 B0 00 00 00 00 00 00"},
        {[](Amf3Object* m) { m->setValue("v", -268435457); }, "05 C1 B0 00 00 01 00 00 00"},
        {[](Amf3Object* m) { m->setValue("v", -1); }, "04 FF FF FF FF"},
        {[](Amf3Object* m) { m->setValue("v", 7L); }, "05 40 1C 00 00 00 00 00 00"},  // a long is a double
        {[](Amf3Object* m) { m->setValue("v", 1L << 40); }, "05 41 DF FF FF FF C0 00 00"},  // saturated
        {[](Amf3Object* m) { m->setValue("v", 0.5); }, "05 3F E0 00 00 00 00 00 00"},
        {[](Amf3Object* m) { m->setValue("v", true); }, "03"},
        {[](Amf3Object* m) { m->setValue("v", std::string("x")); }, "06 03 78"},
        {[](Amf3Object* m) {
             // In 09 05 01 the 05 is the count 2 shifted left with the low bit set, and 01 is the
             // empty name that closes the associative part before the elements.
             m->setVectorValue("v", std::vector<int>{1, 2});
         },
         "09 05 01 04 01 04 02"},
        {[](Amf3Object* m) { m->setVectorValue("v", std::vector<long>{1}); },
         "09 03 01 05 3F F0 00 00 00 00 00 00"},
        {[](Amf3Object* m) { m->setVectorValue("v", std::vector<std::string>{"a"}); }, "09 03 01 06 03 61"},
        {[](Amf3Object* m) {
             // The inner object closes with its own 01; the one appended in the loop below closes
             // the outer message.
             Amf3Object* inner = Amf3Object::create();
             inner->setValue("c", 1);
             m->setVectorValue("v", std::vector<Amf3Object*>{inner});
         },
         "09 03 01 0A 0B 01 03 63 04 01 01"},
    };
    for (const Case& c : cases) {
        Amf3Object* m = Amf3Object::create();
        c.set(m);
        EXPECT_EQ(encoded(m), "0A 0B 01 03 76 " + std::string(c.bytes) + " 01");
    }
}

// Upper case sorts before lower case (44 for D, 61 for a), so insertion order does not show on the
// wire. The second setType overwrites the first, leaving a single "cmd" of 2.
TEST_F(Amf3ObjectTest, MembersInByteOrderAndReplacedInPlace) {
    Amf3Object* m = Amf3Object::create();
    m->setValue("avatar", 1);
    m->setValue("Density", 2);
    m->setType(1);
    m->setType(2);
    EXPECT_EQ(encoded(m),
              "0A 0B 01 0F 44 65 6E 73 69 74 79 04 02 0D 61 76 61 74 61 72 04 01 07 63 6D 64 04 02 01");
    EXPECT_EQ(m->getType(), 2);
}

// Doubles are cut towards zero and clamped to the int range, even by the long reader. NaN counts
// as a number and reads as 0, so the default 9 is not used; a string is not parsed, so "5" does
// give the default. A value set as a long can be read as a float because it is stored as a double.
TEST_F(Amf3ObjectTest, NumberReaders) {
    Amf3Object* m = Amf3Object::create();
    m->setValue("i", 42);
    m->setValue("d", 3.9);
    m->setValue("n", -3.9);
    m->setValue("big", 1e12);
    m->setValue("small", -1e12);
    m->setValue("nan", std::nan(""));
    m->setValue("l", 123456L);
    m->setValue("s", "5");
    EXPECT_EQ(m->getIntValue("i", 0), 42);
    EXPECT_EQ(m->getIntValue("d", 0), 3);
    EXPECT_EQ(m->getIntValue("n", 0), -3);
    EXPECT_EQ(m->getIntValue("big", 0), INT_MAX);
    EXPECT_EQ(m->getIntValue("small", 0), INT_MIN);
    EXPECT_EQ(m->getIntValue("nan", 9), 0);
    EXPECT_EQ(m->getIntValue("s", 9), 9);
    EXPECT_EQ(m->getIntValue("missing", 9), 9);
    EXPECT_EQ(m->getLongValue("i", 0), 42);
    EXPECT_EQ(m->getLongValue("d", 0), 3);
    EXPECT_EQ(m->getLongValue("l", 0), 123456);
    EXPECT_EQ(m->getLongValue("big", 0), INT_MAX);
    EXPECT_EQ(m->getLongValue("missing", 7), 7);
    EXPECT_EQ(m->getFloatValue("i", -1.0), -1.0);  // an integer is not a float
    EXPECT_EQ(m->getFloatValue("d", 0), 3.9);
    EXPECT_EQ(m->getFloatValue("l", 0), 123456.0);

    m->setValue("cmd", 10001.0);  // a script's command number
    EXPECT_EQ(m->getType(), 10001);
}

// A wrong type or a missing name gives the caller's default, but a null name gives the zero value
// of the return type whatever default was passed.
TEST_F(Amf3ObjectTest, OtherReadersAndNullNames) {
    Amf3Object* m = Amf3Object::create();
    m->setValue("b", true);
    m->setValue("s", "text");
    EXPECT_TRUE(m->getBoolValue("b", false));
    EXPECT_TRUE(m->getBoolValue("s", true));
    EXPECT_EQ(m->getStringValue("s", "d"), "text");
    EXPECT_EQ(m->getStringValue("b", "d"), "d");
    EXPECT_TRUE(m->hasValue("b"));
    EXPECT_FALSE(m->hasValue("x"));

    EXPECT_FALSE(m->hasValue(nullptr));
    EXPECT_EQ(m->getIntValue(nullptr, 5), 0);
    EXPECT_EQ(m->getLongValue(nullptr, 5), 0);
    EXPECT_EQ(m->getFloatValue(nullptr, 5.0), 0.0);
    EXPECT_FALSE(m->getBoolValue(nullptr, true));
    EXPECT_EQ(m->getStringValue(nullptr, "d"), "");
    EXPECT_EQ(m->getObjectValue(nullptr), nullptr);
    m->setValue(nullptr, 1);
    // An empty name encodes as the single byte 01, the same as the end marker.
    m->setValue("", 1);  // would end the dynamic members on the wire
    m->setValue("o", static_cast<Amf3Object*>(nullptr));
    // Only b and s are present: the null name, the empty name and the null object left nothing
    // behind.
    EXPECT_EQ(encoded(m), "0A 0B 01 03 62 03 03 73 06 09 74 65 78 74 01");
    EXPECT_EQ(m->dump(), "amf3");
}

// Object members are copied on the way in and again on the way out, so changing one means setting
// it again. Arrays are copied on the way in only: getObjectArray hands out the stored elements.
TEST_F(Amf3ObjectTest, ObjectsAreCopiedArraysShared) {
    Amf3Object* inner = Amf3Object::create();
    inner->setValue("x", 1);
    Amf3Object* m = Amf3Object::create();
    m->setValue("o", inner);
    m->setVectorValue("list", std::vector<Amf3Object*>{inner, inner});
    inner->setValue("x", 2);  // after the copy: not seen
    Amf3Object* got = m->getObjectValue("o");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getIntValue("x", 0), 1);
    got->setValue("x", 3);  // a copy: not seen either
    EXPECT_EQ(m->getObjectValue("o")->getIntValue("x", 0), 1);

    auto list = m->getObjectArray("list");
    ASSERT_EQ(list.size(), 2u);
    list[0]->setValue("x", 4);  // shared with the message
    EXPECT_EQ(m->getObjectArray("list")[0]->getIntValue("x", 0), 4);
    // The same inner object was passed twice, yet each slot got its own copy, so the write to the
    // first leaves the second at 1.
    EXPECT_EQ(m->getObjectArray("list")[1]->getIntValue("x", 0), 1);

    EXPECT_EQ(m->getObjectValue("missing"), nullptr);
    EXPECT_EQ(m->getObjectValue("list"), nullptr);
    EXPECT_TRUE(m->getObjectArray("missing").empty());
    // The single reference is the pool's, so a caller that wants to keep the object beyond the
    // next drain must retain it.
    EXPECT_EQ(got->getReferenceCount(), 1u);
    EXPECT_TRUE(engine::AutoreleasePool::getInstance()->contains(got));

    // A copy has its own reference count and its own members: replacing "o" in it leaves the
    // original's object in place.
    Amf3Object copy(*m);
    copy.setValue("o", 0);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_NE(m->getObjectValue("o"), nullptr);
}

TEST_F(Amf3ObjectTest, ArrayReaders) {
    // {"i": [1, 2.7, "x"], "d": [-5.5, 3]}
    Amf3Object* m = decoded(
        "0A 0B 01 03 69 09 07 01 04 01 05 40 05 99 99 99 99 99 9A 06 03 78 03 64 09 05 01 05 C0 16 00 00 00 "
        "00 00 00 04 03 01");
    ASSERT_NE(m, nullptr);
    // An element that is not a number becomes 0 instead of being skipped, so positions still match
    // the wire: 1, 2.7, "x" reads as 1, 2, 0.
    EXPECT_EQ(m->getIntArray("i"), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(m->getLongArray("d"), (std::vector<long>{-5, 3}));
    EXPECT_TRUE(m->getIntArray("missing").empty());

    // The root itself may be an array or a byte array; the readers called without a name then
    // apply to it. Here it is [5, {}], and both readers return two entries, one per element.
    Amf3Object* root = decoded("09 05 01 04 05 0A 0B 01 01");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getIntArray(), (std::vector<int>{5, 0}));
    EXPECT_EQ(root->getObjectArray().size(), 2u);
    EXPECT_TRUE(root->getByteArray().empty());
    Amf3Object* bytes = decoded("0C 07 01 02 FF");
    EXPECT_EQ(bytes->getByteArray(), (std::vector<unsigned char>{1, 2, 255}));
    EXPECT_TRUE(bytes->getIntArray().empty());
    EXPECT_FALSE(bytes->hasValue("x"));
}

// The byte after 0A packs the traits: 1B is one sealed member plus the dynamic bit (8), 13 is one
// sealed member without it. On a sealed root, setValue adds a sealed member, so after adding y the
// byte becomes 23, for two, with all names written before the values.
TEST_F(Amf3ObjectTest, SealedRootReadsAndWritesSealedMembers) {
    // class "P", sealed x = 1, dynamic z = 2
    Amf3Object* m = decoded("0A 1B 03 50 03 78 04 01 03 7A 04 02 01");
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->hasValue("x"));  // dynamic root: sealed members are not visible
    EXPECT_EQ(m->getIntValue("z", 0), 2);

    Amf3Object* typed =
        decoded("0A 13 03 50 03 78 04 01 03 7A 04 02");  // sealed only; trailing bytes ignored
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getIntValue("x", 0), 1);
    EXPECT_FALSE(typed->hasValue("z"));
    typed->setValue("y", 5);
    typed->setValue("x", 3);
    EXPECT_EQ(encoded(typed), "0A 23 03 50 03 78 03 79 04 03 04 05");
}

TEST_F(Amf3ObjectTest, DecodeFailuresAndExtraBytes) {
    Amf3Object* m = decoded("0A 0B 01 01 05 06");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(encoded(m), "0A 0B 01 01");
    // In turn: a marker AMF3 does not define, an object cut off before its end, a reference to a
    // string never sent, and a member that refers back to the object still being read, which would
    // form a cycle.
    for (const char* bad : {"12", "0A 0B 01", "06 02", "0A 0B 01 03 61 0A 00 01"})
        EXPECT_EQ(decoded(bad), nullptr) << bad;
    PacketBuffer* empty = PacketBuffer::create();
    EXPECT_EQ(Amf3Utils::decodeObject(empty), nullptr);
    empty->release();
    EXPECT_EQ(Amf3Utils::decodeObject(nullptr), nullptr);
    EXPECT_EQ(Amf3Utils::encodeObject(nullptr), nullptr);
}

// The dump has its own layout, with uneven tabs and a comma after the last entry, so it is
// compared as exact text and is not valid JSON.
TEST_F(Amf3ObjectTest, DumpFull) {
    Amf3Object* inner = Amf3Object::create();
    inner->setValue("k", "v");
    Amf3Object* m = Amf3Object::create();
    m->setValue("i", 1);
    m->setValue("d", 0.5);
    m->setValue("o", inner);
    m->setVectorValue("a", std::vector<int>{7});
    EXPECT_EQ(m->dump(true),
              "{\n\"dynamic\":true,"
              "\n\"a\":\t[\n7\t,\n\t],"
              "\n\"d\":0.500000,"
              "\n\"i\":1,"
              "\n\"o\":\t\t{\n\t\t\"dynamic\":true,\n\t\t\"k\":\"v\",\n\t\t},"
              "\n}");
    // Unlike hasValue, the dump lists the sealed x next to the dynamic z, and it shows a null
    // member.
    Amf3Object* typed = decoded("0A 1B 03 50 03 78 0C 03 09 03 7A 01 01");
    EXPECT_EQ(typed->dump(true), "{\n\"dynamic\":true,\n\"x\":\t[\n\t9,\n\t],\n\"z\":null,\n}");
}

TEST_F(Amf3ObjectTest, DecodeFromFileThroughSearchPaths) {
    testsupport::TempDir folder;
    const std::string dir = folder.folder();
    auto* files = engine::FileUtils::getInstance();
    files->createDirectory(dir + "data");
    auto bytes = hex("0A 0B 01 07 63 6D 64 04 01 01");
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the decoder opens the file.
    std::ofstream(dir + "data/msg.amf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(dir + "data/bad.amf", std::ios::binary) << "\x12";
    files->addSearchPath(dir, true);
    Amf3Object* m = Amf3Utils::decodeFromFile("data/msg.amf");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getType(), 1);
    EXPECT_EQ(Amf3Utils::decodeFromFile("data/bad.amf"), nullptr);
    EXPECT_EQ(Amf3Utils::decodeFromFile("data/none.amf"), nullptr);
    files->reset();
    files->removeDirectory(dir);
}

}  // namespace
