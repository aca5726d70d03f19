// The mirrored list: order kept, an object listed twice leaves one place at a time, first place first.
#include "inc/TList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Item {
    int id;
};

// Gathers the ids in iteration order so a whole list can be compared with one vector; it
// dereferences each entry, so it relies on no null being listed.
std::vector<int> Ids(const TList<Item>& list) {
    std::vector<int> ids;
    for (const auto& item : list)
        ids.push_back(item->id);
    return ids;
}

TEST(MirroredList, RemovesFirstOccurrencesAndKeepsOrder) {
    auto a = std::make_shared<Item>(Item{1});
    auto b = std::make_shared<Item>(Item{2});
    auto c = std::make_shared<Item>(Item{3});
    TList<Item> list;
    // a is listed at positions 0, 2 and 4, so each Remove below shows which copy goes first.
    for (const auto& item : {a, b, a, c, a})
        list.AddLast(item);
    // A null pointer is not listed: the next check still sees only the five items.
    list.AddLast(nullptr);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 1, 3, 1}));
    // Remove matches by address and drops only the earliest copy, position 0, leaving 2, 1, 3, 1.
    EXPECT_TRUE(list.Remove(a.get()));
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 3, 1}));
    EXPECT_TRUE(list.Remove(a.get()));
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(list.Contains(a.get()));
    EXPECT_TRUE(list.Remove(a.get()));
    EXPECT_FALSE(list.Contains(a.get()));
    // With no copy left, Remove reports false and changes nothing.
    EXPECT_FALSE(list.Remove(a.get()));
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3}));
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    // After Clear the list takes new entries as a fresh one does.
    list.AddLast(c);
    EXPECT_TRUE(list.Remove(c.get()));
    EXPECT_EQ(list.Count(), 0);
}

} // namespace
