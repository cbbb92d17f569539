/*
 * Tests the bit set that keys the result cache, then the cache itself. Each set keeps a hash that
 * is updated on every set, clear and toggle by XORing in the member's word from msx_hash_word, so
 * equal member sets get equal hashes whatever order they were built in. The cache tests each get a
 * fresh 65537-bucket table and build keys with set_of. They insert, look up and erase those keys
 * and check the counters the cache keeps for each outcome.
 */
#include "arith_core/result_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <algorithm>
#include <vector>
#include <string>

#include "../support/capture.h"
#include "util/msg.h"

namespace {

// Builds an initialised set from a list. A repeated member is set only once, because setting a
// present member changes nothing.
MsBitSet set_of(std::initializer_list<int> members) {
    MsBitSet s;
    msx_bitset_init(&s);
    for (int m : members) msx_bitset_set(&s, m);
    return s;
}

// All twenty thousand words are sorted. A first element of at least zero shows that none is
// negative, and no equal neighbours shows that all are distinct.
TEST(HashWords, DistinctThirtyOneBitWordsFixedAcrossRuns) {
    std::vector<int> words;
    for (int i = 0; i < 20000; ++i) words.push_back(msx_hash_word(i));
    std::sort(words.begin(), words.end());
    EXPECT_GE(words.front(), 0);
    EXPECT_EQ(std::adjacent_find(words.begin(), words.end()), words.end());
    // Raw 32-bit Mersenne Twister output is fixed by the standard, so these
    // words are the same with every standard library (the values were
    // checked against an independent implementation of the generator).
    EXPECT_EQ(msx_hash_word(0), 1749924577);
    EXPECT_EQ(msx_hash_word(1), 586533409);
    EXPECT_EQ(msx_hash_word(16383), 783251908);
}

TEST(BitSet, HashFollowsMembersNotOrder) {
    MsBitSet empty = set_of({});
    // The empty set starts from this hash, and every later expectation is this value XORed with
    // the words of the members.
    EXPECT_EQ(empty.hash, 36655);
    MsBitSet a = set_of({3, 5}), b = set_of({5, 3});
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.hash, 36655 ^ msx_hash_word(3) ^ msx_hash_word(5));
    EXPECT_TRUE(msx_bitset_equal(&a, &b));

    msx_bitset_clear(&a, 5);
    MsBitSet three = set_of({3});
    EXPECT_EQ(a.hash, three.hash);
    EXPECT_TRUE(msx_bitset_equal(&a, &three));

    // Setting a present member or clearing an absent one must leave the hash alone, because XORing
    // the word in again would take the member out.
    int h = a.hash;
    msx_bitset_set(&a, 3);  // already present
    EXPECT_EQ(a.hash, h);
    msx_bitset_clear(&a, 9);  // absent
    EXPECT_EQ(a.hash, h);
    // Toggle flips membership and XORs the word either way, so toggling 3 in {3} gives back the
    // empty hash.
    msx_bitset_toggle(&a, 3);
    EXPECT_EQ(a.hash, 36655);
    EXPECT_FALSE(msx_bitset_test(&a, 3));
    msx_bitset_toggle(&a, 3);
    EXPECT_TRUE(msx_bitset_test(&a, 3));
}

TEST(BitSet, GrowsByDoublingAndComparesAcrossSizes) {
    MsBitSet s = set_of({});
    // These sizes fit eight members per size unit. 256 covers members 0 to 2047, so member 2048
    // doubles the size to 512. Member 100000 needs 16384, since 8192 covers only 65536 members.
    EXPECT_EQ(msx_bitset_size(&s), 256);
    msx_bitset_set(&s, 2047);
    EXPECT_EQ(msx_bitset_size(&s), 256);
    msx_bitset_set(&s, 2048);
    EXPECT_EQ(msx_bitset_size(&s), 512);
    msx_bitset_set(&s, 100000);
    EXPECT_EQ(msx_bitset_size(&s), 16384);
    EXPECT_TRUE(msx_bitset_test(&s, 100000));
    // Clearing never shrinks the storage, so the copy is still 16384 wide, yet equality ignores
    // the unused tail in both argument orders.
    msx_bitset_clear(&s, 100000);
    msx_bitset_clear(&s, 2048);
    MsBitSet small = set_of({2047});
    EXPECT_TRUE(msx_bitset_equal(&s, &small));
    EXPECT_TRUE(msx_bitset_equal(&small, &s));
    MsBitSet copy;
    msx_bitset_copy(&copy, &s);
    EXPECT_EQ(msx_bitset_size(&copy), 16384);
    EXPECT_TRUE(msx_bitset_equal(&copy, &small));
    // Members print in increasing order, each followed by a space.
    EXPECT_EQ(msg_output_of([&] { msx_bitset_print(&s); }), "2047 ");
    MsBitSet several = set_of({9, 0, 17});
    EXPECT_EQ(msg_output_of([&] { msx_bitset_print(&several); }), "0 9 17 ");
}

