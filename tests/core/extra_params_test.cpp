#include "core/ExtraParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

struct TextFormCase {
    const char* label;
    std::function<void(ExtraParams&)> set;
    std::string text;
    int32_t asInt;
    float asFloat;
    bool asBool;
};

class ExtraParamsTextForms : public testing::TestWithParam<TextFormCase> {};

TEST_P(ExtraParamsTextForms, StoresTextAndConvertsOnRead) {
    const TextFormCase& c = GetParam();
    ExtraParams bag;
    c.set(bag);
    EXPECT_TRUE(bag.hasProperty("k"));
    EXPECT_EQ(bag.getStringValue("k"), c.text);
    EXPECT_EQ(bag.getIntValue("k"), c.asInt);
    EXPECT_EQ(bag.getLongValue("k"), c.asInt);
    EXPECT_FLOAT_EQ(bag.getFloatValue("k"), c.asFloat);
    EXPECT_EQ(bag.getBoolValue("k"), c.asBool);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ExtraParamsTextForms,
    testing::Values(
        TextFormCase{"int", [](ExtraParams& b) { b.setValue("k", 7); }, "7", 7, 7.0f, false},
        TextFormCase{"negative", [](ExtraParams& b) { b.setValue("k", -42); }, "-42", -42, -42.0f, false},
        TextFormCase{"long", [](ExtraParams& b) { b.setValue("k", 123456L); }, "123456", 123456, 123456.0f,
                     false},
        TextFormCase{"long saturates", [](ExtraParams& b) { b.setValue("k", 1L << 40); }, "2147483647",
                     2147483647, 2147483647.0f, false},
        TextFormCase{"float", [](ExtraParams& b) { b.setValue("k", 2.5f); }, "2.500000", 2, 2.5f, false},
        TextFormCase{"double", [](ExtraParams& b) { b.setValue("k", -0.125); }, "-0.125000", 0, -0.125f,
                     false},
        TextFormCase{"true", [](ExtraParams& b) { b.setValue("k", true); }, "true", 0, 0.0f, true},
        TextFormCase{"false", [](ExtraParams& b) { b.setValue("k", false); }, "false", 0, 0.0f, false},
        TextFormCase{"True is not true", [](ExtraParams& b) { b.setValue("k", "True"); }, "True", 0, 0.0f,
                     false},
        TextFormCase{"number prefix", [](ExtraParams& b) { b.setValue("k", " \t-12.5e1xyz"); },
                     " \t-12.5e1xyz", -12, -125.0f, false},
        TextFormCase{"plus sign", [](ExtraParams& b) { b.setValue("k", "+3"); }, "+3", 3, 3.0f, false},
        TextFormCase{"dangling exponent", [](ExtraParams& b) { b.setValue("k", "4e"); }, "4e", 4, 4.0f,
                     false},
        TextFormCase{"leading point", [](ExtraParams& b) { b.setValue("k", ".5"); }, ".5", 0, 0.5f, false},
        TextFormCase{"not a number", [](ExtraParams& b) { b.setValue("k", std::string("abc")); }, "abc", 0,
                     0.0f, false},
        // Only decimal forms are numbers: strtod's extras must not leak through.
        TextFormCase{"hex", [](ExtraParams& b) { b.setValue("k", "0x10"); }, "0x10", 0, 0.0f, false},
        TextFormCase{"inf word", [](ExtraParams& b) { b.setValue("k", "inf"); }, "inf", 0, 0.0f, false},
        TextFormCase{"int overflow saturates", [](ExtraParams& b) { b.setValue("k", "-99999999999"); },
                     "-99999999999", std::numeric_limits<int32_t>::min(), -99999999999.0f, false}),
    [](const testing::TestParamInfo<TextFormCase>& info) {
        std::string name = info.param.label;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(ExtraParams, HugeDoublesKeepTheirWholeTextAndNarrowToInfinity) {
    ExtraParams bag;
    bag.setValue("k", 1e300);
    const std::string text = bag.getStringValue("k");
    EXPECT_EQ(text.size(), 301u + 7u);  // 301 digits, the point and six decimals
    EXPECT_EQ(text.substr(0, 2), "10");
    EXPECT_EQ(text.substr(text.size() - 7), ".000000");
    EXPECT_TRUE(std::isinf(bag.getFloatValue("k")));
    EXPECT_EQ(bag.getIntValue("k"), std::numeric_limits<int32_t>::max());

    bag.setValue("k", -std::numeric_limits<double>::max());
    EXPECT_EQ(bag.getStringValue("k").size(), 1u + 309u + 7u);
    EXPECT_EQ(bag.getFloatValue("k"), -std::numeric_limits<float>::infinity());
}

TEST(ExtraParams, MissingAndNullKeysGiveDefaults) {
    ExtraParams bag;
    bag.setValue(nullptr, 5);
    bag.setValue(nullptr, "x");
    bag.setVectorValue(nullptr, {1});
    bag.setVoidValue(nullptr, &bag);
    EXPECT_TRUE(bag.getValues().empty());
    for (const char* key : {static_cast<const char*>(nullptr), "absent"}) {
        EXPECT_FALSE(bag.hasProperty(key));
        EXPECT_EQ(bag.getStringValue(key), "");
        EXPECT_EQ(bag.getIntValue(key), 0);
        EXPECT_EQ(bag.getLongValue(key), 0);
        EXPECT_EQ(bag.getFloatValue(key), 0.0f);
        EXPECT_FALSE(bag.getBoolValue(key));
        EXPECT_TRUE(bag.getIntVector(key).empty());
        EXPECT_TRUE(bag.getIntMapValue(key).empty());
        EXPECT_EQ(bag.getVoidPointValue(key), nullptr);
    }
}

TEST(ExtraParams, NullStringValueLeavesTheEntry) {
    ExtraParams bag;
    bag.setValue("k", "kept");
    bag.setValue("k", static_cast<const char*>(nullptr));
    EXPECT_EQ(bag.getStringValue("k"), "kept");
}

TEST(ExtraParams, TheFourMapsAreIndependent) {
    ExtraParams bag;
    int target = 0;
    bag.setVectorValue("list", {1, 2});
    bag.setMapValue("list", {{3, 4}});
    bag.setVoidValue("list", &target);
    EXPECT_FALSE(bag.hasProperty("list"));
    EXPECT_EQ(bag.getStringValue("list"), "");
    bag.setValue("list", "text");
    EXPECT_EQ(bag.getIntVector("list"), (ExtraParams::IntVector{1, 2}));
    EXPECT_EQ(bag.getIntMapValue("list"), (ExtraParams::IntMap{{3, 4}}));
    EXPECT_EQ(bag.getVoidPointValue("list"), &target);
    EXPECT_EQ(bag.getStringValue("list"), "text");

    bag.setVectorValue("list", {9});
    EXPECT_EQ(bag.getIntVector("list"), (ExtraParams::IntVector{9}));
}

TEST(ExtraParams, CopiesAreIndependentValuesWithTheirOwnIdentity) {
    int target = 0;
    ExtraParams original;
    original.setValue("k", 1);
    original.setVectorValue("v", {1});
    original.setVoidValue("p", &target);
    original.retain();
    original._luaID = 7;

    ExtraParams copy(original);
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_EQ(copy._luaID, 0);
    copy.setValue("k", 2);
    copy.setVectorValue("v", {2});
    EXPECT_EQ(original.getIntValue("k"), 1);
    EXPECT_EQ(original.getIntVector("v"), (ExtraParams::IntVector{1}));
    EXPECT_EQ(copy.getVoidPointValue("p"), &target);  // pointers are shared, not their targets

    ExtraParams assigned;
    assigned = original;
    EXPECT_EQ(assigned.getIntValue("k"), 1);
    EXPECT_EQ(assigned.getReferenceCount(), 1u);

    ExtraParams& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.getIntValue("k"), 1);
    EXPECT_EQ(assigned.getIntVector("v"), (ExtraParams::IntVector{1}));

    original._luaID = 0;  // no script engine owns it
    original.release();
}

TEST(ExtraParams, MovedFromBagAnswersDefaults) {
    ExtraParams source;
    source.setValue("k", 3);
    source.setVectorValue("v", {1});
    source.setMapValue("m", {{1, 2}});
    source.setVoidValue("p", &source);

    ExtraParams moved(std::move(source));
    EXPECT_EQ(moved.getIntValue("k"), 3);
    EXPECT_EQ(moved.getVoidPointValue("p"), &source);
    EXPECT_FALSE(source.hasProperty("k"));
    EXPECT_TRUE(source.getIntVector("v").empty());
    EXPECT_TRUE(source.getIntMapValue("m").empty());
    EXPECT_EQ(source.getVoidPointValue("p"), nullptr);

    ExtraParams target;
    target.setValue("old", 1);
    target = std::move(moved);
    EXPECT_FALSE(target.hasProperty("old"));
    EXPECT_EQ(target.getIntValue("k"), 3);
    EXPECT_FALSE(moved.hasProperty("k"));
    EXPECT_EQ(moved.getVoidPointValue("p"), nullptr);
}

}  // namespace
