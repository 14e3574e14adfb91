#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/FlatStringMap.h"

using engine::FlatStringMap;

// Keys around the hash's and the comparison's 8-byte words: the empty key, tails of every length,
// keys that differ only in their last byte, in a middle word, or by an embedded NUL, and prefixes.
TEST(FlatStringMapTest, TellsApartKeysThatDifferAnywhere) {
    const std::vector<std::string> keys = {"",
                                           "a",
                                           "ab",
                                           "abcdefg",
                                           "abcdefgh",
                                           "abcdefgi",
                                           "abcdefghi",
                                           "abcdefghj",
                                           "abcdefgh12345678",
                                           "abcdefgX12345678",
                                           "abcdefgh12345678z",
                                           std::string("ab\0d", 4),
                                           std::string("ab\0e", 4),
                                           "event_renderer_recreated"};
    FlatStringMap<int> map;
    for (size_t i = 0; i < keys.size(); ++i) map.findOrAdd(keys[i]) = int(i) + 1;
    ASSERT_EQ(map.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(map.find(keys[i]), nullptr);
        EXPECT_EQ(*map.find(keys[i]), int(i) + 1);
    }
    for (const char* missing : {"abc", "abcdefghij", "abcdefgh1234567", "b", "abcdefgh12345679"})
        EXPECT_EQ(map.find(missing), nullptr) << missing;
    EXPECT_EQ(map.find(std::string("ab\0f", 4)), nullptr);
}

// Values are made once: growing the table keeps every reference and finds every key, findOrAdd on a
// key that is there gives the same value, and all() lists the entries as they were made.
TEST(FlatStringMapTest, ValuesStayPutThroughGrowthAndListInOrder) {
    FlatStringMap<std::vector<int>> map;
    EXPECT_EQ(map.find("none"), nullptr);
    std::vector<std::vector<int>*> made;
    for (int i = 0; i < 1000; ++i) {
        std::vector<int>& v = map.findOrAdd("event." + std::to_string(i));
        EXPECT_TRUE(v.empty());
        v.push_back(i);
        made.push_back(&v);
    }
    for (int i = 0; i < 1000; ++i) {
        const std::string key = "event." + std::to_string(i);
        ASSERT_EQ(map.find(key), made[size_t(i)]) << key;
        EXPECT_EQ(&map.findOrAdd(key), made[size_t(i)]);
        EXPECT_EQ(made[size_t(i)]->front(), i);
    }
    EXPECT_EQ(map.find("event.1000"), nullptr);
    ASSERT_EQ(map.size(), 1000u);
    for (size_t i = 0; i < map.all().size(); ++i) {
        EXPECT_EQ(map.all()[i]->key, "event." + std::to_string(i));
        EXPECT_EQ(&map.all()[i]->value, made[i]);
    }
}
