/*
 * Pins the encoder to exact bytes, then checks it against the decoder. The parameterized cases
 * turn a value into bytes and compare them with expected hex; the later tests cover values that
 * must be refused, a trip through encode, decode and encode again, and the value operations clone
 * and setSealed. A refusal shows up as an empty byte result, so a successful encode has to return
 * at least one byte.
 */
#include "amf3/Encoder.h"

#include <gtest/gtest.h>

#include <limits>

#include "Hex.h"
#include "amf3/Decoder.h"

using namespace amf3;
using namespace amf3test;

namespace {

struct EncodeCase {
    const char* name;
    Value value;
    const char* bytes;
};

class EncodeForms : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeForms, WritesExactBytes) {
    // Both sides pass through toHex, so the spacing used in the table does not matter and a
    // mismatch prints as readable hex instead of raw bytes.
    EXPECT_EQ(toHex(encode(GetParam().value)), toHex(hex(GetParam().bytes)));
}

// Starts from traits without sealed names and lets setSealed add each name together with its
// value, which keeps the two lists the same length. The order of the list is the order on the
// wire: {x, y} gives the names 03 78 03 79 and then the values 04 01 04 02.
Object typed(const char* cls, std::vector<std::pair<std::string, Value>> sealed, bool dynamic) {
    Object o(Traits{cls, {}, dynamic, false});
    for (auto& [n, v] : sealed) o.setSealed(n, v);
    return o;
}

