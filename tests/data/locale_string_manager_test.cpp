/*
 * Checks two things: looking up texts by key in a table loaded from XML, and filling printf-like
 * formats with 32-bit integers. The fixture loads one String.xml anew for each of its tests, while
 * the format rules run as tables of cases against the static formatter, with no table loaded. The
 * last test joins both, from a written file through load to the formatted text. A refused format
 * gives empty text instead of a partial result.
 */
#include "data/LocaleStringManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "engine/base/Log.h"

namespace {

// The load is asserted in SetUp, so a missing or broken table skips the test body instead of
// failing each lookup.
class LocaleStrings : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(strings.load(fixture("tables/data/String.xml").c_str())); }
    LocaleStringManager strings;
};

TEST_F(LocaleStrings, ValuesDecodeEntitiesAndLineBreakEscapesOnly) {
    EXPECT_EQ(strings.getLocaleString("two_lines", "?"), "first\nsecond");
    EXPECT_EQ(strings.getLocaleString("entities", "?"), "a < b & A");
    // The expected text holds a backslash, a real line break, then a backslash and a t as two
    // characters. Only the line break escape is converted.
    EXPECT_EQ(strings.getLocaleString("backslash", "?"), "a\\\nb \\t c\\");
    EXPECT_EQ(strings.getLocaleString("padded", "?"), "  kept  ");
    EXPECT_EQ(strings.getLocaleString("empty", "?"), "");
}

TEST_F(LocaleStrings, LaterDuplicateWinsAndBothStayListed) {
    EXPECT_EQ(strings.getLocaleString("twice", ""), "new");
    size_t listed = 0;
    // The comparison adds 1 or 0, so this counts the records stored under the same id. The lookups
    // above and below see just one of them.
    for (const LocaleString* record : strings.getRecords()) listed += record->getId() == "twice";
    EXPECT_EQ(listed, 2u);
    EXPECT_EQ(strings.findById("twice")->getName(), "twice");
}

TEST_F(LocaleStrings, MissingKeyGivesTheFallback) {
    EXPECT_EQ(strings.getLocaleString("absent", "fallback"), "fallback");
    EXPECT_EQ(strings.getLocaleString("absent"), "");
    // A null key counts as missing, and a null fallback turns into empty text, so callers always
    // get a string here.
    EXPECT_EQ(strings.getLocaleString(nullptr, "x"), "x");
    EXPECT_EQ(strings.getLocaleString("absent", nullptr), "");
    EXPECT_EQ(strings.getFormatLocaleString("absent", 1, 2), "");
}

// The requires expression turns a call that would not compile into false, so refused argument
// types can be asserted without breaking the build.
template <typename... Args>
constexpr bool formatTakes = requires(const LocaleStringManager& strings, Args... args) {
    strings.getFormatLocaleString("k", args...);
};

TEST_F(LocaleStrings, FormatsTheKeysTextWithTheArguments) {
    // Only integer arguments of the system's 32-bit kinds can meet a checked conversion.
    static_assert(formatTakes<> && formatTakes<int32_t, int16_t, char, uint32_t>);
    // One argument of a wrong kind is enough to rule out the call: the int64_t fails it although
    // the int32_t before it is fine.
    static_assert(!formatTakes<double> && !formatTakes<float> && !formatTakes<int32_t, int64_t>);
    static_assert(!formatTakes<const char*>);
    // 26 is printed as given, not wrapped at 24, while 3 and 4 are padded to two digits.
    EXPECT_EQ(strings.getFormatLocaleString("calendar_hour_format", 26, 3, 4), "26:03:04 left");
    EXPECT_EQ(strings.getFormatLocaleString("percent", 7), "100% of 7");
    EXPECT_EQ(strings.getFormatLocaleString("two_lines"), "first\nsecond");
}

