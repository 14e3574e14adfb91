/*
 * Tests the AMF 3 decoder against hand-written byte strings and against the output of the encoder.
 * The table of cases feeds one parameterised test, which decodes the bytes, requires that all of
 * them were used and hands the value to the check of that case. The separate tests cover bytes
 * after the value, the life of the reference tables, and values that are kept after the decoded
 * tree they came from is gone.
 */
#include "amf3/Decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>

#include "Hex.h"
#include "amf3/Encoder.h"

using namespace amf3;
using namespace amf3test;

namespace {

// Bytes as other AMF 3 writers produce them, references included, with a check of the result.
struct ForeignCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    const char* bytes;
    std::function<void(const Value&)> check;
};

// Expects an array. An index past its end throws, which GoogleTest reports as a failure of that
// one test.
const Value& at(const Value& v, size_t i) {
    return v.asArray()->dense.at(i);
}
const Value& member(const Value& v, const std::string& name) {
    const Object& o = *v.asObject();
    // Sealed members are looked up first, then the dynamic ones, so a check need not know where
    // the decoder put a name. A name found in neither throws.
    if (auto s = o.sealed(name)) return *s;
    const Value* m = o.dynamicMembers.find(name);
    if (!m) throw std::out_of_range(name);
    return *m;
}

class ForeignBytes : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignBytes, Decodes) {
    Bytes bytes = hex(GetParam().bytes);
    DecodeResult r = decode(bytes);
    // An assertion and not an expectation: after a failed decode there is no value for the check
    // to look into.
    ASSERT_TRUE(r) << r.error;
    // Catches a decoder that stops early, and also a case whose byte string is longer than its
    // value.
    EXPECT_EQ(r.consumed, bytes.size());
    GetParam().check(r.value);
}

