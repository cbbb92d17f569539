// The result cache of early consistency checks.
//
// The set of rows on the layered math solver's stack is held in an
// MsBitSet, a growable bit set carrying an incremental XOR hash of its
// members (a Zobrist hash over row numbers), so the hash of the stacked rows
// is kept in constant time per push and pop whatever the order of the
// pushes. The ResultCache is a direct-mapped table of such sets: an entry
// states that a set of rows was found consistent, a fact that stays true, so
// nothing is evicted on backtracking; an entry lives until another set with
// the same bucket overwrites it.
//
// The hash words are fixed for every run and every platform: word i is taken
// from the raw output of a 32-bit Mersenne Twister with a fixed seed (shifted
// to 31 bits, repeats skipped), so all words are distinct and below 2^31.
#pragma once

#include <vector>

constexpr int MSX_HASH_EMPTY_SET = 36655;

// A set of row numbers >= 0. Member i is bit i % 8 of byte i / 8. The hash is
// 36655 XOR the words of the members, so the empty set hashes to 36655 and
// every hash is non-negative; -1 marks an empty cache bucket. A set made
// without msx_bitset_init is empty and gets its bytes at the first member.
struct MsBitSet {
    std::vector<unsigned char> bits;  // 256 bytes at init; doubled to hold a member
    int hash = MSX_HASH_EMPTY_SET;
};

// Word of row number i (i >= 0): distinct, below 2^31, the same on every run.
int msx_hash_word(int i);

// Makes s the empty set: 256 zero bytes, hash 36655.
void msx_bitset_init(MsBitSet *s);
// Adds i; the hash changes only when i was absent.
void msx_bitset_set(MsBitSet *s, int i);
// Removes i; the hash changes only when i was present.
void msx_bitset_clear(MsBitSet *s, int i);
// Adds i when absent, removes it when present.
void msx_bitset_toggle(MsBitSet *s, int i);
// True when i is a member.
bool msx_bitset_test(const MsBitSet *s, int i);
// False when the hashes differ; otherwise compares the members (bytes beyond
// the shorter array read as zero).
bool msx_bitset_equal(const MsBitSet *a, const MsBitSet *b);
// dst := src (same size, hash and bytes).
void msx_bitset_copy(MsBitSet *dst, const MsBitSet *src);
// Prints the members in increasing order as "%i " each on the output stream.
void msx_bitset_print(const MsBitSet *s);
// Number of bytes of the bit array.
int msx_bitset_size(const MsBitSet *s);

// A direct-mapped table of n buckets: the bucket of a set is its hash modulo
// n. A bucket's bytes are allocated only when a set is first stored in it.
struct ResultCache {
    int n = 0;
    std::vector<MsBitSet> buckets;  // hash -1 when empty
    std::vector<int> values;
    long insert_duplicate = 0, insert_change = 0, insert_collision = 0, insert_normal = 0,
         insert_total = 0;
    long erase_collision = 0, erase_normal = 0, erase_nothing = 0, erase_total = 0;
    long lookup_success = 0, lookup_collision = 0, lookup_failure = 0, lookup_total = 0;
};

// A cache of n >= 1 empty buckets (the layered solver uses the prime 65537).
ResultCache *msx_cache_create(int n);
// Frees the buckets and the cache; null is ignored.
void msx_cache_destroy(ResultCache *cache);
// Stores a copy of key with value in the key's bucket, overwriting what was
// there, and counts a normal insert, a duplicate (equal set and value), a
// change (equal set, other value) or a collision (another set).
void msx_cache_insert(ResultCache *cache, const MsBitSet *key, int value);
// 1 when the key's bucket holds an equal set, else 0.
int msx_cache_lookup(ResultCache *cache, const MsBitSet *key);
// Empties the key's bucket when it holds an equal set.
void msx_cache_erase(ResultCache *cache, const MsBitSet *key);
// The thirteen counter lines on the output stream.
void msx_cache_statistics(const ResultCache *cache);