// Lengths are written as length << 1 | 1, so "cmd" starts with 07. Integers use seven bits per
// byte with the high bit as continuation: 10003 is 78 * 128 + 19, hence CE 13. A fourth byte
// carries eight bits, which gives 29 in total; the cases on both sides of that signed range show
// the switch from marker 04 to a double with marker 05. Object headers hold the sealed count above
// four flag bits: 23 is two sealed names, 0B is dynamic with none.
INSTANTIATE_TEST_SUITE_P(
    Amf3, EncodeForms,
    ::testing::Values(
        EncodeCase{"login_reply", dyn({{"cmd", Value::integer(10003)}, {"sid", Value::string("ab")}}),
                   "0A 0B 01 07 63 6D 64 04 CE 13 07 73 69 64 06 05 61 62 01"},
        EncodeCase{"empty_message", Value::dynamicObject(), "0A 0B 01 01"},
        EncodeCase{"int_max29", Value::integer(268435455), "04 BF FF FF FF"},
        EncodeCase{"int_min29", Value::integer(-268435456), "04 C0 80 80 00"},
        EncodeCase{"int_above29_as_double", Value::integer(268435456), "05 41 B0 00 00 00 00 00 00"},
        EncodeCase{"int_below29_as_double", Value::integer(-268435457), "05 C1 B0 00 00 01 00 00 00"},
        EncodeCase{"int_minus_one", Value::integer(-1), "04 FF FF FF FF"},
        EncodeCase{"int_two_bytes", Value::integer(128), "04 81 00"},
        EncodeCase{"int_three_bytes", Value::integer(16384), "04 81 80 00"},
        EncodeCase{"double", Value::number(1.5), "05 3F F8 00 00 00 00 00 00"},
        EncodeCase{"booleans", dense({Value::boolean(false), Value::boolean(true)}), "09 05 01 02 03"},
        EncodeCase{"empty_string", Value::string(""), "06 01"},
        EncodeCase{"utf8_string", Value::string("\xC3\xA9"), "06 05 C3 A9"},
        EncodeCase{"members_in_byte_order",
                   dyn({{"avatar", Value::integer(1)}, {"Density", Value::number(2.0)}}),
                   "0A 0B 01 0F 44 65 6E 73 69 74 79 05 40 00 00 00 00 00 00 00 0D 61 76 61 74 61 72 04 01 01"},
        // Repeated strings and objects are written again, never as references.
        EncodeCase{"no_references",
                   dense({Value::string("ab"), Value::string("ab"), Value::dynamicObject(), Value::dynamicObject()}),
                   "09 09 01 06 05 61 62 06 05 61 62 0A 0B 01 01 0A 0B 01 01"},
        EncodeCase{"sealed_typed", Value::object(typed("P", {{"x", Value::integer(1)}, {"y", Value::integer(2)}}, false)),
                   "0A 23 03 50 03 78 03 79 04 01 04 02"},
        EncodeCase{"sealed_and_dynamic",
                   [] {
                       // Header 1B is one sealed name (10), dynamic (08) and inline object and
                       // traits (03). The sealed value follows the names directly, then come the
                       // dynamic pairs, closed by the empty name 01.
                       auto v = Value::object(typed("P", {{"x", Value::integer(5)}}, true));
                       v.asObject()->dynamicMembers.set("z", Value::integer(6));
                       return v;
                   }(),
                   "0A 1B 03 50 03 78 04 05 03 7A 04 06 01"},
        EncodeCase{"byte_array", Value::byteArray(Bytes{1, 2, 3}), "0C 07 01 02 03"},
        EncodeCase{"null_undefined", dense({Value::null(), Value::undefined()}), "09 05 01 01 00"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty name is what ends a list of name and value pairs, so a member with that name would cut
// the list short for a reader. The test tries it in an object and in the associative part of an
// array.
TEST(Amf3Encoder, RefusesWhatTheFormatCannotCarry) {
    auto emptyName = dyn({{"", Value::integer(1)}});
    EXPECT_TRUE(encode(emptyName).empty());
    Array a;
    a.associative.emplace_back("", Value::null());
    EXPECT_TRUE(encode(Value::array(std::move(a))).empty());
    // Two sealed names with only one value: a reader takes one value per name, so the bytes after
    // this object would be read as the missing one.
    Object missingSealed(Traits{"P", {"x", "y"}, false, false});
    missingSealed.sealedValues.push_back(Value::integer(1));
    EXPECT_TRUE(encode(Value::object(std::move(missingSealed))).empty());
}

// Values of every kind survive encode -> decode -> encode unchanged.
TEST(Amf3Encoder, RoundTripsEveryKind) {
    Array mixed;
    mixed.associative.emplace_back("k", Value::string("v"));
    // NaN differs from itself under plain double comparison, yet the equality check below expects
    // the decoded array to equal this one, so Value's == has to match NaN with NaN.
    mixed.dense = {Value::integer(7), Value::number(std::numeric_limits<double>::quiet_NaN())};
    // Expected as 0A, then 07 for inline object, inline traits and externalizable, then 0D for a
    // name of six bytes. There is no payload, so the output ends with the name.
    Object external(Traits{"flex.X", {}, false, true});
    Dictionary dict;
    dict.weakKeys = true;
    dict.entries.emplace_back(Value::string("k"), Value::integer(1));
    // An object as key, to show that dictionary keys are not limited to strings.
    dict.entries.emplace_back(Value::dynamicObject(), Value::null());
    std::vector<Value> values = {
        Value::undefined(),
        Value::null(),
        Value::boolean(false),
        Value::boolean(true),
        Value::integer(-5),
        Value::integer(std::numeric_limits<int32_t>::min()),
        Value::number(-0.0),
        Value::string("text"),
        Value::xmlDocument("<a/>"),
        Value::xml("<b/>"),
        Value::date(1.5e12),
        Value::array(std::move(mixed)),
        Value::object(typed("P", {{"x", Value::integer(1)}, {"s", Value::string("x")}}, true)),
        Value::byteArray(Bytes{0, 255}),
        Value::vectorInt({true, {-1, 0, 7}}),
        Value::vectorUint({false, {0xFFFFFFFF}}),
        Value::vectorDouble({false, {1.0, -2.5}}),
        Value::vectorObject({false, "P", {Value::dynamicObject(), Value::null()}}),
        Value::dictionary(std::move(dict))};
    for (const auto& v : values) {
        Bytes bytes = encode(v);
        // Stops here on a refusal, so that decode is not blamed for empty input; the message gives
        // the numeric type of the value that failed.
        ASSERT_FALSE(bytes.empty()) << static_cast<int>(v.type());
        DecodeResult r = decode(bytes);
        ASSERT_TRUE(r) << r.error << " for " << toHex(bytes);
        // Catches a decoder that stops early and still reports success.
        EXPECT_EQ(r.consumed, bytes.size());
        // Comparing bytes also catches what == on doubles would let pass, such as -0.0 coming back
        // as 0.0.
        EXPECT_EQ(toHex(encode(r.value)), toHex(bytes));
        // An integer outside 29 bits, such as the int32 minimum, is written as a double and comes
        // back as one, so it cannot be expected to equal the original. Integers are therefore
        // checked by their bytes alone.
        if (v.type() != Type::Integer) {
            EXPECT_TRUE(r.value == v) << toHex(bytes);
        }
    }
    // The externalizer's bytes are written as they stand; reading them back needs the class.
    EXPECT_EQ(toHex(encode(Value::object(std::move(external)))), "0A 07 0D 66 6C 65 78 2E 58");
}

TEST(Amf3Value, CloneSharesNothing) {
    auto inner = dyn({{"a", Value::integer(1)}});
    // The same value goes in twice, so the test also fails for a clone that uses one new object
    // for both elements.
    auto outer = dense({inner, inner});
    auto copy = clone(outer);
    EXPECT_TRUE(copy == outer);
    // Changes the first element of the copy only; the original and the copy's second element must
    // both still hold 1.
    copy.asArray()->dense[0].asObject()->dynamicMembers.set("a", Value::integer(2));
    EXPECT_EQ(inner.asObject()->dynamicMembers.find("a")->asInteger(), 1);
    EXPECT_EQ(copy.asArray()->dense[1].asObject()->dynamicMembers.find("a")->asInteger(), 1);
}

// Setting a name that is already sealed must replace its value in place. Appending it again, or
// moving it, would change the names and their order in the encoded traits. Looking up an unknown
// name gives a null pointer.
TEST(Amf3Value, SetSealedKeepsPosition) {
    Object o = typed("", {{"a", Value::integer(1)}, {"b", Value::integer(2)}}, false);
    o.setSealed("a", Value::integer(3));
    ASSERT_EQ(o.traits().sealedNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o.sealed("a")->asInteger(), 3);
    EXPECT_EQ(o.sealed("missing"), nullptr);
}

}  // namespace