TEST_F(LocaleStrings, RefusedFormatGivesEmptyTextAndOneLogLine) {
    engine::LogCapture log;
    EXPECT_EQ(strings.getFormatLocaleString("hostile", 1, 2), "");
    // The message names the key, and the size check below proves that a refusal logs nothing else.
    EXPECT_EQ(log.count("LocaleStringManager::getFormatLocaleString : refused the format of hostile"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

// For a refused format, result is the empty string the output must be reset to.
struct FormatCase {
    std::string format;
    std::vector<int32_t> args;
    bool accepted;
    std::string result;
};

TEST(LocaleStringFormat, AcceptsOnlyIntegerConversionsMatchingTheArguments) {
    // For %u the 32 bits of -1 are read as unsigned, hence 4294967295. The case with an embedded
    // zero byte needs the explicit length 3, or the string would end after the percent sign.
    const std::vector<FormatCase> cases = {
        {"plain text", {}, true, "plain text"},
        {"%d", {5}, true, "5"},
        {"%i|%u", {-1, 7}, true, "-1|7"},
        {"%u", {-1}, true, "4294967295"},
        {"%x %X %o", {255, 255, 8}, true, "ff FF 10"},
        {"%#x %#o", {255, 8}, true, "0xff 010"},
        {"[%5d][%-5d][%05d][%+d][% d]", {1, 2, 3, 4, 5}, true, "[    1][2    ][00003][+4][ 5]"},
        {"%02d:%02d", {3, 4}, true, "03:04"},
        {"100%%", {}, true, "100%"},
        {"%%d", {}, true, "%d"},
        // Fewer conversions than arguments: the rest go unused (a countdown showing hours and
        // minutes of the hours, minutes and seconds it is given).
        {"%d h %02d min", {2, 5, 40}, true, "2 h 05 min"},
        {"%02d:%02d", {3, 4, 5}, true, "03:04"},
        {"soon", {1, 2}, true, "soon"},
        {"", {1}, true, ""},
        // Hostile formats, and more conversions than arguments.
        {"%s", {1}, false, ""},
        {"%n", {1}, false, ""},
        {"%d%n", {1, 2}, false, ""},
        {"%x %x", {1}, false, ""},
        {"%d", {}, false, ""},
        {"%*d", {5, 1}, false, ""},
        {"%1$d", {1}, false, ""},
        {"%.3d", {1}, false, ""},
        {"%ld", {1}, false, ""},
        {"%lld", {1}, false, ""},
        {"%f", {1}, false, ""},
        {"%c", {65}, false, ""},
        {"%p", {1}, false, ""},
        {"%#d", {1}, false, ""},
        {"trailing %", {}, false, ""},
        {"%-", {1}, false, ""},
        {"%99999999999d", {1}, false, ""},
        {"%3000d", {1}, false, ""},
        {std::string("%\0d", 3), {1}, false, ""},
    };
    for (const auto& c : cases) {
        // Starting from junk shows that a refusal clears the output and that a success replaces it
        // instead of appending.
        std::string out = "junk";
        EXPECT_EQ(LocaleStringManager::formatIntegers(c.format, c.args, out), c.accepted) << c.format;
        EXPECT_EQ(out, c.result) << c.format;
    }
}

TEST(LocaleStringFormat, ResultIsCutAt2047Characters) {
    const size_t limit = LocaleStringManager::kMaxFormattedLength;
    ASSERT_EQ(limit, 2047u);
    std::string out;
    ASSERT_TRUE(LocaleStringManager::formatIntegers(std::string(5000, 'a'), {}, out));
    EXPECT_EQ(out, std::string(limit, 'a'));

    const int32_t args[] = {7};
    // Uncut, this would be 2040 + 2047 = 4087 characters. Only 7 of the field's leading blanks
    // fit, so the digit itself is lost and the call still succeeds.
    ASSERT_TRUE(LocaleStringManager::formatIntegers(std::string(2040, 'b') + "%2047d", args, out));
    EXPECT_EQ(out.size(), limit);
    EXPECT_EQ(out.substr(0, 2040), std::string(2040, 'b'));

    // A refused conversion past the limit still refuses the whole format.
    EXPECT_FALSE(LocaleStringManager::formatIntegers(std::string(3000, 'c') + "%s", args, out));
    // The previous call left 2047 characters in out, so empty text here proves it was cleared.
    EXPECT_EQ(out, "");
}

TEST(LocaleStringFormat, LongResultThroughTheTable) {
    TempDir dir;
    std::string path =
        dir.write("String.xml", "<s><string key=\"long\" value=\"" + std::string(3000, 'x') + "%d\"/></s>");
    LocaleStringManager strings;
    ASSERT_TRUE(strings.load(path.c_str()));
    // The cut falls inside the 3000 x characters, before the number, yet the %d must still be
    // valid for the text to come back.
    EXPECT_EQ(strings.getFormatLocaleString("long", 1), std::string(2047, 'x'));
}

}  // namespace