// How to read the bytes: the number after a marker has its lowest bit set when the content
// follows, and the other bits give the length, so 05 after 06 means a string of two bytes. With
// the bit clear the rest is an index, so 06 00 is string 0. Objects, arrays, dates and the like
// share one table in which the outermost value is entry 0; the first value inside an array is
// therefore entry 1 and is referred to as 02.
INSTANTIATE_TEST_SUITE_P(
    Amf3, ForeignBytes,
    ::testing::Values(
        ForeignCase{"scalars", "09 0D 01 00 01 02 03 04 C0 80 80 00 05 40 09 21 FB 54 44 2D 18",
                    [](const Value& v) {
                        EXPECT_TRUE(at(v, 0).is(Type::Undefined));
                        EXPECT_TRUE(at(v, 1).is(Type::Null));
                        EXPECT_TRUE(at(v, 2).is(Type::False));
                        EXPECT_TRUE(at(v, 3).asBool());
                        // The lowest integer that fits in 29 bits. C0 80 80 00 holds 40 hex
                        // shifted left by 22, which is 268435456; that is the sign bit, so
                        // 536870912 is subtracted.
                        EXPECT_EQ(at(v, 4).asInteger(), -268435456);
                        EXPECT_DOUBLE_EQ(at(v, 5).asDouble(), 3.141592653589793);
                    }},
        ForeignCase{"string_reference", "09 05 01 06 05 61 62 06 00",
                    [](const Value& v) { EXPECT_EQ(*at(v, 1).asString(), "ab"); }},
        // The empty string is never a table entry, so index 0 is still "ab".
        ForeignCase{"empty_string_not_remembered", "09 07 01 06 01 06 05 61 62 06 00",
                    [](const Value& v) { EXPECT_EQ(*at(v, 2).asString(), "ab"); }},
        ForeignCase{"member_name_reference", "09 05 01 0A 0B 01 03 61 04 01 01 0A 0B 01 00 04 02 01",
                    [](const Value& v) { EXPECT_EQ(member(at(v, 1), "a").asInteger(), 2); }},
        ForeignCase{"sealed_typed_object", "0A 23 03 50 03 78 03 79 04 01 04 02",
                    [](const Value& v) {
                        // 23 is 100011 in binary: object inline, traits inline, not
                        // externalizable, not dynamic, and two sealed names. After the class name
                        // come both names, "x" and "y", and only then their values.
                        const Object& o = *v.asObject();
                        EXPECT_EQ(o.traits().className, "P");
                        EXPECT_FALSE(o.traits().dynamic);
                        EXPECT_EQ(member(v, "y").asInteger(), 2);
                    }},
        ForeignCase{"traits_reference", "09 05 01 0A 23 03 50 03 78 03 79 04 01 04 02 0A 01 04 03 04 04",
                    [](const Value& v) {
                        // In the second object, 01 means an inline object with traits taken from
                        // entry 0, so just the two values 3 and 4 follow.
                        EXPECT_EQ(at(v, 1).asObject()->traits().className, "P");
                        EXPECT_EQ(member(at(v, 1), "x").asInteger(), 3);
                        EXPECT_EQ(member(at(v, 1), "y").asInteger(), 4);
                    }},
        // Class name "P" from the string table, sealed name inline.
        ForeignCase{"class_name_reference", "09 05 01 06 03 50 0A 13 00 03 78 04 09",
                    [](const Value& v) {
                        // 13 announces one sealed member and no dynamic ones. The 00 after it is
                        // string 0, the "P" read as the first element.
                        EXPECT_EQ(at(v, 1).asObject()->traits().className, "P");
                        EXPECT_EQ(member(at(v, 1), "x").asInteger(), 9);
                    }},
        // A reference is a copy: changing one record must not change the other.
        ForeignCase{"object_reference_copies", "09 05 01 0A 0B 01 03 61 04 01 01 0A 02",
                    [](const Value& v) {
                        Value first = at(v, 0), second = at(v, 1);
                        // 0A 02 refers to object 1, the first element, since the array itself is
                        // entry 0. The two must be equal in content without sharing storage.
                        EXPECT_EQ(first, second);
                        EXPECT_FALSE(first.sameAs(second));
                        first.asObject()->dynamicMembers.set("a", Value::integer(9));
                        EXPECT_EQ(member(second, "a").asInteger(), 1);
                    }},
        ForeignCase{"string_reference_shares", "09 05 01 06 05 61 62 06 00",
                    [](const Value& v) { EXPECT_TRUE(at(v, 0).sameAs(at(v, 1))); }},
        ForeignCase{"sealed_and_dynamic", "0A 1B 03 50 03 78 04 05 03 7A 04 06 01",
                    [](const Value& v) {
                        // 1B is 11011 in binary: one sealed member and the dynamic bit. The value
                        // of "x" comes first, then name and value pairs until the empty name 01.
                        EXPECT_EQ(v.asObject()->sealed("x")->asInteger(), 5);
                        EXPECT_EQ(v.asObject()->dynamicMembers.find("z")->asInteger(), 6);
                    }},
        ForeignCase{"array_associative", "09 03 03 6B 06 03 76 01 04 07",
                    [](const Value& v) {
                        // The named part comes before the dense part: "k" with the string "v",
                        // then the empty name 01, then the one dense element announced by 03.
                        ASSERT_EQ(v.asArray()->associative.size(), 1u);
                        EXPECT_EQ(v.asArray()->associative[0].first, "k");
                        EXPECT_EQ(at(v, 0).asInteger(), 7);
                    }},
        ForeignCase{"date", "08 01 42 6D 1A 94 A2 00 00 00",
                    [](const Value& v) {
                        // A date has no length, so 01 only says that it is inline; the eight bytes
                        // after it are a big-endian double.
                        EXPECT_TRUE(v.is(Type::Date));
                        EXPECT_DOUBLE_EQ(v.asDouble(), 1e12);
                    }},
        ForeignCase{"xml_document_and_reference", "09 05 01 07 09 3C 61 2F 3E 07 02",
                    [](const Value& v) {
                        // 09 announces four bytes, the text "<a/>", and 07 02 refers back to that
                        // document as object 1.
                        EXPECT_TRUE(at(v, 0).is(Type::XmlDocument));
                        EXPECT_EQ(*at(v, 1).asString(), "<a/>");
                    }},
        ForeignCase{"xml", "0B 09 3C 61 2F 3E", [](const Value& v) { EXPECT_EQ(*v.asString(), "<a/>"); }},
        ForeignCase{"byte_array_and_reference", "09 05 01 0C 07 01 02 03 0C 02",
                    [](const Value& v) {
                        // Equal bytes but separate storage: like an object, a byte array that is
                        // referred to comes out as a copy.
                        EXPECT_EQ(bytesOf(at(v, 1)), (Bytes{1, 2, 3}));
                        EXPECT_FALSE(at(v, 0).sameAs(at(v, 1)));
                    }},
        ForeignCase{"date_reference", "09 05 01 08 01 3F F0 00 00 00 00 00 00 08 02",
                    [](const Value& v) { EXPECT_EQ(at(v, 1).asDouble(), 1.0); }},
        ForeignCase{"vector_int", "0D 05 00 FF FF FF FF 00 00 00 02",
                    [](const Value& v) {
                        // Items are plain four-byte big-endian numbers, not the variable-length
                        // integers used elsewhere, so FF FF FF FF is -1.
                        EXPECT_EQ(v.asVectorInt()->items, (std::vector<int32_t>{-1, 2}));
                    }},
        ForeignCase{"vector_uint_fixed", "0E 03 01 FF FF FF FF",
                    [](const Value& v) {
                        // The byte after the count is the fixed-length flag. The item needs all 32
                        // bits, more than a plain AMF 3 integer can hold.
                        EXPECT_TRUE(v.asVectorUint()->fixed);
                        EXPECT_EQ(v.asVectorUint()->items[0], 0xFFFFFFFFu);
                    }},
        ForeignCase{"vector_double", "0F 03 00 3F F0 00 00 00 00 00 00",
                    [](const Value& v) { EXPECT_EQ(v.asVectorDouble()->items, (std::vector<double>{1.0})); }},
        ForeignCase{"vector_object", "10 05 00 03 50 0A 0B 01 01 01",
                    [](const Value& v) {
                        // The item type name "P" stands once before the items. The items keep
                        // their own markers, so a null can follow an object.
                        EXPECT_EQ(v.asVectorObject()->typeName, "P");
                        EXPECT_TRUE(v.asVectorObject()->items[1].is(Type::Null));
                    }},
        ForeignCase{"dictionary", "11 05 01 06 03 6B 04 01 0A 0B 01 01 03",
                    [](const Value& v) {
                        // 05 announces two entries and 01 the weak keys. Keys are full values,
                        // here a string and then an empty object.
                        const Dictionary& d = *v.asDictionary();
                        EXPECT_TRUE(d.weakKeys);
                        ASSERT_EQ(d.entries.size(), 2u);
                        EXPECT_EQ(*d.entries[0].first.asString(), "k");
                        EXPECT_TRUE(d.entries[1].first.is(Type::Object));
                        EXPECT_TRUE(d.entries[1].second.asBool());
                    }},
        // Strings, traits and objects of nested values share the three tables of one decode.
        ForeignCase{
            "nested_tables",
            "0A 0B 01 07 63 6D 64 04 CE 13 09 6D 61 70 73 09 05 01 0A 0B 01 00 04 01 01 0A 01 00 04 02 01 01",
            [](const Value& v) {
                // CE 13 is 78 * 128 + 19 = 10003.
                EXPECT_EQ(member(v, "cmd").asInteger(), 10003);
                const Value& maps = member(v, "maps");
                // Both inner objects write their member name as 00, which is "cmd" from the outer
                // object. The second also takes its traits from entry 0, those of the outer
                // object.
                EXPECT_EQ(member(at(maps, 0), "cmd").asInteger(), 1);
                EXPECT_EQ(member(at(maps, 1), "cmd").asInteger(), 2);
            }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Amf3Decoder, IgnoresBytesAfterTheValue) {
    DecodeResult r = decode(hex("0A 0B 01 01 FF FF 07"));
    ASSERT_TRUE(r);
    // The empty object takes four bytes: marker, traits, empty class name and the empty name that
    // ends the members. What follows is no error, and consumed tells the caller where it begins.
    EXPECT_EQ(r.consumed, 4u);
    EXPECT_TRUE(r.value.asObject()->dynamicMembers.empty());
}

TEST(Amf3Decoder, TablesAreFreshPerDecode) {
    // Puts "ab" into string entry 0. If the tables outlived the call, the 06 00 below would find
    // it and wrongly succeed.
    ASSERT_TRUE(decode(hex("06 05 61 62")));
    EXPECT_FALSE(decode(hex("06 00")));  // string reference into an earlier decode
    EXPECT_FALSE(decode(hex("0A 01")));  // traits reference
    EXPECT_FALSE(decode(hex("0A 00")));  // object reference
}

// Values that a repeated name replaces in an inner object ("a" an object, "s" a string) stay valid
// for the object and string references that name them after that object has ended.
TEST(Amf3Decoder, RepeatedNamesKeepWhatLaterReferencesName) {
    Value t, b;
    {
        // Inside "o", the name reference 02 repeats "a" and 06 repeats "s", so the integers 2 and
        // 3 replace an object and a string. After "o" has ended, 0A 04 names object 2, the
        // replaced {x: 1}, and 06 08 names string 4, the replaced "str".
        DecodeResult r = decode(
            hex("0A 0B 01 03 6F 0A 01 03 61 0A 01 03 78 04 01 01 02 04 02 03 73 06 07 73 74 72 06 04 03 01 "
                "03 62 0A 04 03 74 06 08 01"));
        ASSERT_TRUE(r) << r.error;
        const Members& m = std::as_const(r.value).asObject()->dynamicMembers;
        const Members& o = std::as_const(*m.find("o")).asObject()->dynamicMembers;
        // Two entries and not four: a repeated name overwrites its value and adds no second
        // member.
        EXPECT_EQ(o.size(), 2u);
        EXPECT_EQ(o.find("a")->asInteger(), 2);
        EXPECT_EQ(o.find("s")->asInteger(), 3);
        // Taken out so that they are checked below, after the decoded tree has been destroyed.
        t = *m.find("t");
        b = *m.find("b");
    }
    EXPECT_EQ(*t.asString(), "str");
    ASSERT_TRUE(b.is(Type::Object));
    EXPECT_EQ(std::as_const(b).asObject()->dynamicMembers.find("x")->asInteger(), 1);
}

// A decoded tree is freed in one go; parts held outside it, values put into it and names kept on
// the heap must survive that or be freed with it (the sanitizers' leak check sees the latter).
TEST(Amf3Decoder, PartsOfADecodedTreeOutliveIt) {
    Value tree = Value::dynamicObject();
    Value inner = Value::dynamicObject();
    inner.asObject()->dynamicMembers.set("x", Value::integer(1));
    Array list;
    list.dense.push_back(Value::string("item"));
    Members& m = tree.asObject()->dynamicMembers;
    m.set("a", inner);
    m.set("s", Value::string("text"));
    m.set("l", Value::array(std::move(list)));
    Bytes bytes = encode(tree);

    Value a, s, item;
    {
        DecodeResult r = decode(bytes);
        ASSERT_TRUE(r) << r.error;
        const Object& root = *std::as_const(r.value).asObject();
        // Three kinds of part are kept: an object, a string and an element of a nested array. The
        // tree goes away at the end of this block, and the checks follow it.
        a = *root.dynamicMembers.find("a");
        s = *root.dynamicMembers.find("s");
        item = std::as_const(*root.dynamicMembers.find("l")).asArray()->dense[0];
    }
    EXPECT_EQ(std::as_const(a).asObject()->dynamicMembers.find("x")->asInteger(), 1);
    EXPECT_EQ(*s.asString(), "text");
    EXPECT_EQ(*item.asString(), "item");

    // The first round leaves the added string to be freed with the tree; the second keeps a copy
    // that has to outlive it.
    for (bool keepCopy : {false, true}) {
        DecodeResult r = decode(bytes);
        ASSERT_TRUE(r) << r.error;
        // A hundred characters are too long for a typical std::string to hold in place, so the
        // text needs memory of its own.
        r.value.asObject()->dynamicMembers.set("h", Value::string(std::string(100, 'h')));
        if (keepCopy) s = *std::as_const(r.value).asObject()->dynamicMembers.find("h");
    }
    EXPECT_EQ(*s.asString(), std::string(100, 'h'));

    Value named = Value::dynamicObject();
    // Covers names that need their own heap memory, which must come through the round trip and be
    // freed with the tree.
    named.asObject()->dynamicMembers.set("a member name longer than fits in place", Value::integer(1));
    DecodeResult r = decode(encode(named));
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.value == named);
}

}  // namespace
