/*
 * Tests the splay tree, which stores item pointers ordered by a caller comparator. It covers the
 * tree's insert, find, peek, delete, iteration, merge and bulk free, plus the string-keyed map
 * built beside it. The central test replays thousands of random operations against std::set and
 * requires every result and the final order to agree. Other tests cover duplicate handling, a
 * 200000-node chain freed through a callback, and unsigned comparison of pointer-sized integers.
 */
#include "util/splay.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

// Returns -1, 0 or 1 by comparison rather than x - y, which could overflow for extreme longs.
int cmp_long(const void *a, const void *b) {
    long x = *static_cast<const long *>(a), y = *static_cast<const long *>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Collects item values in the iterator's visit order, then releases the iterator.
std::vector<long> in_order(splay_node *root) {
    std::vector<long> out;
    splay_iter *it = splay_iter_new(root);
    while (splay_node *n = splay_iter_next(it)) out.push_back(*static_cast<long *>(n->item));
    splay_iter_free(it);
    return out;
}

TEST(Splay, InsertOfAnEqualItemReturnsTheOldOne) {
    long a = 5, b = 5;
    splay_node *root = nullptr;
    EXPECT_EQ(splay_insert(&root, &a, cmp_long), nullptr);
    std::size_t free_nodes = pool_free_count(sizeof(splay_node));
    // Inserting an equal item leaves the tree at one node and returns the item already stored, &a.
    EXPECT_EQ(splay_insert(&root, &b, cmp_long), &a);
    // The node made for the duplicate goes back to the pool: it came from the
    // pool when the pool held one, else from the system.
    EXPECT_EQ(pool_free_count(sizeof(splay_node)), free_nodes > 0 ? free_nodes : 1);
    EXPECT_EQ(in_order(root), std::vector<long>{5});
    EXPECT_EQ(splay_find(&root, &b, cmp_long)->item, &a);
    // Delete returns the stored item and leaves an empty tree. Find on that empty root then
    // returns null and leaves root null.
    EXPECT_EQ(splay_delete(&root, &b, cmp_long), &a);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(splay_find(&root, &b, cmp_long), nullptr);
    EXPECT_EQ(root, nullptr);
}

TEST(Splay, IteratesInAscendingOrder) {
    long v[] = {3, 1, 2};
    splay_node *root = nullptr;
    for (long &x : v) splay_insert(&root, &x, cmp_long);
    EXPECT_EQ(in_order(root), (std::vector<long>{1, 2, 3}));
    splay_free_all(root, splay_noop);
}

TEST(Splay, AgreesWithAnOrderedSetOverRandomOperations) {
    std::mt19937 rng(12345);
    std::vector<long> pool(400);
    for (long i = 0; i < 400; ++i) pool[i] = i;
    std::set<long> model;
    splay_node *root = nullptr;
    // With a fixed seed over keys 0..399, half the steps insert, a quarter delete and a quarter
    // look up. Insert returns null exactly when set::insert reports a new key. Both the
    // non-splaying peek and the splaying find are checked.
    for (int step = 0; step < 20000; ++step) {
        long k = (long)(rng() % 400);
        switch (rng() % 4) {
        case 0:
        case 1:
            EXPECT_EQ(splay_insert(&root, &pool[k], cmp_long) == nullptr, model.insert(k).second);
            break;
        case 2:
            EXPECT_EQ(splay_delete(&root, &pool[k], cmp_long) != nullptr, model.erase(k) == 1);
            break;
        default:
            EXPECT_EQ(splay_peek(root, &pool[k], cmp_long) != nullptr, model.count(k) == 1);
            EXPECT_EQ(splay_find(&root, &pool[k], cmp_long) != nullptr, model.count(k) == 1);
        }
    }
    EXPECT_EQ(in_order(root), std::vector<long>(model.begin(), model.end()));
    splay_node *other = nullptr;
    long extra[] = {1000, 3, 2000};
    for (long &x : extra) splay_insert(&other, &x, cmp_long);
    // Key 3 may already be in root. Because model.insert keeps one 3, the test expects the merge
    // to hold a single copy.
    splay_merge(&root, other, cmp_long);
    model.insert({1000, 3, 2000});
    EXPECT_EQ(in_order(root), std::vector<long>(model.begin(), model.end()));
    // Repeatedly deleting the root must end only when the tree is empty.
    while (splay_delete_root(&root, cmp_long)) {}
    EXPECT_EQ(root, nullptr);
}

TEST(Splay, DeepTreesAreFreedWithoutRecursion) {
    // Ascending inserts build a left-leaning chain; freeing it must not recurse.
    std::vector<long> items(200000);
    splay_node *root = nullptr;
    for (long i = 0; i < (long)items.size(); ++i) {
        items[i] = i;
        splay_insert(&root, &items[i], cmp_long);
    }
    long count = 0;
    // Static so the captureless lambda can reach the count.
    static long *counter;
    counter = &count;
    splay_free_all(root, [](void *) { ++*counter; });
    // The callback runs once for each of the 200000 items.
    EXPECT_EQ(count, 200000);
}

TEST(Splay, CmpIntComparesUnsigned) {
    void *small = reinterpret_cast<void *>(std::uintptr_t{1});
    // Only the top bit is set. Read as signed this would be negative, so ordering it after 1 shows
    // the comparison is unsigned.
    void *top = reinterpret_cast<void *>(~(std::uintptr_t{0} >> 1));
    EXPECT_LT(splay_cmp_int(small, top), 0);
    EXPECT_GT(splay_cmp_int(top, small), 0);
    EXPECT_EQ(splay_cmp_int(top, top), 0);
}

TEST(SplayStr, MapsNamesToTwoValues) {
    splay_str_node *root = nullptr;
    char key[] = "beta";
    ASSERT_NE(splay_str_insert(&root, key, 2, 20), nullptr);
    key[0] = 'X';  // the map holds its own copy
    ASSERT_NE(splay_str_insert(&root, "alpha", 1, 10), nullptr);
    ASSERT_NE(splay_str_insert(&root, "Gamma", 3, 30), nullptr);
    // A second insert of "alpha" returns null and keeps the first values, 1 and 10.
    EXPECT_EQ(splay_str_insert(&root, "alpha", 9, 90), nullptr);
    EXPECT_EQ(splay_str_find(&root, "alpha")->value, 1);
    EXPECT_EQ(splay_str_find(&root, "beta")->value2, 20);
    EXPECT_EQ(splay_str_find(&root, "gamma"), nullptr);  // case matters
    EXPECT_EQ(splay_str_find(&root, "Gamma")->value, 3);
    // Delete returns 1 when a key was removed and 0 when it was absent.
    EXPECT_EQ(splay_str_delete(&root, "beta"), 1);
    EXPECT_EQ(splay_str_delete(&root, "beta"), 0);
    EXPECT_EQ(splay_str_find(&root, "beta"), nullptr);
    splay_str_free(root);
}

}  // namespace
