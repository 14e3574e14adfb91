/*
 * Checks small text helpers: splitting, replacing, path endings, reading key=value files, number
 * conversions and a string hash. Most run through tables or lists of inputs with exact results,
 * chosen around empty text, repeated separators and overflow. The results expected from readConfig
 * follow the splitting rules tested first: a line counts only if cutting it at "=" gives exactly
 * two pieces.
 */
#include "data/StringHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataTestSupport.h"

namespace {

// The pieces are those split should add, without what the output already held.
struct SplitCase {
    std::string text;
    std::string separators;
    std::vector<std::string> pieces;
};

TEST(StringHelper, SplitTreatsTheSeparatorAsASetAndRunsAsOne) {
    // A run of separators cuts once, so "1,,2" gives two pieces. A run at the start leaves one
    // empty piece before it, while a run at the end adds none. An empty separator set never cuts.
    const std::vector<SplitCase> cases = {
        {"", ",", {}},
        {",", ",", {""}},
        {",,,", ",", {""}},
        {"1,,2", ",", {"1", "2"}},
        {",1", ",", {"", "1"}},
        {"1,", ",", {"1"}},
        {"1,,", ",", {"1"}},
        {"a", ",", {"a"}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"a;,b", ",;", {"a", "b"}},
        {"a\r\n\r\nb\n", "\r\n", {"a", "b"}},
        {"a=b", "", {"a=b"}},
        {"1.2.3", ".", {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        // The preset element shows that split appends to the vector and does not clear it.
        std::vector<std::string> out = {"kept"};
        StringHelper::split(c.text, c.separators, out);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, expected) << "'" << c.text << "' at '" << c.separators << "'";
    }
}

TEST(StringHelper, ReplaceIsLeftToRightWithoutOverlaps) {
    struct Case {
        std::string text, pattern, replacement, result;
    };
    // In "aaa" the first two letters become b and the last one stays, giving "ba". In "abab" the
    // replacement contains the pattern, so scanning the inserted text again would never end. An
    // empty pattern changes nothing.
    const std::vector<Case> cases = {
        {"no escapes", "\\n", "\n", "no escapes"},
        {"a\\nb\\n", "\\n", "\n", "a\nb\n"},
        {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"abab", "ab", "abab", "abababab"},
        {"", "a", "b", ""},
        {"x.y.z", ".", "", "xyz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringHelper::replace(c.text, c.pattern, c.replacement), c.result) << c.text;
    }
}

TEST(StringHelper, EndsWithAndFileName) {
    EXPECT_TRUE(StringHelper::endsWith("a.ExportJson", ".ExportJson"));
    EXPECT_TRUE(StringHelper::endsWith("same", "same"));
    EXPECT_TRUE(StringHelper::endsWith("text", ""));
    // The suffix is longer than the text. Lengths must be compared first, because an unsigned 3 -
    // 4 would wrap around.
    EXPECT_FALSE(StringHelper::endsWith("son", "json"));
    EXPECT_FALSE(StringHelper::endsWith("a.json ", ".json"));

    EXPECT_EQ(StringHelper::getFileName("publish/ui_a/ui_a.ExportJson"), "ui_a.ExportJson");
    EXPECT_EQ(StringHelper::getFileName("plain.txt"), "plain.txt");
    // A path ending in a slash has an empty file name, while a path without a slash is returned
    // whole.
    EXPECT_EQ(StringHelper::getFileName("folder/"), "");
    EXPECT_EQ(StringHelper::getFileName(""), "");
}

TEST(StringHelper, ReadConfigKeepsOnlyLinesOfExactlyTwoPieces) {
    TempDir dir;
    std::string path = dir.write("anim/config.anim",
                                 "name=walk\r\n\r\nframes=12\nbroken\nempty=\n==doubled\nkey==value\n"
                                 "a=b=c\n=leading\r\n");
    // "empty=" yields one piece and "a=b=c" three, so both are dropped. "key==value" yields two
    // because the doubled sign cuts once, and a leading "=" gives an empty key.
    ExtraParams config = StringHelper::readConfig(path);
    EXPECT_EQ(config.getStringValue("name"), "walk");
    EXPECT_EQ(config.getIntValue("frames"), 12);
    EXPECT_EQ(config.getStringValue("key"), "value");
    EXPECT_EQ(config.getStringValue(""), "leading");  // "==doubled" and "=leading": the later wins
    EXPECT_EQ(config.getValues().size(), 4u) << "broken, empty= and a=b=c are ignored";
    // A file that can't be read gives an empty set of values, not an error.
    EXPECT_TRUE(StringHelper::readConfig(dir.folder() + "missing").getValues().empty());
}

TEST(StringHelper, NumberConversions) {
    EXPECT_EQ(intToString(-5), "-5");
    EXPECT_EQ(doubleToString(0.5), "0.500000");
    // 1e80 has 81 digits before the point, then the point and six decimals make 7 more. A short
    // fixed buffer could not hold it.
    EXPECT_EQ(doubleToString(1e80).size(), 81u + 7u);
    EXPECT_EQ(boolToString(true), "true");
    EXPECT_EQ(boolToString(false), "false");
    // Leading blanks are skipped and reading stops at the first character that is no digit. Text
    // with no number gives 0, and a value too large stops at the highest 32-bit integer.
    EXPECT_EQ(stringToInt("  42px"), 42);
    EXPECT_EQ(stringToInt("-7"), -7);
    EXPECT_EQ(stringToInt("x1"), 0);
    EXPECT_EQ(stringToInt("99999999999"), 2147483647);
}

TEST(StringHelper, BKDRHash) {
    EXPECT_EQ(BKDRHash(""), 0);
    EXPECT_EQ(BKDRHash(nullptr), 0);
    EXPECT_EQ(BKDRHash("a"), 97);
    // Each step multiplies by 131 and adds the next character: 97 * 131 + 98 = 12805.
    EXPECT_EQ(BKDRHash("ab"), 97 * 131 + 98);
    // Bytes above 127 count as negative; the 32-bit wrap keeps the low 31 bits.
    EXPECT_EQ(BKDRHash("\xff"), 0x7FFFFFFF);
    // The expected value is computed in unsigned arithmetic, where wrapping is well defined, and
    // the top bit is dropped only at the end.
    uint32_t h = 0;
    for (char c : std::string("a longer text that wraps around")) h = h * 131u + static_cast<uint32_t>(c);
    EXPECT_EQ(BKDRHash("a longer text that wraps around"), static_cast<int32_t>(h & 0x7FFFFFFF));
}

}  // namespace