TEST(BitSet, DefaultMadeSetIsEmpty) {
    // There is no init call here, so the default construction alone must give an empty, usable
    // set.
    MsBitSet s;
    EXPECT_EQ(s.hash, 36655);
    msx_bitset_set(&s, 12);
    MsBitSet t = set_of({12});
    EXPECT_TRUE(msx_bitset_equal(&s, &t));
}

TEST(BitSet, EqualHashesWithDifferentMembersAreDifferent) {
    // Force a hash coincidence by giving one set a forged hash.
    MsBitSet a = set_of({1}), b = set_of({2});
    b.hash = a.hash;
    // Equality must compare the members, not stop at matching hashes.
    EXPECT_FALSE(msx_bitset_equal(&a, &b));
}

struct Cache : ::testing::Test {
    // The tests below take a set's bucket to be its hash modulo this count.
    ResultCache *c = msx_cache_create(65537);
    ~Cache() override { msx_cache_destroy(c); }
};

TEST_F(Cache, LookupInsertEraseCounters) {
    MsBitSet empty = set_of({});
    EXPECT_EQ(msx_cache_lookup(c, &empty), 0);
    EXPECT_EQ(c->lookup_failure, 1);
    EXPECT_EQ(c->lookup_total, 1);

    MsBitSet s = set_of({3, 5});
    // The same set with the same value counts as a duplicate, and with a new value as a change.
    msx_cache_insert(c, &s, 1);
    EXPECT_EQ(c->insert_normal, 1);
    msx_cache_insert(c, &s, 1);
    EXPECT_EQ(c->insert_duplicate, 1);
    msx_cache_insert(c, &s, 2);
    EXPECT_EQ(c->insert_change, 1);
    EXPECT_EQ(c->insert_total, 3);

    // The cached set answers whatever order the rows were pushed in, and
    // the stack shape after popping back.
    MsBitSet pushed = set_of({5});
    // Member 7 is set and then cleared, which leaves {3, 5} with s's hash, so the lookup finds s's
    // entry.
    msx_bitset_set(&pushed, 7);
    msx_bitset_set(&pushed, 3);
    msx_bitset_clear(&pushed, 7);
    EXPECT_EQ(msx_cache_lookup(c, &pushed), 1);
    EXPECT_EQ(c->lookup_success, 1);

    msx_cache_erase(c, &s);
    EXPECT_EQ(c->erase_normal, 1);
    EXPECT_EQ(msx_cache_lookup(c, &s), 0);
    msx_cache_erase(c, &s);
    EXPECT_EQ(c->erase_nothing, 1);
    EXPECT_EQ(c->erase_total, 2);
}

TEST_F(Cache, CollisionKeepsOnlyTheSecondSet) {
    // Two different sets with the same bucket: search for one.
    MsBitSet a = set_of({1});
    int target = a.hash % 65537;
    // The search starts at member 2 to skip a's own member and walks single members until one
    // falls in a's bucket.
    int other = 2;
    while ((MSX_HASH_EMPTY_SET ^ msx_hash_word(other)) % 65537 != target) ++other;
    MsBitSet b = set_of({other});
    ASSERT_EQ(b.hash % 65537, target);
    msx_cache_insert(c, &a, 1);
    // b takes over a's bucket. Lookups and erases of a then meet b, count a collision, and leave b
    // stored.
    msx_cache_insert(c, &b, 1);
    EXPECT_EQ(c->insert_collision, 1);
    EXPECT_EQ(msx_cache_lookup(c, &a), 0);
    EXPECT_EQ(c->lookup_collision, 1);
    EXPECT_EQ(msx_cache_lookup(c, &b), 1);
    msx_cache_erase(c, &a);
    EXPECT_EQ(c->erase_collision, 1);
    EXPECT_EQ(msx_cache_lookup(c, &b), 1);
}

TEST_F(Cache, Statistics) {
    MsBitSet s = set_of({4});
    msx_cache_insert(c, &s, 1);
    msx_cache_lookup(c, &s);
    // Counters print one per line, in a fixed order, with names padded to one width.
    EXPECT_EQ(msg_output_of([&] { msx_cache_statistics(c); }),
              "insert_duplicate = 0\n"
              "insert_change    = 0\n"
              "insert_collision = 0\n"
              "insert_normal    = 1\n"
              "insert_total     = 1\n"
              "erase_collision  = 0\n"
              "erase_normal     = 0\n"
              "erase_nothing    = 0\n"
              "erase_total      = 0\n"
              "lookup_success   = 1\n"
              "lookup_collision = 0\n"
              "lookup_failure   = 0\n"
              "lookup_total     = 1\n");
}

}  // namespace
